#pragma once
// The path raiders: attackers that come down from above and in front of the player's plane on
// key-framed paths. The light one leans toward the player and dives at it firing pairs; the heavy
// one settles, sinks slowly and fires fans and aimed shots. Shot down, both tumble away into the
// depth while their node marker swells.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

class EnemyPathRaiderBase : public Enemy {
public:
    ~EnemyPathRaiderBase() override;
    bool OnKilled() override;

    // The lean toward the player from a planar position, in radians within [-0.2, 0.2].
    static float Lean(const plat::Vec3& from);

protected:
    explicit EnemyPathRaiderBase(bool heavy);
    // Hover point, first key, properties, placement and marker.
    void Setup(const SpawnParameters& params);
    // Places the raider on its path at the frame counter.
    void FollowPath();
    // The path restarts here: this position, movement and rotation at offset 0.
    void KeysNow();
    plat::Quat LeanRotation(float lean) const;
    // Down to the hover point over the frames; the axis takes shots from the hit frame on.
    void Descend(std::int32_t frames, std::int32_t hitFrame);
    void Tumble();
    void Mark(float sx, float sy, float lift, float size);

    bool heavy = false;
    float k = 0.75f;
    MotionTrack path;
    plat::Quat baseRotation;
    plat::Vec3 hover;
    // This frame's place on the path.
    plat::Vec3 p, v;
    plat::Quat q;
};

class EnemyPathRaider : public EnemyPathRaiderBase {
public:
    explicit EnemyPathRaider(const SpawnParameters& params);
    bool Update() override;

private:
    void Shots();
};

class EnemyPathRaiderHeavy : public EnemyPathRaiderBase {
public:
    explicit EnemyPathRaiderHeavy(const SpawnParameters& params);
    bool Update() override;

    float GetStreamDirection() const { return streamDirection; }

private:
    void Fire();

    float streamDirection = 0.0f;
};
