#pragma once
// The expanding textured ring of the screen effects: 144 segments between an inner and an outer
// radius, drawn additively from a dynamic vertex buffer with the texture wrapped round it. Shown
// from t 0.52 to 1.0 (0.8 in the short form).
#include "Visual/ScreenEffectPart.h"

#include <memory>
#include <vector>

namespace plat {
class GlBuffer;
}

// Pre-transformed vertex with one texture-coordinate pair.
struct RayVertex {
    float x, y, z, rhw;
    float u, v;
};
static_assert(sizeof(RayVertex) == 24);

class ScreenEffectRays : public ScreenEffectPart {
public:
    static constexpr int kSegments = 144;
    static constexpr int kVerticesPerSegment = 6;

    ScreenEffectRays();
    ~ScreenEffectRays() override;

    void Start(const float* position, std::uint8_t shortFlag) override;
    void Update(float t) override;
    void Draw() override;
    // The vertex buffer and the picture; false when either cannot be made.
    bool OnDeviceReset() override;
    bool OnDeviceLost() override;

    bool HasVertexBuffer() const { return vertexBuffer_ != nullptr; }

    // Back-buffer pixels, x and y.
    float inner[2] = {0.0f, 0.0f};
    float outer[2] = {0.0f, 0.0f};
    // Positions relative to the centre with their coordinates, and the same moved to the centre.
    std::vector<RayVertex> shape;
    std::vector<RayVertex> vertices;

private:
    std::shared_ptr<plat::GlBuffer> vertexBuffer_;
};
