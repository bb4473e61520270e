/*
 * Draws textured sprites as screen quads, either queued or at once. The Add methods append shapes
 * to shapes_ and count them in the last entry of groups_, starting a new group when the texture
 * changes or the group is full; Draw sends one indexed draw per group and leaves the queue as it
 * is until Clear. Queued groups and DrawSprites share DrawRuns, which writes vertices into a ring
 * buffer at gSpriteVertexCursor and uses one fixed index buffer, so CreateBuffers must have
 * succeeded first. The DrawSprite...Now methods need neither buffer, as they pass their four
 * vertices directly.
 */
#include "Graphics/SpriteBatch.h"

#include "Data/CComResult.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"

namespace {

// True from a successful LockSpriteVertices until the unlock. It tells the failure path in
// DrawRuns whether the buffer is still locked.
bool gSpriteVerticesLocked = false;

// Stage 0 takes the colour from the vertices for alpha-only textures.
void BeginTexture(plat::GlDevice* device, const std::shared_ptr<plat::GlTexture>& texture, bool alphaOnly,
                  CComResult& hr) {
    hr.Assign(device->SetTexture(0, texture));
    if (alphaOnly) {
        hr.Assign(device->SetTextureStageState(0, plat::GlStageState::ColorOp, plat::kGlTopSelectArg2));
        hr.Assign(device->SetTextureStageState(0, plat::GlStageState::ColorArg2, plat::kGlTaCurrent));
    }
}

// Other textures rely on the modulate operation, since BeginTexture does not set it for them;
// without this they would show the vertex colour alone after an alpha-only draw. ColorArg2 stays
// at Current.
void EndTexture(plat::GlDevice* device, bool alphaOnly) {
    if (alphaOnly)
        device->SetTextureStageState(0, plat::GlStageState::ColorOp, plat::kGlTopModulate);
}

// Draws runs of sprites, each run with one texture. `runs(draw)` calls
// draw(texture, alphaOnly, n, build) per run, where build(vertices, sx, sy) writes its n quads.
template <class Runs> int32_t DrawRuns(const Runs& runs) {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device == nullptr)
        return plat::kGlFail;
    float sx = 1.0f;
    float sy = 1.0f;
    gGraphicsDevice.GetScreenScale(sx, sy);
    int32_t result = plat::kGlOk;
    bool restoreColourOp = false;
    try {
        CComResult hr;
        // Buffers, vertex format, filters and culling are the same for every run, so they are set
        // once; the callback below changes just the texture and the vertex range.
        hr.Assign(device->SetStreamSource(gSpriteVertexBuffer, 0, sizeof(TexturedVertex)));
        hr.Assign(device->SetIndices(gSpriteIndexBuffer));
        hr.Assign(device->SetFvf(plat::kGlFvfXyzRhwDiffuseTex1));
        hr.Assign(device->SetSamplerState(0, plat::GlSamplerState::MagFilter, plat::kGlFilterLinear));
        hr.Assign(device->SetSamplerState(0, plat::GlSamplerState::MinFilter, plat::kGlFilterLinear));
        hr.Assign(device->SetSamplerState(0, plat::GlSamplerState::MipFilter, plat::kGlFilterLinear));
        // A negative scaleX or scaleY mirrors a quad and reverses its winding, so culling has to
        // be off for such a sprite to show.
        hr.Assign(device->SetRenderState(plat::GlRenderState::CullMode, plat::kGlCullNone));
        // n must lie between 1 and kGroupSize: a count of 0 makes the lock return null, and the
        // index buffer describes no more than kGroupSize quads.
        runs([&](const std::shared_ptr<plat::GlTexture>& texture, bool alphaOnly, int n, auto&& build) {
            auto* v = static_cast<TexturedVertex*>(SpriteBatch::LockSpriteVertices(4 * n));
            if (v == nullptr)
                throw CComResult().Set(plat::kGlFail);
            // Read after the lock, because LockSpriteVertices may have moved the cursor. The draw
            // adds base to each index, so indices that start at 0 serve a run anywhere in the
            // ring.
            int base = gSpriteVertexCursor;
            build(v, sx, sy);
            SpriteBatch::UnlockSpriteVertices();
            // The next run starts behind these vertices: 3 sprites move the cursor by 12 and are
            // drawn as 6 triangles.
            gSpriteVertexCursor += 4 * n;
            // Set before BeginTexture, so that the catch block restores the colour operation even
            // when BeginTexture fails halfway.
            restoreColourOp = alphaOnly;
            BeginTexture(device, texture, alphaOnly, hr);
            hr.Assign(device->DrawIndexedPrimitive(plat::GlPrimitive::TriangleList, base, 0,
                                                   static_cast<uint32_t>(4 * n), 0,
                                                   static_cast<uint32_t>(2 * n)));
            EndTexture(device, alphaOnly);
            restoreColourOp = false;
        });
    } catch (...) {
        // An exception from build leaves the buffer locked, and it must be unlocked before it can
        // be used again. Runs after the failed one are not drawn.
        if (gSpriteVerticesLocked)
            SpriteBatch::UnlockSpriteVertices();
        EndTexture(device, restoreColourOp);
        result = plat::kGlFail;
    }
    // Reached on success and failure alike, so culling is switched back on in both cases.
    device->SetRenderState(plat::GlRenderState::CullMode, plat::kGlCullCcw);
    return result;
}

} // namespace

SpriteShape SpriteBatch::MakeShape(const TextureRegion& region, float x, float y, float scaleX, float scaleY,
                                   float angle, float alpha, const Color& tint, float z) {
    // The texture is left out because the group holds it. z is carried along but does not reach
    // the vertices, where sprite_shape_quad writes 0.
    return SpriteShape{region.left,
                       region.top,
                       region.width,
                       region.height,
                       region.pivotX,
                       region.pivotY,
                       x,
                       y,
                       z,
                       batch_pack_alpha(alpha, tint.ToArgb()),
                       scaleX,
                       scaleY,
                       angle};
}

Sprite SpriteBatch::MakeSprite(const TextureRegion& region, float x, float y, float scaleX, float scaleY,
                               float angle, float alpha, const Color& tint, float z) {
    Sprite s;
    // The texture is looked up now and the sprite shares ownership of it, so the record stays
    // drawable if the slot changes later.
    s.source = SpriteSource(region);
    s.x = x;
    s.y = y;
    s.z = z;
    s.colour = batch_pack_alpha(alpha, tint.ToArgb());
    s.scaleX = scaleX;
    s.scaleY = scaleY;
    s.angle = angle;
    return s;
}

// Just the last group is considered, which keeps sprites in the order they were added: textures A,
// A, B, A make three groups of 2, 1 and 1.
bool SpriteBatch::JoinsLastGroup(const std::shared_ptr<plat::GlTexture>& texture) const {
    return !groups_.empty() && groups_.back().texture == texture && groups_.back().count < kGroupSize;
}

void SpriteBatch::StartGroup(const std::shared_ptr<plat::GlTexture>& texture, int width, int height,
                             bool alphaOnly) {
    TextureGroup group;
    group.texture = texture;
    group.width = width;
    group.height = height;
    group.alphaOnly = alphaOnly;
    // The group begins at the next shape to be added, so this must run before the push: with 5
    // shapes queued, first is 5. The caller then adds a shape and raises count, so no group stays
    // empty.
    group.first = static_cast<uint32_t>(shapes_.size());
    groups_.push_back(std::move(group));
}

bool SpriteBatch::AddSprite(const TextureRegion& region, float x, float y, float scaleX, float scaleY,
                            float angle, float alpha, const Color& tint, uint32_t reserved, float z) {
    (void)reserved;
    // Read in place: only a sprite that starts a group takes a reference to its texture.
    const TextureRef& ref = gGraphicsDevice.PeekTexture(region.slot);
    if (!JoinsLastGroup(ref.texture))
        StartGroup(ref.texture, ref.width, ref.height, ref.IsAlphaOnly());
    shapes_.push_back(MakeShape(region, x, y, scaleX, scaleY, angle, alpha, tint, z));
    ++groups_.back().count;
    return true;
}

bool SpriteBatch::AddSpriteRect(TextureSlot slot, float left, float top, float right, float bottom, float x,
                                float y, float scaleX, float scaleY, float angle, float pivotX, float pivotY,
                                float alpha, const Color& tint, uint32_t reserved, float z) {
    // The size is one less than the difference of the edges: left 10 and right 43 give a width of
    // 32.
    TextureRegion r(slot, left, top, right - 1.0f - left, bottom - 1.0f - top, pivotX, pivotY);
    return AddSprite(r, x, y, scaleX, scaleY, angle, alpha, tint, reserved, z);
}

int32_t SpriteBatch::AddSpriteRecord(const Sprite& sprite) {
    const SpriteSource& src = sprite.source;
    // The record's own texture is used, not a slot, so it can join a group that AddSprite started
    // with the same texture.
    if (!JoinsLastGroup(src.texture))
        StartGroup(src.texture, src.textureWidth, src.textureHeight, src.alphaOnly);
    shapes_.push_back(sprite_shape(sprite));
    ++groups_.back().count;
    return plat::kGlOk;
}

const std::vector<Sprite>& SpriteBatch::Group(int i) const {
    static const std::vector<Sprite> kNone;
    if (i < 0 || i >= GroupCount())
        return kNone;
    // inspected_ is filled on request from the compact shapes. Growing it can move the inner
    // vectors, so a reference returned earlier should not be kept across further adds and calls,
    // nor past Clear.
    if (inspected_.size() < groups_.size())
        inspected_.resize(groups_.size());
    const TextureGroup& group = groups_[static_cast<size_t>(i)];
    std::vector<Sprite>& sprites = inspected_[static_cast<size_t>(i)];
    sprites.resize(group.count);
    for (uint32_t k = 0; k < group.count; ++k) {
        const SpriteShape& shape = shapes_[group.first + k];
        Sprite& s = sprites[k];
        s.source.texture = group.texture;
        s.source.textureWidth = group.width;
        s.source.textureHeight = group.height;
        s.source.alphaOnly = group.alphaOnly;
        s.source.left = shape.left;
        s.source.top = shape.top;
        s.source.width = shape.width;
        s.source.height = shape.height;
        s.source.pivotX = shape.pivotX;
        s.source.pivotY = shape.pivotY;
        s.x = shape.x;
        s.y = shape.y;
        s.z = shape.z;
        s.colour = shape.colour;
        s.scaleX = shape.scaleX;
        s.scaleY = shape.scaleY;
        s.angle = shape.angle;
    }
    return sprites;
}

bool SpriteBatch::Draw() {
    return DrawGroups() == plat::kGlOk;
}

int32_t SpriteBatch::DrawGroups() {
    // An empty batch succeeds even without a device, because DrawRuns is not entered.
    if (groups_.empty())
        return plat::kGlOk;
    return DrawRuns([this](auto&& draw) {
        for (const TextureGroup& group : groups_) {
            // Shapes of one group lie next to each other, so first and count describe them fully.
            // Sprite i writes vertices 4i to 4i + 3.
            const SpriteShape* shapes = shapes_.data() + group.first;
            const float tw = sprite_texture_side(group.width);
            const float th = sprite_texture_side(group.height);
            draw(group.texture, group.alphaOnly, static_cast<int>(group.count),
                 [&](TexturedVertex* v, float sx, float sy) {
                     for (uint32_t i = 0; i < group.count; ++i)
                         sprite_shape_quad(shapes[i], tw, th, sx, sy, v + 4 * i);
                 });
        }
    });
}

bool SpriteBatch::Clear() {
    // Dropping the groups also releases their references to the textures.
    groups_.clear();
    shapes_.clear();
    inspected_.clear();
    return true;
}

int32_t SpriteBatch::DrawSprites(const std::vector<Sprite>& sprites) {
    if (sprites.empty())
        return plat::kGlOk;
    return DrawRuns([&sprites](auto&& draw) {
        // The list is cut into runs of at most kGroupSize; with 2.5 times that many sprites there
        // are three runs, the last half full.
        for (size_t i = 0; i < sprites.size(); i += kGroupSize) {
            const size_t n = std::min(sprites.size() - i, static_cast<size_t>(kGroupSize));
            const Sprite* run = sprites.data() + i;
            // The first sprite's texture and alphaOnly apply to the whole run, so sprites drawn
            // together should share one texture. Texture coordinates still use each sprite's own
            // texture size.
            draw(run[0].source.texture, run[0].source.alphaOnly, static_cast<int>(n),
                 [&](TexturedVertex* v, float sx, float sy) {
                     for (size_t k = 0; k < n; ++k)
                         sprite_build_quad(run[k], sx, sy, v + 4 * k);
                 });
        }
    });
}

bool SpriteBatch::DrawSpriteNow(const TextureRegion& region, float x, float y, float scaleX, float scaleY,
                                float angle, float alpha, const Color& tint, float z) {
    return DrawSpriteRecordNow(MakeSprite(region, x, y, scaleX, scaleY, angle, alpha, tint, z));
}

// The edges come as left, right, top, bottom here, but as left, top, right, bottom in
// AddSpriteRect.
bool SpriteBatch::DrawSpriteRectNow(TextureSlot slot, float left, float right, float top, float bottom,
                                    float x, float y, float scaleX, float scaleY, float angle, float pivotX,
                                    float pivotY, float alpha, const Color& tint, float z) {
    TextureRegion r(slot, left, top, right - 1.0f - left, bottom - 1.0f - top, pivotX, pivotY);
    return DrawSpriteNow(r, x, y, scaleX, scaleY, angle, alpha, tint, z);
}

bool SpriteBatch::DrawSpriteRecordNow(const Sprite& sprite) {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device == nullptr)
        return false;
    float sx = 1.0f;
    float sy = 1.0f;
    gGraphicsDevice.GetScreenScale(sx, sy);
    TexturedVertex quad[4];
    sprite_build_quad(sprite, sx, sy, quad);
    bool ok = true;
    try {
        CComResult hr;
        // Filters and culling are not set on this path, so the quad is drawn with whatever the
        // device has at the time.
        hr.Assign(device->SetFvf(plat::kGlFvfXyzRhwDiffuseTex1));
        BeginTexture(device, sprite.source.texture, sprite.source.alphaOnly, hr);
        // A fan over the four corners gives the triangles 0-1-2 and 0-2-3, so no indices are
        // needed.
        hr.Assign(batch_draw_up(device, plat::GlPrimitive::TriangleFan, 2, quad, sizeof(TexturedVertex)));
    } catch (...) {
        ok = false;
    }
    // Runs after a failure too, so an alpha-only sprite does not leave its colour operation
    // behind.
    EndTexture(device, sprite.source.alphaOnly);
    return ok;
}

bool SpriteBatch::CreateBuffers() {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device == nullptr)
        return false;
    // Both buffers are built in locals and handed over at the end, so a failure on the way leaves
    // the current pair untouched.
    std::shared_ptr<plat::GlBuffer> vertices;
    std::shared_ptr<plat::GlBuffer> indices;
    if (plat::GlFailed(device->CreateVertexBuffer(
            kRingVertices * sizeof(TexturedVertex), plat::kGlUsageDynamic | plat::kGlUsageWriteOnly,
            plat::kGlFvfXyzRhwDiffuseTex1, plat::GlPool::Default, &vertices)) ||
        plat::GlFailed(device->CreateIndexBuffer(kQuadIndices * sizeof(uint16_t), plat::kGlUsageWriteOnly,
                                                 plat::GlIndexFormat::Index16, plat::GlPool::Default,
                                                 &indices)))
        return false;
    void* data = nullptr;
    if (plat::GlFailed(indices->Lock(0, 0, &data, 0)) || data == nullptr)
        return false;
    auto* idx = static_cast<uint16_t*>(data);
    // Two triangles per quad that share the diagonal from corner 0 to corner 2. Quad 1 gets 4, 5,
    // 6, 6, 7, 4. The highest index, 4 * kGroupSize - 1, must fit in 16 bits, which limits
    // kGroupSize to 16384.
    static constexpr uint16_t kPattern[6] = {0, 1, 2, 2, 3, 0};
    for (int q = 0; q < kGroupSize; ++q)
        for (int i = 0; i < 6; ++i)
            idx[q * 6 + i] = static_cast<uint16_t>(q * 4 + kPattern[i]);
    indices->Unlock();
    gSpriteVertexBuffer = std::move(vertices);
    gSpriteIndexBuffer = std::move(indices);
    return true;
}

void SpriteBatch::ReleaseBuffers() {
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice()) {
        // The device lets go of the texture and both buffers before the references here are
        // dropped.
        device->SetTexture(0, nullptr);
        device->SetStreamSource(nullptr, 0, 0);
        device->SetIndices(nullptr);
    }
    gSpriteVerticesLocked = false;
    gSpriteVertexBuffer.reset();
    gSpriteIndexBuffer.reset();
}

void* SpriteBatch::LockSpriteVertices(int n) {
    // Refuses a run larger than the whole ring, which could not be placed at any position.
    if (!gSpriteVertexBuffer || n <= 0 || n > kRingVertices)
        return nullptr;
    BatchRingLock at = batch_ring_lock(gSpriteVertexCursor, n, kRingVertices, true);
    // The start chosen for this run becomes the cursor, from which DrawRuns takes its base vertex.
    // The caller moves the cursor past the run after writing.
    gSpriteVertexCursor = at.start;
    void* data = nullptr;
    if (plat::GlFailed(gSpriteVertexBuffer->Lock(static_cast<uint32_t>(at.start) * sizeof(TexturedVertex),
                                                 static_cast<uint32_t>(n) * sizeof(TexturedVertex), &data,
                                                 at.flags)))
        return nullptr;
    // Set only once the lock has succeeded, so a failed one is not followed by an unlock.
    gSpriteVerticesLocked = true;
    return data;
}

void SpriteBatch::UnlockSpriteVertices() {
    // Without a lock in force this does nothing, so a second call does no harm.
    if (gSpriteVertexBuffer && gSpriteVerticesLocked)
        gSpriteVertexBuffer->Unlock();
    gSpriteVerticesLocked = false;
}
