#pragma once
// The boss of the extra stage: three lives fought as three forms, each with its hit points, time
// limit, attacks and stage scene. Its own node is hidden; the target aura shows it. It hands the
// script clock back at 40000 and 80000 between forms and at 500000 when it falls, and leaves 800
// frames after its last death.
#include "Data/ObjectRef.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/ThreeForms/ChainSlot.h"
#include "Graphics/MotionTrack.h"
#include "Visual/Stage/AuraTarget.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class PatternBullet;
class TargetAuraControl;
class VisualScene;

Character* CreateEnemyBossThreeForms(const SpawnParameters& params);

class EnemyBossThreeForms : public Enemy, public AuraTarget {
public:
    static constexpr std::int32_t kFormTwoTime = 40000;
    static constexpr std::int32_t kFormThreeTime = 80000;
    static constexpr std::int32_t kEndTime = 500000;
    static constexpr float kHomeX = 560.0f;
    static constexpr float kHomeY = 240.0f;
    // Frames of the last death's sequence before the boss goes (state -1, then state -2).
    static constexpr std::int32_t kDeathFrames = 650;
    static constexpr std::int32_t kRemoveFrames = 150;
    // Draws of a form-2 move target before the fallback is taken.
    static constexpr std::int32_t kMoveTargetTries = 64;

    // The boss's values for difficulties 1..3; difficulty 0 plays with the first column, so that
    // no count, interval or divisor is 0.
    template <class T> static T ByDifficulty(T d1, T d2, T d3) { return enemykind::D(d1, d1, d2, d3); }

    explicit EnemyBossThreeForms(const SpawnParameters& params);
    ~EnemyBossThreeForms() override;
    bool Update() override;
    bool OnKilled() override;
    void OnShot(Character* shot) override;

    std::int32_t AuraNode() const override { return nodeId; }
    float AuraX() const override { return position.x; }
    float AuraY() const override { return position.y; }
    std::int32_t AuraHitPoints() const override { return hitPoints; }

    void SetHitShape(std::int32_t variant);
    void SelectScene(std::int32_t scene, std::int32_t cycleMode);

    // The emitters. Aim >= 0 adds the direction from the point to the player to the angle.
    PatternBullet* FirePatternBullet(const plat::Vec3& point, std::int32_t type, std::int32_t mode, float aim,
                                     float angle, float speed, float acceleration, float limit, float margin,
                                     std::int32_t kind, std::int32_t value);
    PatternBullet* FirePatternBulletFromPart(const std::string& partName, std::int32_t type, std::int32_t mode,
                                             float aim, float angle, float speed, float acceleration, float limit,
                                             float margin, std::int32_t kind, std::int32_t value);
    void FireLineBurst();
    void FireRingBurst();
    void FireGlyph(float direction, bool rigid);
    void EmitTrailBullets(bool burst);
    std::int32_t FillChainHeadings(std::vector<float>& list, float heading);
    void UpdateChains(bool create);

    struct HitShapeRow {
        std::int32_t id = 0;
        float radius = 45.0f;
    };
    static HitShapeRow HitShapeFor(std::int32_t variant);
    // Form 1's fan level: one per 8 single shots after the first, or one per quarter of the hit
    // points lost from the maximum down to 30000, the higher.
    static std::int32_t FanLevel(std::int32_t shots, std::int32_t hitPoints, std::int32_t maxHitPoints);
    // Digits 0-9 then A-Z; byte k is row 3 - k, bit i column i - 3 (bit 6 leftmost when upright).
    static const std::array<std::uint8_t, 7>& Glyph(std::int32_t index);
    static constexpr std::int32_t kGlyphCount = 36;
    // Where the glyph's set cells lie from its origin, each cell (c, r) turned by the step u: rows
    // from the top, columns from the left as read upright.
    static std::vector<plat::Vec3> GlyphOffsets(std::int32_t index, const plat::Vec3& u);
    // The form-2 pattern kind of a trail bullet type for the draw r (0..100) in a sub-phase; -1
    // keeps the kind given.
    static std::int32_t TrailPatternKind(std::int32_t type, std::int32_t subPhase, std::int32_t r);
    // The final phase's progress: by hit points below 6000 over `hpSpan` and by the time used of
    // the countdown over `timeShare`, the lower, never below 0.
    static float FinalProgress(std::int32_t hitPoints, std::int32_t mark, std::int32_t countdown, float hpSpan,
                               float timeShare);
    // A form-2 move target within `radius` of home, inside (40..600, 40..440) and more than 100
    // from the player; after kMoveTargetTries failed draws the last candidate turned away from the
    // player, kept in the box.
    // The hit points that end a form-2 sub-phase; -1 for the last, which has no limit.
    static std::int32_t SubPhaseHitPoints(std::int32_t subPhase);
    static plat::Vec3 DrawMoveTarget(float radius, float playerX, float playerY);

    std::int32_t GetSceneNumber() const { return sceneNumber; }
    std::int32_t GetCounterA() const { return counterA; }
    std::int32_t GetCounterB() const { return counterB; }
    std::int32_t GetInterval() const { return interval; }
    std::int32_t GetRowY() const { return rowY; }
    float GetHomeZ() const { return home.z; }
    float GetProgress() const { return progress; }
    float GetEmittedProgress() const { return emittedProgress; }
    float GetAim() const { return aim; }
    const plat::Vec3& GetLook() const { return look; }
    std::vector<ObjectRef<PatternBullet>>& Trail() { return trail; }
    std::vector<ChainSlot>& Chains() { return chains; }
    MotionTrack& GetTrack() { return track; }
    MotionTrack& GetLookTrack() { return lookTrack; }

private:
    void Setup();
    TargetAuraControl* Aura() const;
    VisualScene* CurrentScene() const;
    void PhaseBanner(std::int32_t index);
    // Track keys from the current position (with the last frame's movement) to `to` after `frames`.
    void GlideTo(const plat::Vec3& to, float frames, bool clear);
    void UpdateDeath();
    void UpdateFormOne();
    void UpdateFormTwo();
    void UpdateFormThree();
    void StartFormOne();
    void FormOneSecondPhase(std::int32_t f);
    void FormOneThirdPhase(std::int32_t f);
    void FormOneRows(std::int32_t f);
    void FormOneFans(std::int32_t f);
    void FormTwoStand(std::int32_t f);
    void FormTwoMove();
    void FormTwoPublish();
    void Rain();
    void FormThreeStand(std::int32_t f);
    void FormThreeDash(std::int32_t f);
    void Orbit(std::int32_t f);
    void BuildLattice();
    void FinalPhase(std::int32_t f);
    void FadeRamp(std::int32_t mode);
    // The direction from the point to the player, folded into -1..1.
    static float FoldedDirectionToPlayer(float fromX, float fromY);
    void AimedChainPath(ChainSlot& slot, float t);
    void StepChainTimer(ChainSlot& slot);
    bool FeedChain(ChainSlot& slot, bool first);
    void StartChain(ChainSlot& slot);
    void EndTrail();

    MotionTrack track;
    MotionTrack lookTrack;
    plat::Vec3 home{kHomeX, kHomeY, 0.0f};
    std::int32_t sceneNumber = 0;
    std::int32_t interval = 1;
    std::int32_t intervalCounter = 0;
    std::int32_t entryNode = -1;
    plat::Vec3 look{0.0f, 0.0f, 1.0f};
    float aim = 0.0f;
    std::int32_t rowY = 240;
    std::int32_t counterA = 0;
    std::int32_t counterB = 0;
    std::vector<ObjectRef<PatternBullet>> trail;
    float emittedProgress = 0.0f;
    float progress = 0.0f;
    std::int32_t cue = -1;
    std::int32_t countdownMark = 0;
    std::vector<ChainSlot> chains;
    // The scene visual shown, by name (the stage owns it).
    std::string sceneName;
};
