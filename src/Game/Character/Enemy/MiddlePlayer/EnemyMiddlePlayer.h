#pragma once
// The rival ship: a second player ship at the right edge, facing left, that fights with the
// player's own means. It dodges the charged shot, streams sprite drones and launches dashers that
// it holds on a line toward the player and releases through named counters. It fights up to five
// phases: each kill but the last makes it reassemble with 600 more frames on its countdown; the
// last sends it drifting off to burst, and the script clock jumps to 9450. When its countdown runs
// out it retreats into the depth, and the clock jumps there as well once it is gone.
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"
#include "Platform/GfxMath.h"

#include <array>
#include <cstdint>
#include <string>

class AttackObject;
class SceneNode;
class TweakTable;

Character* CreateEnemyMiddlePlayer(const SpawnParameters& params);

class EnemyMiddlePlayer : public Enemy {
public:
    static constexpr std::int32_t kHitPoints = 1000;
    static constexpr std::int32_t kPhaseFrames = 600;
    static constexpr std::int32_t kScriptTimeAtEnd = 9450;
    static constexpr std::int32_t kEntryFrames = 180;
    static constexpr std::int32_t kRetreatFrames = 300;
    static constexpr std::int32_t kPieces = 9;
    static constexpr float kStartX = 610.0f;
    static constexpr float kStartY = 240.0f;

    // Steering flags.
    static constexpr std::int32_t kUp = 1;
    static constexpr std::int32_t kDown = 2;
    static constexpr std::int32_t kRight = 4;
    static constexpr std::int32_t kLeft = 8;

    struct EntryPiece {
        float direction = 0.0f;
        float radius = 0.0f;
        std::int32_t delay = 0;
    };

    // A phase's drone stream: a burst of `count` drones (variants 0..count-1) of the pattern every
    // `period` frames.
    struct DroneStream {
        std::int32_t period = 4;
        std::int32_t count = 1;
        std::int32_t pattern = 0;
    };

    explicit EnemyMiddlePlayer(const SpawnParameters& params);
    ~EnemyMiddlePlayer() override;

    bool Update() override;
    bool PostUpdate() override;
    bool OnKilled() override;

    void LoadNextPhase();
    void UpdateOrientation();
    void UpdateBank(std::int32_t step);
    // The state the ship asks for; it moves the ship itself.
    std::int32_t Steer();
    void SpawnDrones();
    void SpawnDashers();
    // The first released charged shot among the player's attack objects, or null.
    static AttackObject* FindChargeShot();
    // Distance of the point from the line through the two points; from the first point when they
    // coincide.
    static float LineDistance(float x, float y, float x1, float y1, float x2, float y2);
    // Revivals allowed on the difficulty: the kill after the last of them is final.
    static std::int32_t RevivalLimit(std::int32_t difficulty);
    static DroneStream DronesFor(std::int32_t killCount, std::int32_t difficulty);
    // The name of the phase's status display line.
    static std::string PhaseName(std::int32_t phase);
    static std::string PiecePart(std::int32_t number);
    static const TweakTable& Tweaks();

    std::int32_t GetPhase() const { return phase; }
    std::int32_t GetBank() const { return bank; }
    std::int32_t GetMoveLatch() const { return moveLatch; }
    std::int32_t GetWeaveTimer() const { return weaveTimer; }
    std::int32_t GetWeaveMode() const { return weaveMode; }
    std::int32_t GetTrail() const { return trail; }
    std::int32_t GetChargeCue() const { return chargeCue; }
    std::int32_t GetPiecesNode() const { return pieces; }
    plat::Vec3 GetHome() const { return home; }
    plat::Quat GetSpin() const { return spin; }
    const std::array<EntryPiece, kPieces>& GetEntryPieces() const { return entryPieces; }
    MotionTrack& GetPath() { return path; }
    // The piece node i (0 to 8) of the pieces set in use, or null.
    SceneNode* PieceNode(std::int32_t i) const;

private:
    void Setup();
    void UpdateEntry();
    void UpdateWeave();
    void UpdateApproach();
    void UpdateAfterimage();
    void UpdateRelease();
    void UpdateRevival();
    void UpdateRetreat();
    void UpdateDeathDrift();
    void UpdateDissolve();
    void TimeOut();
    void FinalKill();
    // Steering parts; each leaves the flags for the common move at the end of Steer.
    void Track(std::int32_t* flags, std::int32_t* result) const;
    void Approach(bool dodge, std::int32_t* result);
    // The charged shot's line: its distance from the ship and the direction away from it on the
    // ship's side; false when the shot passes wide.
    bool AvoidDirection(float* direction, float* distance) const;
    void Release(std::int32_t* result);
    void MoveAlong(float direction, float distance);
    void LeaveAfterimages(float fromX, float fromY);
    // Shows the holder of the nine pieces and makes it the set in use.
    void UsePieces(TextId holder);
    void ResetPieces();
    void HidePieces();
    void SetPart(TextId part, bool visible);
    void StopChargeCue();

    MotionTrack path;
    std::int32_t moveLatch = 0;
    std::int32_t phase = 0;
    std::int32_t weaveTimer = 1;
    std::int32_t weaveMode = 0;
    std::int32_t bank = 0;
    plat::Vec3 home{kStartX, kStartY, 0.0f};
    std::int32_t trail = -1;
    std::int32_t chargeCue = -1;
    std::int32_t pieces = -1;
    plat::Quat spin;
    std::array<EntryPiece, kPieces> entryPieces{};
};
