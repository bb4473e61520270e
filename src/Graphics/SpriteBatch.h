#pragma once
// The sprites of one render layer. Consecutive sprites of one texture form
// a group drawn with one indexed call from a vertex ring shared by every
// sprite batch.

#include "Graphics/Color.h"
#include "Graphics/RefCounted.h"
#include "Graphics/RefPtr.h"
#include "Graphics/Sprite.h"
#include "Graphics/TextureRegion.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class GlBuffer;
}

class SpriteBatch : public RefCounted {
public:
    static constexpr int kGroupSize = 10240;
    static constexpr int kRingVertices = kGroupSize * 4;
    static constexpr int kQuadIndices = kGroupSize * 6;

    SpriteBatch() = default;

    bool AddSprite(const TextureRegion& region, float x, float y, float scaleX, float scaleY, float angle,
                   float alpha, const Color& tint, uint32_t reserved, float z);
    // The source is given by its edges; right and bottom are exclusive by one texel.
    bool AddSpriteRect(TextureSlot slot, float left, float top, float right, float bottom, float x, float y,
                       float scaleX, float scaleY, float angle, float pivotX, float pivotY, float alpha,
                       const Color& tint, uint32_t reserved, float z);
    int32_t AddSpriteRecord(const Sprite& sprite);
    bool Draw();
    int32_t DrawGroups();
    bool Clear();

    static int32_t DrawSprites(const std::vector<Sprite>& sprites);
    static bool DrawSpriteNow(const TextureRegion& region, float x, float y, float scaleX, float scaleY,
                              float angle, float alpha, const Color& tint, float z);
    // Note the order of the edges: left, right, top, bottom.
    static bool DrawSpriteRectNow(TextureSlot slot, float left, float right, float top, float bottom, float x,
                                  float y, float scaleX, float scaleY, float angle, float pivotX,
                                  float pivotY, float alpha, const Color& tint, float z);
    static bool DrawSpriteRecordNow(const Sprite& sprite);

    // The shared buffers follow the device: made at creation and after a
    // reset, released before a reset and at shutdown.
    static bool CreateBuffers();
    static void ReleaseBuffers();
    static void* LockSpriteVertices(int n);
    static void UnlockSpriteVertices();

    int GroupCount() const { return static_cast<int>(groups_.size()); }
    // The sprites of a queued group as records, for inspection; they stay in place until the batch
    // changes.
    const std::vector<Sprite>& Group(int i) const;

private:
    // One texture reference per group; its sprites are the shapes [first, first + count).
    struct TextureGroup {
        std::shared_ptr<plat::GlTexture> texture;
        int width = 0;
        int height = 0;
        bool alphaOnly = false;
        uint32_t first = 0;
        uint32_t count = 0;
    };

    static SpriteShape MakeShape(const TextureRegion& region, float x, float y, float scaleX, float scaleY,
                                 float angle, float alpha, const Color& tint, float z);
    static Sprite MakeSprite(const TextureRegion& region, float x, float y, float scaleX, float scaleY,
                             float angle, float alpha, const Color& tint, float z);
    // A sprite of this texture goes into the last group when that has the same texture and room.
    bool JoinsLastGroup(const std::shared_ptr<plat::GlTexture>& texture) const;
    void StartGroup(const std::shared_ptr<plat::GlTexture>& texture, int width, int height, bool alphaOnly);

    // Both keep their storage across Clear, so a steady frame allocates nothing.
    std::vector<TextureGroup> groups_;
    std::vector<SpriteShape> shapes_;
    // What Group() last built for each group.
    mutable std::vector<std::vector<Sprite>> inspected_;
};

using SpriteBatchRef = RefPtr<SpriteBatch>;

extern std::shared_ptr<plat::GlBuffer> gSpriteVertexBuffer;
extern std::shared_ptr<plat::GlBuffer> gSpriteIndexBuffer;
// Next free vertex of the ring; kept across re-creations of the buffers.
extern int gSpriteVertexCursor;
