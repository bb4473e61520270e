#pragma once
// A script-placed hub that carries N link-beam spokes and turns them like a wheel. It cannot be
// shot down in practice and is worth nothing; a charged shot cancels every spoke. On the two
// higher difficulties the wheel then grows new spokes and turns on, on the lower ones it stops.
// It exists only on the difficulty the spawn command's last token names.
//
// Spawn tokens: kind key, instance name, y, spoke count, spoke length, start angle, angle step
// per frame (decimals), difficulty tag.
#include "Data/ObjectRef.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/LinkBeam.h"

#include <array>
#include <cstdint>
#include <vector>

class EnemyBeamWheel : public Enemy {
public:
    // Null unless the last token is the current difficulty's tag and the three decimals are there.
    static Character* Create(const SpawnParameters& params);
    explicit EnemyBeamWheel(const SpawnParameters& params);
    // Every spoke still there is killed; the session deletes them.
    ~EnemyBeamWheel() override;

    bool Update() override;
    // A charged shot cancels every spoke.
    void OnShot(Character* shot) override;

    const std::vector<ObjectRef<LinkBeam>>& GetSpokes() const { return spokes; }
    bool IsStopped() const { return stopped != 0; }
    float GetGrowth() const { return growth; }
    float GetBaseAngle() const { return baseAngle; }
    std::int32_t GetSpokeCount() const { return spokeCount; }
    const LinkBeamParams& GetSpokeParams() const { return spokeParams; }

    // Growth of new spokes per frame by difficulty.
    static constexpr std::array<float, 4> kGrowthPerFrame = {0.0f, 0.0f, 0.005f, 0.01f};
    static constexpr std::int32_t kRegrowDelay = 20;
    static constexpr float kLeftEdge = -250.0f;
    static constexpr std::int32_t kLifetime = 1500;

private:
    void Setup(const SpawnParameters& params);
    // The hub rides on the tracked visual's node; its screen place is read back from the node.
    void FollowNode();
    void AfterAllSpokesDone();
    float SpokeAngle(std::size_t i) const;

    std::vector<ObjectRef<LinkBeam>> spokes;
    LinkBeamParams spokeParams;
    std::int32_t spokeCount = 0;
    std::uint8_t stopped = 0;
    float spokeLength = 0.0f;
    float growth = 1.0f;
    float baseAngle = 0.0f;
    float angleStep = 0.0f;
};
