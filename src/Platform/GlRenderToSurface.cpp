/*
 * Keeps one framebuffer, with an optional depth buffer, and attaches the caller's texture to it
 * for the length of a scene. BeginScene saves the device's target and viewport before switching,
 * and EndScene puts them back. A non-empty `target_` marks an open scene. OnLostDevice frees the
 * GL objects and OnResetDevice builds them again from the settings stored by Create.
 */
#include "Platform/GlRenderToSurface.h"

#include "Platform/GlContext.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"

#include <epoxy/gl.h>

namespace plat {

GlResult GlRenderToSurface::Create(GlDevice* device, uint32_t width, uint32_t height, GlFormat format,
                                   bool depth, GlFormat depthFormat,
                                   std::unique_ptr<GlRenderToSurface>* out) {
    if (device == nullptr || out == nullptr || width == 0 || height == 0 || width > 16384 || height > 16384)
        return kGlInvalidCall;
    out->reset();
    // The format is only checked here and not stored, since the colour storage comes from the
    // texture given to BeginScene.
    if (!device->CheckDeviceFormat(kGlUsageRenderTarget, GlResourceType::Texture, format))
        return kGlInvalidCall;
    std::unique_ptr<GlRenderToSurface> rts(new GlRenderToSurface());
    rts->device_ = device;
    rts->width_ = width;
    rts->height_ = height;
    rts->depth_ = depth;
    rts->depthFormat_ = depthFormat;
    // Creation shares the reset path, which reads the device, sizes and depth settings, so these
    // must be set first.
    rts->OnResetDevice();
    if (rts->framebuffer_ == 0)
        return kGlOutOfVideoMemory;
    *out = std::move(rts);
    return kGlOk;
}

// The device must still exist here unless OnLostDevice has already run, because the cleanup goes
// through `device_`.
GlRenderToSurface::~GlRenderToSurface() {
    OnLostDevice();
}

void GlRenderToSurface::OnLostDevice() {
    // An open scene is ended first, so the device is back on its previous target before this
    // framebuffer is deleted.
    if (target_)
        EndScene();
    if (framebuffer_ != 0) {
        device_->GetContext()->MakeCurrent();
        glDeleteFramebuffers(1, &framebuffer_);
        // Without a depth buffer the name is 0, which GL ignores when deleting.
        glDeleteRenderbuffers(1, &depthBuffer_);
        framebuffer_ = 0;
        depthBuffer_ = 0;
    }
}

void GlRenderToSurface::OnResetDevice() {
    // A repeated call does nothing, so the existing objects don't leak.
    if (framebuffer_ != 0)
        return;
    device_->GetContext()->MakeCurrent();
    glGenFramebuffers(1, &framebuffer_);
    if (depth_) {
        // Formats other than D24X8 and D32 get 16 bits.
        GLenum fmt = GL_DEPTH_COMPONENT16;
        if (depthFormat_ == GlFormat::D24X8)
            fmt = GL_DEPTH_COMPONENT24;
        else if (depthFormat_ == GlFormat::D32)
            fmt = GL_DEPTH_COMPONENT32F;
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, fmt, static_cast<GLsizei>(width_),
                              static_cast<GLsizei>(height_));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
}

GlResult GlRenderToSurface::BeginScene(const std::shared_ptr<GlTexture>& target, const GlViewport& viewport) {
    if (framebuffer_ == 0 || target_ || !target || !target->IsRenderTarget())
        return kGlInvalidCall;
    // The viewport is measured against level 0 of the texture, which may be smaller than this
    // surface.
    GlSurfaceDesc desc;
    target->GetLevelDesc(0, &desc);
    // The depth buffer must cover the colour attachment.
    if (desc.width > width_ || desc.height > height_ || viewport.width == 0 || viewport.height == 0 ||
        viewport.x + viewport.width > desc.width || viewport.y + viewport.height > desc.height)
        return kGlInvalidCall;
    device_->GetContext()->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->GlName(), 0);
    // A surface made without depth passes 0 here, which leaves the depth attachment empty.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, device_->CurrentTarget());
        return kGlFail;
    }
    GlResult r = device_->BeginScene();
    if (GlFailed(r)) {
        glBindFramebuffer(GL_FRAMEBUFFER, device_->CurrentTarget());
        return r;
    }
    // Must be read before BindTarget and SetViewport below replace these values.
    savedFramebuffer_ = device_->CurrentTarget();
    savedWidth_ = device_->TargetWidth();
    savedHeight_ = device_->TargetHeight();
    savedViewport_ = device_->GetViewport();
    device_->BindTarget(framebuffer_, desc.width, desc.height);
    device_->SetViewport(viewport);
    // Set last, so a failed start leaves no scene open. The shared pointer also keeps the texture
    // alive until EndScene.
    target_ = target;
    return kGlOk;
}

GlResult GlRenderToSurface::EndScene() {
    if (!target_)
        return kGlInvalidCall;
    // The result is kept for the return value; the restoring below runs even if this fails.
    GlResult r = device_->EndScene();
    device_->BindTarget(savedFramebuffer_, savedWidth_, savedHeight_);
    device_->SetViewport(savedViewport_);
    // The texture is detached because GL keeps a deleted texture's storage while a framebuffer
    // still refers to it. That needs this framebuffer bound briefly, then the device's target
    // again.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, device_->CurrentTarget());
    target_.reset();
    return r;
}

} // namespace plat
