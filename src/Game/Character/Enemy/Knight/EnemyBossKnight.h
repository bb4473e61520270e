#pragma once
// The boss of stage index 2: an armoured walker that first flies as a node of the stage's own scene,
// then fights two lives. The first cycles volley passes, a gunner it carries on arm A, drone bursts,
// a dash and a flyer whose nose it turns toward the player; the second cycles rings with escorts, a
// launcher and an orb phase in which chargers strike while it is off screen. Its minions hear from it
// only through spawn commands, named counters and kill counters. The first death hands the script
// clock to 20000; the second death (a 600-frame break-up) and the time-out exit hand it to 30000.
#include "Data/ObjectRef.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/EnergyOrb.h"
#include "Game/Character/LinkBeam.h"
#include "Graphics/MotionTrack.h"

#include <array>
#include <string>

class TweakTable;

struct KnightBlastRecord {
    // State frame of the blast.
    std::int32_t frame = 0;
    // Scene-node id of the part; -1 when missing or gone with an exploded piece.
    std::int32_t part = -1;
};

struct KnightPieceRecord {
    std::int32_t detachFrame = 0;
    // Scene-node id of the piece; -1 when none or once destroyed.
    std::int32_t node = -1;
    std::int32_t explodeFrame = 0;
    plat::Quat spin;
    plat::Vec3 velocity{0.0f, 0.0f, 0.0f};
};

Character* CreateEnemyBossKnight(const SpawnParameters& params);

class EnemyBossKnight : public Enemy {
public:
    static constexpr std::int32_t kHitPoints = 22500;
    static constexpr std::int32_t kFirstLifeCountdown = 5100;
    static constexpr std::int32_t kSecondLifeCountdown = 5620;
    static constexpr std::int32_t kFirstDeathTime = 20000;
    static constexpr std::int32_t kEndTime = 30000;
    static constexpr std::int32_t kEndFrames = 600;
    static constexpr float kEntrySceneTime = 109.56667f;
    static constexpr std::int32_t kBlasts = 32;
    static constexpr std::int32_t kPieces = 4;

    explicit EnemyBossKnight(const SpawnParameters& params);
    ~EnemyBossKnight() override;
    bool Update() override;
    bool OnKilled() override;

    // The twenty hit segments of the skeleton.
    void AddHitShapes();
    // The first rest pose at or above the animation value.
    static float SnapToLevel(float value);
    // The tuning section; empty (and not kept) until the tuning tables are loaded.
    static const TweakTable& Tweaks();
    // The time-out of the second life: it turns about and flies off to the right.
    void Leave();

    // The node of the entry scene the Knight follows in (-1 when the stage has no such scene).
    std::int32_t GetEntryNode() const { return entryNode; }
    std::int32_t GetCycleCounter() const { return cycleCounter; }
    std::int32_t GetPassCounter() const { return passCounter; }
    std::int32_t GetReturnCode() const { return returnCode; }
    bool GunnerSummoned() const { return gunnerSummoned; }
    bool LauncherOut() const { return launcherOut; }
    bool FlyerAOut() const { return flyerAOut; }
    bool FlyerBOut() const { return flyerBOut; }
    LinkBeam* Beam(std::int32_t slot) const { return beams[static_cast<std::size_t>(slot & 1)].Get(); }
    EnergyOrb* Orb() const { return orb.Get(); }
    const std::array<KnightBlastRecord, kBlasts>& BlastSchedule() const { return blasts; }
    const std::array<KnightPieceRecord, kPieces>& Pieces() const { return pieces; }
    plat::Vec3 GetDeathDrift() const { return deathDrift; }
    plat::Vec3 GetSavedPosition() const { return savedPosition; }

    static std::string PieceVelocityKey(std::int32_t piece);
    static std::string LegPart(bool sideA, std::int32_t joint);
    static std::string PiecePart(std::int32_t piece);

private:
    void Setup();
    void Act();
    void StepBeams();
    void StepDestruction();
    void KnockBack();
    void StartSecondLife();

    // First life (states 0 to 22).
    void StepFirstLife();
    void EndEntry();
    void VolleyPass();
    bool TurnTest();
    void StartTurn(std::int32_t code, std::int32_t delay);
    void Drones();
    void Dash();
    void DeployFlyers();
    void AimFlyers();
    void MakeBeams();
    void EndBeams();
    // The pose that the recovery (state 22) starts from when flyers are still out.
    void LowerArms();
    void Recover();
    void FireHoming();

    // Second life (states 23 to 31).
    void StepSecondLife();
    void RingBursts();
    void Escorts();
    void LauncherRings(float step, float acceleration);
    void LaunchOrb();
    void SteerOrb();
    void Chargers();
    void EndOrbPhase();

    // Helpers.
    void RestartAt(float value);
    void Key(std::int32_t offset, float value, bool plain = false);
    void ClearTrackFrom(const plat::Vec3& at, const plat::Vec3& tangent);
    static bool Counted(const std::string& counter);
    static bool HasCounter(const std::string& counter);
    static bool FlyerGone(bool deployed, const std::string& killCounter);

    // Node of the stage scene the entry follows; -1 without the scene.
    std::int32_t entryNode = -1;
    std::array<ObjectRef<LinkBeam>, 2> beams{};
    std::array<LinkBeamParams, 2> beamParams{};
    bool endBeams = false;
    ObjectRef<EnergyOrb> orb;
    std::int32_t returnCode = 0;
    std::int32_t turnDelay = 0;
    std::int32_t cycleCounter = 0;
    std::int32_t passCounter = 0;
    float muzzleX = 0.0f;
    float muzzleY = 0.0f;
    plat::Vec3 savedPosition{0.0f, 0.0f, 0.0f};
    MotionTrack track;
    plat::Vec3 trackPosition{0.0f, 0.0f, 0.0f};
    plat::Vec3 trackVelocity{0.0f, 0.0f, 0.0f};
    plat::Vec3 deathOffset{0.0f, 0.0f, 0.0f};
    plat::Vec3 deathDrift{0.0f, 0.0f, 0.0f};
    bool gunnerSummoned = false;
    bool launcherOut = false;
    bool flyerAOut = false;
    bool flyerBOut = false;
    std::array<KnightBlastRecord, kBlasts> blasts{};
    std::array<KnightPieceRecord, kPieces> pieces{};
};
