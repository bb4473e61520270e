#pragma once
// The beamers of the formation boss's wave 2: on difficulty 0 and 3 bending lasers from the
// barrel, bent toward the player on 3 (A); on 1 and 2 a bullet chain that swings toward the player
// faster as the wave goes on (B). Destroyed, the wreck is thrown back off its seat and explodes.
#include "Data/ObjectRef.h"
#include "Game/Character/BendingLaser.h"
#include "Game/Character/BulletChain.h"
#include "Game/Character/Enemy/Formation/FormationUnit.h"
#include "Graphics/MotionTrack.h"

#include <array>
#include <vector>

Character* CreateEnemyFormationBeamer(const SpawnParameters& params);

class FormationBeamer : public FormationUnit {
public:
    bool OnKilled() override;
    plat::Vec3 GetDrift() const { return {driftX, driftY, 0.0f}; }

protected:
    explicit FormationBeamer(const SpawnParameters& params);
    // The thrown wreck's frame; true on its last.
    bool Wreck();

private:
    float driftX = 0.0f;
    float driftY = 0.0f;
    float spinX = 0.0f;
    float spinY = 0.0f;
};

class EnemyFormationBeamerA : public FormationBeamer {
public:
    explicit EnemyFormationBeamerA(const SpawnParameters& params);
    ~EnemyFormationBeamerA() override;
    bool Update() override;
    bool OnKilled() override;

    BendingLaser* GetLaser(std::int32_t slot) const { return lasers[static_cast<std::size_t>(slot & 1)].Get(); }
    // Distance from the muzzle at height `muzzleY` to the second bend of a laser turning up
    // (`up`) or down, with the player at `playerY`.
    static float SecondBend(bool up, float muzzleY, float playerY);

private:
    void MakeLasers();
    void PollLasers(bool alive);
    void StopCue();

    std::array<ObjectRef<BendingLaser>, 2> lasers{};
    // A second laser whose slot a new pair took: it is still let finish and then removed.
    std::vector<ObjectRef<BendingLaser>> retired;
    std::int32_t cue = -1;
};

class EnemyFormationBeamerB : public FormationBeamer {
public:
    explicit EnemyFormationBeamerB(const SpawnParameters& params);
    ~EnemyFormationBeamerB() override;
    bool Update() override;
    bool OnKilled() override;

    BulletChain* GetChain() const { return chain.Get(); }
    float GetChainAngle() const { return chainAngle; }
    const BulletChainParams& GetChainParams() const { return chainParams; }

private:
    void ReadMuzzle();
    void Steer();

    ObjectRef<BulletChain> chain;
    BulletChainParams chainParams;
    plat::Vec3 muzzle{0.0f, 0.0f, 0.0f};
    MotionTrack track;
    float chainAngle = 0.0f;
};
