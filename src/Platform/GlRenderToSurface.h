#pragma once
// Drawing into level 0 of a render-target texture: one framebuffer with a
// power-of-two depth buffer of its own, the colour attachment switched to
// the texture at BeginScene. The previous target and viewport come back at
// EndScene.

#include "Platform/GlTypes.h"

#include <memory>

namespace plat {

class GlDevice;
class GlTexture;

class GlRenderToSurface {
public:
    static GlResult Create(GlDevice* device, uint32_t width, uint32_t height, GlFormat format, bool depth,
                           GlFormat depthFormat, std::unique_ptr<GlRenderToSurface>* out);
    ~GlRenderToSurface();
    GlRenderToSurface(const GlRenderToSurface&) = delete;
    GlRenderToSurface& operator=(const GlRenderToSurface&) = delete;

    GlResult BeginScene(const std::shared_ptr<GlTexture>& target, const GlViewport& viewport);
    GlResult EndScene();
    void OnLostDevice();
    void OnResetDevice();

    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }

private:
    GlRenderToSurface() = default;
    GlDevice* device_ = nullptr;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    bool depth_ = false;
    GlFormat depthFormat_ = GlFormat::D16;
    unsigned framebuffer_ = 0;
    unsigned depthBuffer_ = 0;
    std::shared_ptr<GlTexture> target_;
    unsigned savedFramebuffer_ = 0;
    uint32_t savedWidth_ = 0;
    uint32_t savedHeight_ = 0;
    GlViewport savedViewport_;
};

} // namespace plat
