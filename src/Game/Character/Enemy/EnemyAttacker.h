#pragma once
// The attacker: one model with a long nose-tail axis, a body and three fins. The creator picks by
// the last token: a plain attacker that weaves across with a random row, or (tagged by a middle
// escort) one riding the escort's mount that fires bending lasers until the escort lets it go; the
// stage-index-2 form of the rider answers its death with reinforcements the escort's mode names.
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/HeldLaser.h"
#include "Graphics/MotionTrack.h"

#include <cstdint>
#include <string>

class EnemyAttacker : public Enemy {
public:
    static Character* Create(const SpawnParameters& params);

    explicit EnemyAttacker(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    float GetFacing() const { return facing; }
    // The axis, the three fins and the body circle, in that order.
    static void AddHitShapes(Enemy& attacker);
    // The weave from the 30-frame key at `start` + 30 on the row y: three swings, then off left.
    static void AddWeave(MotionTrack& path, float start, float y);
    // Yaw of the model for a facing in half-turns, at `radiansPerHalfTurn`.
    static void Face(Enemy& attacker, float facing, float radiansPerHalfTurn);
    // The slow turn toward the player, a facing in half-turns kept within (-1, 1].
    static void TurnTowardPlayer(const Enemy& attacker, float& facing);

private:
    MotionTrack path;
    float facing = 0.0f;
};

// A rider's laser: charge by difficulty, a bend on difficulty 3 by the mount and the player's side,
// and the frame-by-frame handling while it rides.
class AttackerLaser {
public:
    void Make(Enemy& owner, std::int32_t positionIndex, float bendRate, const std::string& chargeCue);
    // Ready: fire; long enough: stop with a fade; done: let go. True when a laser finished.
    bool Drive(Enemy& owner, const std::string& fireCue);
    // Dead flag on a finished laser, forgotten, its cue stopped. True when it let one go.
    bool DropFinished(Enemy& owner);
    HeldLaser held;
};

// What both riders share: the escort's name and the mount they ride until let go, one laser at a
// time, and the path they fly once detached.
class EnemyLaserRider : public Enemy {
public:
    ~EnemyLaserRider() override;

    bool IsDetached() const { return detached; }
    BendingLaser* GetLaser() const { return laser.held.Get(); }

protected:
    // Tokens 3 to 6: the escort's name, the mount's node id, the class value, the position index.
    EnemyLaserRider(const SpawnParameters& params, const char* score);
    // Copies the mount's transform; false (and gone, with no kill) once the mount is.
    bool RideMount();
    // The escort's counter with the suffix reads 1.
    bool EscortSays(TextId suffix) const;
    // Detached: the path restarts here, from the planar position and movement; that position.
    plat::Vec3 LeaveMount();
    // Gone at once with its cue and a burst of debris. True, for OnKilled.
    bool Burst(TextId cue);

    MotionTrack path;
    std::string escortName;
    std::int32_t mountNode = -1;
    AttackerLaser laser;
    bool detached = false;
    std::int32_t positionIndex = 0;
};

class EnemyLaserAttacker : public EnemyLaserRider {
public:
    explicit EnemyLaserAttacker(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    float GetAim() const { return aim; }
    std::int32_t GetVolleys() const { return volleys; }

private:
    void BreakAway();
    void Aim();
    void Retreat();

    float aim = 0.0f;
    std::int32_t volleys = 0;
    float retreatSpeed = 0.0f;
};

class EnemyLaserAttackerEscorted : public EnemyLaserRider {
public:
    explicit EnemyLaserAttackerEscorted(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    float GetFacing() const { return facing; }
    float GetSpread() const { return spread; }
    std::int32_t GetLaserCount() const { return laserCount; }

private:
    void Release();
    void Aim();
    void Attack();
    void React();

    float facing = 0.0f;
    std::int32_t laserCount = 0;
    std::int32_t reactionMode = 0;
    float spread = 0.0f;
};
