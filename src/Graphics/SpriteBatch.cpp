#include "Graphics/SpriteBatch.h"

#include "Data/CComResult.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"

namespace {

bool gSpriteVerticesLocked = false;

// Stage 0 takes the colour from the vertices for alpha-only textures.
void BeginTexture(plat::GlDevice* device, const SpriteSource& source, CComResult& hr) {
    hr.Assign(device->SetTexture(0, source.texture));
    if (source.alphaOnly) {
        hr.Assign(device->SetTextureStageState(0, plat::GlStageState::ColorOp, plat::kGlTopSelectArg2));
        hr.Assign(device->SetTextureStageState(0, plat::GlStageState::ColorArg2, plat::kGlTaCurrent));
    }
}

void EndTexture(plat::GlDevice* device, const SpriteSource& source) {
    if (source.alphaOnly)
        device->SetTextureStageState(0, plat::GlStageState::ColorOp, plat::kGlTopModulate);
}

// Draws runs of sprites that share the texture of their first sprite.
template <class Runs> int32_t DrawRuns(const Runs& runs) {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device == nullptr)
        return plat::kGlFail;
    float sx = 1.0f;
    float sy = 1.0f;
    gGraphicsDevice.GetScreenScale(sx, sy);
    int32_t result = plat::kGlOk;
    const SpriteSource* current = nullptr;
    try {
        CComResult hr;
        hr.Assign(device->SetStreamSource(gSpriteVertexBuffer, 0, sizeof(TexturedVertex)));
        hr.Assign(device->SetIndices(gSpriteIndexBuffer));
        hr.Assign(device->SetFvf(plat::kGlFvfXyzRhwDiffuseTex1));
        hr.Assign(device->SetSamplerState(0, plat::GlSamplerState::MagFilter, plat::kGlFilterLinear));
        hr.Assign(device->SetSamplerState(0, plat::GlSamplerState::MinFilter, plat::kGlFilterLinear));
        hr.Assign(device->SetSamplerState(0, plat::GlSamplerState::MipFilter, plat::kGlFilterLinear));
        hr.Assign(device->SetRenderState(plat::GlRenderState::CullMode, plat::kGlCullNone));
        runs([&](const Sprite* sprites, int n) {
            auto* v = static_cast<TexturedVertex*>(SpriteBatch::LockSpriteVertices(4 * n));
            if (v == nullptr)
                throw CComResult().Set(plat::kGlFail);
            int base = gSpriteVertexCursor;
            for (int i = 0; i < n; ++i)
                sprite_build_quad(sprites[i], sx, sy, v + 4 * i);
            SpriteBatch::UnlockSpriteVertices();
            gSpriteVertexCursor += 4 * n;
            current = &sprites[0].source;
            BeginTexture(device, *current, hr);
            hr.Assign(device->DrawIndexedPrimitive(plat::GlPrimitive::TriangleList, base, 0,
                                                   static_cast<uint32_t>(4 * n), 0,
                                                   static_cast<uint32_t>(2 * n)));
            EndTexture(device, *current);
            current = nullptr;
        });
    } catch (...) {
        if (gSpriteVerticesLocked)
            SpriteBatch::UnlockSpriteVertices();
        if (current != nullptr)
            EndTexture(device, *current);
        result = plat::kGlFail;
    }
    device->SetRenderState(plat::GlRenderState::CullMode, plat::kGlCullCcw);
    return result;
}

} // namespace

Sprite SpriteBatch::MakeSprite(const TextureRegion& region, float x, float y, float scaleX, float scaleY,
                               float angle, float alpha, const Color& tint, float z) {
    Sprite s;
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

bool SpriteBatch::AddSprite(const TextureRegion& region, float x, float y, float scaleX, float scaleY,
                            float angle, float alpha, const Color& tint, uint32_t reserved, float z) {
    (void)reserved;
    return plat::GlSucceeded(
        AddSpriteRecord(MakeSprite(region, x, y, scaleX, scaleY, angle, alpha, tint, z)));
}

bool SpriteBatch::AddSpriteRect(TextureSlot slot, float left, float top, float right, float bottom, float x,
                                float y, float scaleX, float scaleY, float angle, float pivotX, float pivotY,
                                float alpha, const Color& tint, uint32_t reserved, float z) {
    TextureRegion r(slot, left, top, right - 1.0f - left, bottom - 1.0f - top, pivotX, pivotY);
    return AddSprite(r, x, y, scaleX, scaleY, angle, alpha, tint, reserved, z);
}

int32_t SpriteBatch::AddSpriteRecord(const Sprite& sprite) {
    if (groupCount_ > 0) {
        std::vector<Sprite>& last = groups_[static_cast<size_t>(groupCount_ - 1)];
        if (static_cast<int>(last.size()) < kGroupSize &&
            last.back().source.texture == sprite.source.texture) {
            last.push_back(sprite);
            return plat::kGlOk;
        }
    }
    if (static_cast<size_t>(groupCount_) == groups_.size())
        groups_.emplace_back();
    std::vector<Sprite>& group = groups_[static_cast<size_t>(groupCount_)];
    ++groupCount_;
    group.push_back(sprite);
    return plat::kGlOk;
}

bool SpriteBatch::Draw() {
    return DrawGroups() == plat::kGlOk;
}

int32_t SpriteBatch::DrawGroups() {
    if (groupCount_ == 0)
        return plat::kGlOk;
    return DrawRuns([this](auto&& draw) {
        for (int g = 0; g < groupCount_; ++g) {
            const std::vector<Sprite>& group = groups_[static_cast<size_t>(g)];
            draw(group.data(), static_cast<int>(group.size()));
        }
    });
}

bool SpriteBatch::Clear() {
    for (int g = 0; g < groupCount_; ++g)
        groups_[static_cast<size_t>(g)].clear();
    groupCount_ = 0;
    return true;
}

int32_t SpriteBatch::DrawSprites(const std::vector<Sprite>& sprites) {
    if (sprites.empty())
        return plat::kGlOk;
    return DrawRuns([&sprites](auto&& draw) {
        for (size_t i = 0; i < sprites.size(); i += kGroupSize) {
            size_t n = std::min(sprites.size() - i, static_cast<size_t>(kGroupSize));
            draw(sprites.data() + i, static_cast<int>(n));
        }
    });
}

bool SpriteBatch::DrawSpriteNow(const TextureRegion& region, float x, float y, float scaleX, float scaleY,
                                float angle, float alpha, const Color& tint, float z) {
    return DrawSpriteRecordNow(MakeSprite(region, x, y, scaleX, scaleY, angle, alpha, tint, z));
}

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
        hr.Assign(device->SetFvf(plat::kGlFvfXyzRhwDiffuseTex1));
        BeginTexture(device, sprite.source, hr);
        hr.Assign(batch_draw_up(device, plat::GlPrimitive::TriangleFan, 2, quad, sizeof(TexturedVertex)));
    } catch (...) {
        ok = false;
    }
    EndTexture(device, sprite.source);
    return ok;
}

bool SpriteBatch::CreateBuffers() {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device == nullptr)
        return false;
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
        device->SetTexture(0, nullptr);
        device->SetStreamSource(nullptr, 0, 0);
        device->SetIndices(nullptr);
    }
    gSpriteVerticesLocked = false;
    gSpriteVertexBuffer.reset();
    gSpriteIndexBuffer.reset();
}

void* SpriteBatch::LockSpriteVertices(int n) {
    if (!gSpriteVertexBuffer || n <= 0 || n > kRingVertices)
        return nullptr;
    BatchRingLock at = batch_ring_lock(gSpriteVertexCursor, n, kRingVertices, true);
    gSpriteVertexCursor = at.start;
    void* data = nullptr;
    if (plat::GlFailed(gSpriteVertexBuffer->Lock(static_cast<uint32_t>(at.start) * sizeof(TexturedVertex),
                                                 static_cast<uint32_t>(n) * sizeof(TexturedVertex), &data,
                                                 at.flags)))
        return nullptr;
    gSpriteVerticesLocked = true;
    return data;
}

void SpriteBatch::UnlockSpriteVertices() {
    if (gSpriteVertexBuffer && gSpriteVerticesLocked)
        gSpriteVertexBuffer->Unlock();
    gSpriteVerticesLocked = false;
}
