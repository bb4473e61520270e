#pragma once
// The stage-1 boss: it first flies as a node of the stage's own 3-D scene, then takes over its
// own flight and fights in a cycle of aimed fans, a double spiral and a velocity grid, and ends
// in a beam phase with two timed beams, a scatter and rhythmic sprite shots. Two emitters stream
// particles drawn as camera billboards. One life with a 5400-frame limit; destroyed it plays an
// eleven-blast wreck sequence, timed out it flies off to the left; either way the stage script
// goes on at 30000.
#include "Data/ObjectRef.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/TrailParticle.h"
#include "Game/Character/TimedBeam.h"
#include "Graphics/MotionTrack.h"

#include <array>
#include <list>
#include <string>

class SceneNode;

struct TrailWreckRecord {
    // State frame of the blast.
    std::int32_t frame = 0;
    // Scene-node id of the part; -1 when the model lacks it.
    std::int32_t part = -1;
    bool big = false;
};

Character* CreateEnemyBossParticleTrail(const SpawnParameters& params);

class EnemyBossParticleTrail : public Enemy {
public:
    // The particles' picture into the device's cache, so that the boss's arrival does not decode
    // it in its frame.
    static void PreloadTextures();
    enum State : std::int32_t {
        kDestroyed = -1,
        kEntry = 0,
        kArrival = 1,
        kCycleStart = 2,
        kAimedFans = 3,
        kSweepStart = 4,
        kSpiral = 5,
        kDriftStart = 6,
        kGrid = 7,
        kPause = 8,
        kFinalApproach = 9,
        kBeams = 10,
        kLeaving = 11,
    };
    static constexpr std::int32_t kHitPoints = 30000;
    static constexpr std::int32_t kFinalHitPoints = 6000;
    static constexpr std::int32_t kTimeLimit = 5400;
    static constexpr std::int32_t kFinalScriptTime = 19999;
    static constexpr std::int32_t kEndScriptTime = 30000;
    // The entry ends when the scene view holding the player has run this far.
    static constexpr float kEntrySceneTime = 90.333336f;
    static constexpr std::int32_t kEntryScriptTime = 5600;

    explicit EnemyBossParticleTrail(const SpawnParameters& params);
    ~EnemyBossParticleTrail() override;

    bool Update() override;
    void Draw2D() override;
    bool OnKilled() override;

    // Four hit triangles anchored to the hull parts.
    void AddHitTriangles();

    const std::list<TrailParticle>& WorldParticles() const { return worldParticles; }
    const std::list<TrailParticle>& SceneParticles() const { return sceneParticles; }
    TimedBeam* Beam(int slot) const { return beams[static_cast<std::size_t>(slot & 1)].Get(); }
    std::int32_t GetBeamCue() const { return beamCue; }
    const std::array<TrailWreckRecord, 11>& WreckSchedule() const { return wreck; }
    float GetDepthBase() const { return depthBase; }
    std::int32_t GetCompletedGrids() const { return completedGrids; }
    std::int32_t GetInterval() const { return interval; }
    std::int32_t GetVolleyCounter() const { return volleyCounter; }
    float GetDeathSpin() const { return deathSpin; }

    static std::string HullPart(std::int32_t n);
    static std::string WreckPart(std::int32_t n);

private:
    void Setup();
    void Act();
    void EndEntry();
    void StartCycle();
    void StartSweep();
    void StartDrift();
    void EndGrid();
    void StartFinalApproach();
    void StartBeamPhase();
    void TimeOut();
    // What both ends share: the hit area and the second gauge off, every enemy and enemy-side
    // object ended, the items cashed in, the beams told to vanish.
    void ClearStage();
    void PollBeams();
    void StepDeath();

    // Attacks.
    void AimedFan();
    void WideFan();
    void Spiral();
    void Grid();
    void BeamSlots();
    void Scatter();
    void SpriteShots();
    void AimAtPlayer();

    // Particles.
    void AdvanceParticles(std::list<TrailParticle>& list);
    void Emit();
    plat::Vec3 OwnWorldPosition() const;
    SceneNode* EntryNode() const;

    std::int32_t particleTexture = -1;
    float depthBase = 0.0f;
    std::list<TrailParticle> worldParticles;
    std::list<TrailParticle> sceneParticles;
    std::array<ObjectRef<TimedBeam>, 2> beams;
    std::int32_t beamCue = -1;
    plat::Vec3 frameOrigin{0.0f, 0.0f, 0.0f};
    std::int32_t volleyCounter = 0;
    float spin = 0.0f;
    float aimA = 0.0f;
    std::int32_t interval = 1;
    std::int32_t intervalCounter = 0;
    std::array<TrailWreckRecord, 11> wreck;
    float deathSpin = 0.0f;
    std::int32_t completedGrids = 0;
    MotionTrack track;
    // Node of the stage scene the entry follows; looked up again by id on each use.
    std::int32_t entryNode = -1;
};
