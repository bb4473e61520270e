#pragma once
// The in-game effects overlay: spark streaks, flashes, bursts, shards, explosions, smoke, rings,
// score sparkles and the node shell. Game objects find it by name and call the operations below.
#include "Graphics/Color.h"
#include "Visual/BurstParams.h"
#include "Visual/Visual.h"

#include <cstdint>

class VisualEffects : public Visual {
public:
    VisualEffects();
    ~VisualEffects() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    bool OnDeviceReset() override;
    bool OnDeviceLost() override;

    bool EmitScoreSparkles(std::int64_t gain, float x, float y, const Color* colour);
    bool EmitArcBurst(std::int32_t count, std::uint32_t colour, std::int32_t x, std::int32_t y, std::int32_t spread,
                      float angle, float angleRange, float speed, float speedRange);
    bool AddFlash(std::int32_t growth, std::int32_t x, std::int32_t y, std::uint8_t flat, std::int32_t life);
    bool AddBurst(const BurstParams* params);
    bool EmitShards(std::int32_t count, std::int32_t x, std::int32_t y, std::uint32_t colour);
    // Positions in world space (of the overlay's camera).
    bool EmitExplosion(std::int32_t count, float x, float y, float z, std::uint8_t smoke, float scale);
    bool EmitSmoke(std::int32_t count, float x, float y, float z, float scale, const float* velocity);
    bool AddRing(std::int32_t x, std::int32_t y);
    bool ShowShell(std::int32_t targetNode, std::int32_t count, float scale);
    void SetShellState(std::int32_t state);
};
