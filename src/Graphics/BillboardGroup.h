#pragma once
// Camera-facing quads queued into a camera under the billboard technique
// that draws them, in blocks that share one texture. All cameras share one
// dynamic vertex ring and one static quad index buffer.

#include "Data/CComResult.h"
#include "Graphics/Color.h"
#include "Graphics/RefCounted.h"
#include "Graphics/Sprite.h"
#include "Platform/GfxMath.h"

#include <memory>
#include <string>
#include <vector>

namespace plat {
class GlBuffer;
}

struct Billboard {
    SpriteSource source;
    // View space.
    plat::Vec3 position;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    float width = 1.0f;
    float height = 1.0f;
    // Radians about the view axis.
    float angle = 0.0f;
};

// Position, ARGB colour, one texture coordinate (24 bytes).
struct BillboardVertex {
    float x, y, z;
    uint32_t argb;
    float u, v;
};
static_assert(sizeof(BillboardVertex) == 24, "billboard vertices are 24 bytes");

class BillboardGroup : public RefCounted {
public:
    static constexpr size_t kBlockSize = 10240;
    static constexpr int kRingVertices = 40960;
    static constexpr uint32_t kVertexFormat = 0x142;

    explicit BillboardGroup(std::string technique) : technique_(std::move(technique)) {}

    HRESULT Append(const Billboard& billboard);
    HRESULT Draw();
    void FreeBlocks() { std::vector<std::vector<Billboard>>().swap(blocks_); }
    const std::vector<std::vector<Billboard>>& Blocks() const { return blocks_; }
    const std::string& Technique() const { return technique_; }

    // The four corners of a billboard in vertex order.
    static void BuildQuad(const Billboard& b, BillboardVertex out[4]);

private:
    std::string technique_;
    std::vector<std::vector<Billboard>> blocks_;
};

HRESULT CreateBillboardBuffers();
void ReleaseBillboardBuffers();
// Null when the ring is not there or the lock fails.
BillboardVertex* LockBillboardVertices(int count);

extern std::shared_ptr<plat::GlBuffer> gBillboardVertexBuffer;
extern std::shared_ptr<plat::GlBuffer> gBillboardIndexBuffer;
extern int gBillboardVertexCount;
