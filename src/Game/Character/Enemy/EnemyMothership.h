#pragma once
// The mothership: a pod a heavy launcher carries on one of its bays. It rides the bay's node, takes
// shots once close to the player's plane, and when shot down releases aimers (difficulty 2) or orb
// pods (difficulty 3). When its parent is killed it blows up without releasing anything.
#include "Game/Character/Enemy.h"

#include <string>

class EnemyMothership : public Enemy {
public:
    // Child marker, the parent's kill counter, the bay's node id, the direction value w.
    static Character* Create(const SpawnParameters& params);

    explicit EnemyMothership(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    bool IsReleased() const { return released; }

private:
    void Release(float x, float y);

    std::int32_t parentCountAtSpawn = 0;
    bool hitShapeAdded = false;
    std::int32_t followedNode = -1;
    std::string parentCounterName;
    bool released = false;
    float w = 0.0f;
};
