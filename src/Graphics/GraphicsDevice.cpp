/*
 * Owns the OpenGL-backed device and what depends on it: numbered texture slots, a cache of
 * textures by lower-case name, effects, shared buffers and batches per layer. Init sets the
 * logical size, CreateDevice builds the device, and a frame then runs from BeginScene through
 * EndScene to Present. Textures go through LoadTextureEx into a slot, which shares them with the
 * cache by reference. Reset gives up what must not outlive the device's old state and rebuilds it
 * afterwards, putting render targets back under their old slot numbers. Shutdown takes everything
 * down, the device last.
 */
#include "Graphics/GraphicsDevice.h"

#include "Data/CComResult.h"
#include "Data/MemoryBlob.h"
#include "Data/PackMemoryBlob.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/BillboardGroup.h"
#include "Graphics/Effect.h"
#include "Graphics/LineBatch.h"
#include "Platform/Log.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/ResourceGroup.h"
#include "Graphics/ResultName.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TextureDecodeQueue.h"
#include "Graphics/TextureFileOpener.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlBuffer.h"
#include "Platform/GlContext.h"
#include "Platform/GlDevice.h"
#include "Platform/GlDisplayModes.h"
#include "Platform/GlRenderToSurface.h"
#include "Platform/GlStateBlock.h"
#include "Platform/GlTexture.h"
#include "Platform/Image.h"
#include "Platform/Path.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <thread>

using plat::GlFormat;
using plat::GlRenderState;
using plat::GlSamplerState;
using plat::GlStageState;

namespace {

// Slot numbers above this are refused rather than grown into.
constexpr int kMaxTextureSlot = 1 << 16;

// Releases the blob on every way out of a scope. Setting the pointer to null hands the reference
// on; copying a holder would release it twice, so it is used as a local only.
struct BlobHolder {
    MemoryBlob* blob;
    ~BlobHolder() {
        if (blob != nullptr)
            blob->Release();
    }
};

// Copies 16 floats in memory order without transposing, which relies on both types storing their
// elements contiguously and in the same order.
plat::GlMatrix ToGl(const plat::Matrix& m) {
    plat::GlMatrix g;
    std::memcpy(g.data(), &m.m[0][0], sizeof(float) * 16);
    return g;
}

bool IsDxt(GlFormat f) {
    return plat::GlIsDxt(f);
}

} // namespace

GraphicsDevice::GraphicsDevice() = default;

// Effects go first, because their resource groups give texture slots back and need the slot table
// still alive. The device goes last, after the objects made on it.
GraphicsDevice::~GraphicsDevice() {
    effectCache_.clear();
    for (DeviceListener* l : listeners_)
        l->Release();
    listeners_.clear();
    renderTarget_ = TextureRef();
    stateBlock_.Reset();
    textureCache_.clear();
    slots_.clear();
    renderToSurface_.reset();
    device_.reset();
}

bool GraphicsDevice::Init(int width, int height) {
    // The video subsystem is started only once. A later call just changes the logical size and
    // puts the three matrices back to their defaults.
    if (!initialised_ && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log_fatal("%s", Txt(txt::LogDeviceCreateFailed));
        return false;
    }
    initialised_ = true;
    logicalWidth_ = width;
    logicalHeight_ = height;
    world_ = plat::Matrix();
    view_ = plat::Matrix();
    projection_ = plat::Matrix();
    return true;
}

// The refresh rate is not considered, and colour depths other than 16 and 32 are refused outright.
bool GraphicsDevice::IsDisplayModeAvailable(int width, int height, int refresh, int depth) {
    (void)refresh;
    if (depth != 16 && depth != 32)
        return false;
    return plat::gl_display_mode_available(plat::gl_display_modes(), width, height, depth);
}

// Rounds up to a power of two, with 2 as the smallest result. For 640, n starts at 319 and takes
// nine halvings to reach 0, so k is 10 and the result 1024; for 512, n starts at 255 and the
// result is 512 itself.
int GraphicsDevice::RenderTargetSize(int size) {
    int n = (size - 1) / 2;
    int k = 1;
    while (n > 0) {
        n /= 2;
        ++k;
    }
    return 1 << k;
}

void GraphicsDevice::FillPresentParameters(const DisplaySettings& s, plat::GlPresentParams& p,
                                           bool fullScreen) const {
    p.backBufferWidth = static_cast<uint32_t>(s.width);
    p.backBufferHeight = static_cast<uint32_t>(s.height);
    p.windowed = !fullScreen;
    // A window takes the desktop's format, which is 32-bit here.
    p.backBufferFormat = fullScreen && s.color16 != 0 ? GlFormat::R5G6B5 : GlFormat::X8R8G8B8;
    p.depthFormat = GlFormat::D16;
    if (s.highQualityGraphics != 0) {
        // The deepest format comes first and the first supported one wins. If none is reported,
        // the D16 set above stays.
        for (GlFormat f : {GlFormat::D32, GlFormat::D24X8, GlFormat::D16})
            if (plat::GlDevice::IsDepthFormatSupported(f)) {
                p.depthFormat = f;
                break;
            }
    }
    // Refresh rate and vertical sync apply to full screen only; a window gets 0 and no waiting.
    p.refreshRate = fullScreen ? static_cast<uint32_t>(s.refreshRate) : 0;
    p.waitVsync = fullScreen && s.noVsync == 0;
}

// May be called again to replace the device. ready_ is cleared first and set only at the very end,
// so after any failure Present refuses to work, even where a device exists.
bool GraphicsDevice::CreateDevice(const DisplaySettings& settings) {
    ready_ = false;
    highQualityGraphics_ = settings.highQualityGraphics != 0;
    optimizedGraphics_ = settings.optimizedGraphics != 0;
    softwareVertexShader_ = settings.softwareVertexShader != 0;
    // Only the value 1 selects full screen; anything else means a window.
    windowed_ = settings.fullScreen != 1;
    // Every GL 3.3 device runs vertex programs itself.
    softwareVertexProcessing_ = softwareVertexShader_;
    if (settings.width <= 0 || settings.height <= 0) {
        log_alert(Txt(txt::LogCreateDeviceFailed), ResultName(plat::kGlInvalidArg));
        return false;
    }
    // Both sets are filled whatever the mode, because Reset can switch between window and full
    // screen later without seeing the settings again.
    FillPresentParameters(settings, fullScreenParams_, true);
    FillPresentParameters(settings, windowedParams_, false);

    // Effects and textures belong to the device they were made on.
    ClearEffectCache();
    renderToSurface_.reset();
    stateBlock_.Reset();
    device_.reset();
    // An installed factory takes the place of the normal creation and gets the same arguments.
    plat::GlResult r =
        deviceFactory_
            ? deviceFactory_(settings.window, windowed_ ? windowedParams_ : fullScreenParams_, &device_)
            : plat::GlDevice::Create(settings.window, windowed_ ? windowedParams_ : fullScreenParams_,
                                     &device_);
    if (plat::GlFailed(r) || !device_) {
        device_.reset();
        // Success without a device is treated as a failure too, and is then reported as the
        // general error.
        log_alert(Txt(txt::LogCreateDeviceFailed), ResultName(plat::GlFailed(r) ? r : plat::kGlFail));
        return false;
    }
    // Has to come before textures are loaded, as the loaders take their formats from this table.
    ChooseTextureFormats();
    // A software rasteriser decodes a compressed block for every texel it samples (a third of a
    // stage-1 frame there); plain texels cost it far less, and the memory saved is its own.
    useCompressedFormats_ = !device_->GetContext() || !device_->GetContext()->IsSoftware();
    // Captured before the defaults are applied, so the block holds the state the new device
    // started with. Reset keeps the same order.
    stateBlock_ = CaptureStateBlock();
    RegisterEffect(Txt(txt::EffectStandardName), Txt(txt::EffectStandardFile));
    RegisterEffect(Txt(txt::EffectBillboardName), Txt(txt::EffectBillboardFile));
    ApplyDefaultRenderStates();
    // The shared sprite buffers belong to the global device the batches draw with.
    if (this == &gGraphicsDevice)
        SpriteBatch::CreateBuffers();
    CreateBillboardBuffers();
    // Replaces any opener set earlier, so a custom one has to be installed after this call.
    fileOpener_ = std::make_unique<TextureFileOpener>();

    plat::GlSurfaceDesc bb = device_->GetBackBufferDesc();
    const plat::GlPresentParams& chosen = windowed_ ? windowedParams_ : fullScreenParams_;
    // The surface takes the back buffer's colour format and the depth format of the mode in use.
    // Its sides are powers of two: 800 x 600 settings give 1024 x 1024.
    r = plat::GlRenderToSurface::Create(device_.get(),
                                        static_cast<uint32_t>(RenderTargetSize(settings.width)),
                                        static_cast<uint32_t>(RenderTargetSize(settings.height)), bb.format,
                                        true, chosen.depthFormat, &renderToSurface_);
    if (plat::GlFailed(r)) {
        log_alert(Txt(txt::LogRenderToSurfaceFailed), ResultName(r));
        return false;
    }
    ready_ = true;
    return true;
}

// Fills the table read by GetTextureFormat: entries 0 to 3 are the plain formats and 4 to 7 their
// compressed counterparts, in the same order of kinds.
void GraphicsDevice::ChooseTextureFormats() {
    // Returns the first format in the list that the device accepts as a texture, so the order of
    // each list is the order of preference.
    auto pick = [&](std::initializer_list<GlFormat> list, GlFormat fallback) {
        for (GlFormat f : list)
            if (device_->CheckDeviceFormat(0, plat::GlResourceType::Texture, f))
                return f;
        return fallback;
    };
    GlFormat sharp = pick({GlFormat::A8R8G8B8, GlFormat::A1R5G5B5}, GlFormat::Unknown);
    GlFormat smooth = pick({GlFormat::A8R8G8B8, GlFormat::A4R4G4B4}, GlFormat::Unknown);
    GlFormat opaque =
        pick({GlFormat::X8R8G8B8, GlFormat::R8G8B8, GlFormat::R5G6B5, GlFormat::X1R5G5B5, GlFormat::X4R4G4B4},
             GlFormat::Unknown);
    GlFormat alpha =
        pick({GlFormat::A8, GlFormat::A8R3G3B2, GlFormat::A8R8G8B8, GlFormat::Dxt3, GlFormat::A4R4G4B4},
             GlFormat::Unknown);
    formats_[0] = sharp;
    formats_[1] = smooth;
    formats_[2] = opaque;
    formats_[3] = alpha;
    // Where no compressed format is supported, the plain choice for the same kind is used, so
    // asking for compression still yields that kind's format.
    formats_[4] = pick({GlFormat::Dxt3, GlFormat::Dxt1}, sharp);
    formats_[5] = pick({GlFormat::Dxt5}, smooth);
    formats_[6] = pick({GlFormat::Dxt1}, opaque);
    formats_[7] = pick({GlFormat::A8, GlFormat::Dxt5}, alpha);
}

GlFormat GraphicsDevice::GetTextureFormat(TextureFormatKind kind, bool compressed) const {
    return formats_[static_cast<int>(kind) + (compressed ? 4 : 0)];
}

void GraphicsDevice::AddDeviceListener(DeviceListener* listener) {
    if (listener == nullptr)
        return;
    // The reference is taken before the removal: if this very listener is already listed, removing
    // it drops the list's reference, which could be the last. Removing its type first also means a
    // new listener replaces an older one of the same type.
    listener->AddRef();
    RemoveDeviceListener(listener);
    listeners_.push_back(listener);
}

void GraphicsDevice::RemoveDeviceListener(DeviceListener* listener) {
    if (listener == nullptr)
        return;
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        listener->AddRef();
        if ((*it)->IsSameType(listener)) {
            // Kept aside so that the list's reference is dropped only after the entry has been
            // erased; the iterator already points at the next entry by then.
            DeviceListener* gone = *it;
            it = listeners_.erase(it);
            gone->Release();
        } else {
            ++it;
        }
    }
}

bool GraphicsDevice::Shutdown() {
    // Decodes still running are of no use any more.
    pending_.clear();
    decodeQueue_.reset();
    DestroySceneRegistries();
    if (device_) {
        // The listeners are told from a copy, and the list is emptied before their references are
        // dropped, so a listener that goes away finds itself no longer registered.
        std::vector<DeviceListener*> list(listeners_.begin(), listeners_.end());
        for (DeviceListener* l : list)
            l->OnDeviceLost();
        listeners_.clear();
        for (DeviceListener* l : list)
            l->Release();
        ClearEffectCache();
        effectRegistry_.clear();
        // The sprite buffers are shared by all batches and belong to the global device; another
        // device shutting down must leave them alone.
        if (this == &gGraphicsDevice)
            SpriteBatch::ReleaseBuffers();
        ReleaseBillboardBuffers();
        for (auto& [layer, batch] : polygonBatches_)
            batch->OnDeviceLost();
    }
    ClearEffectCache();
    stateBlock_.Reset();
    // The null image's slot is given back while the table still exists, and the number is reset so
    // that a later GetNullImage loads it again.
    if (nullImageSlot_ >= 0)
        ReleaseTexture(nullImageSlot_);
    nullImageSlot_ = -1;
    slots_.clear();
    textureCache_.clear();
    lineBatches_.clear();
    triangleBatches_.clear();
    spriteBatches_.clear();
    polygonBatches_.clear();
    imageTable_.clear();
    lostRenderTargets_.clear();
    renderTarget_ = TextureRef();
    fileOpener_.reset();
    renderToSurface_.reset();
    // Goes after the textures, batches, opener and render surface, which were made for this
    // device.
    device_.reset();
    ready_ = false;
    return true;
}

bool GraphicsDevice::BeginScene() {
    if (!device_)
        return false;
    plat::GlResult level = device_->TestCooperativeLevel();
    // A device that can be restored is reset here, at the start of a frame and in the same window
    // mode. One that is still lost makes the call return false, and the caller has to leave out
    // the frame.
    if (level == plat::kGlDeviceNotReset)
        Reset(false);
    else if (level == plat::kGlDeviceLost)
        return false;
    plat::GlResult r = device_->BeginScene();
    if (r != plat::kGlOk) {
        log_fatal(Txt(txt::LogBeginSceneFailed), ResultName(r));
        return false;
    }
    // An empty target tells EndScene that the device's own scene is the one to close.
    renderTarget_ = TextureRef();
    return true;
}

bool GraphicsDevice::BeginRenderToTexture(const TextureRef& target) {
    if (target.IsEmpty()) {
        log_fatal("%s", Txt(txt::LogRenderTextureNull));
        return false;
    }
    plat::GlResult r = plat::kGlInvalidCall;
    if (renderToSurface_) {
        // The area drawn to is the size of the back buffer, not the whole texture, whose sides are
        // rounded up to powers of two. Both parameter sets carry the same size, so the window's
        // serves in either mode.
        plat::GlViewport vp{0,    0,   windowedParams_.backBufferWidth, windowedParams_.backBufferHeight,
                            0.0f, 1.0f};
        r = renderToSurface_->BeginScene(target.texture, vp);
    }
    if (plat::GlFailed(r)) {
        log_fatal(Txt(txt::LogRenderTextureBeginFailed), ResultName(r));
        return false;
    }
    // Remembered only after a successful start, so that EndScene does not close a texture pass
    // that never began.
    renderTarget_ = target;
    return true;
}

bool GraphicsDevice::EndScene() {
    // Closes whichever scene was started last: a texture pass if a target is set, otherwise the
    // device's. The target is then cleared, so the next call goes to the device.
    if (!renderTarget_.IsEmpty() && renderToSurface_)
        renderToSurface_->EndScene();
    else if (device_)
        device_->EndScene();
    renderTarget_ = TextureRef();
    return true;
}

bool GraphicsDevice::Present() {
    if (!ready_ || !device_)
        return false;
    plat::GlResult r = device_->Present();
    if (plat::GlFailed(r)) {
        log_fatal(Txt(txt::LogPresentFailed), ResultName(r));
        return false;
    }
    return true;
}

bool GraphicsDevice::Clear() {
    // Clears colour to 0 and depth to the far value 1.0. Without a device nothing happens and the
    // call still returns true.
    if (device_)
        device_->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0, 1.0f, 0);
    return true;
}

bool GraphicsDevice::ClearDepth() {
    if (device_)
        device_->Clear(plat::kGlClearZBuffer, 0, 1.0f, 0);
    return true;
}

// Works in two halves around the device's own reset: first everything dependent lets go, then it
// is rebuilt. A failure in the middle returns before the second half, leaving the dependents
// released until a later reset succeeds.
bool GraphicsDevice::Reset(bool toggleWindowed) {
    if (!device_)
        return false;
    // The same copy serves both halves, so a listener that hears of the loss also hears of the
    // recovery even if the list changes in between.
    std::vector<DeviceListener*> list(listeners_.begin(), listeners_.end());
    for (DeviceListener* l : list)
        l->OnDeviceLost();
    for (auto& [name, cached] : effectCache_)
        cached.effect->OnLostDevice();
    NotifyNodes(true);
    if (this == &gGraphicsDevice)
        SpriteBatch::ReleaseBuffers();
    for (auto& [layer, batch] : polygonBatches_)
        batch->OnDeviceLost();
    ReleaseBillboardBuffers();
    // Render targets are remembered until a reset succeeds, so a failed
    // attempt does not lose them for good.
    for (size_t i = 0; i < slots_.size(); ++i) {
        const TextureRef& t = slots_[i];
        if (!t.IsEmpty() && t.texture->IsRenderTarget()) {
            ReleaseTexture(static_cast<TextureSlot>(i));
            lostRenderTargets_.push_back(static_cast<TextureSlot>(i));
        }
    }
    renderTarget_ = TextureRef();
    if (renderToSurface_)
        renderToSurface_->OnLostDevice();
    stateBlock_.Reset();
    // Flipped before the reset, because the flag chooses the parameter set passed to it.
    if (toggleWindowed)
        windowed_ = !windowed_;
    plat::GlResult r = device_->Reset(windowed_ ? windowedParams_ : fullScreenParams_);
    if (plat::GlFailed(r)) {
        log_fatal("%s", Txt(txt::LogResetFailed));
        return false;
    }
    std::vector<TextureSlot> targets;
    // The swap empties the member before the targets are made again. Each goes back to its old
    // slot number, so numbers held by other code stay good, but the pictures have to be drawn
    // anew.
    targets.swap(lostRenderTargets_);
    for (TextureSlot s : targets)
        CreateRenderTexture(s);
    if (renderToSurface_)
        renderToSurface_->OnResetDevice();
    for (DeviceListener* l : list)
        l->OnDeviceReset();
    for (auto& [name, cached] : effectCache_)
        cached.effect->OnResetDevice();
    NotifyNodes(false);
    CreateBillboardBuffers();
    if (this == &gGraphicsDevice)
        SpriteBatch::CreateBuffers();
    for (auto& [layer, batch] : polygonBatches_)
        batch->OnDeviceReset();
    stateBlock_ = CaptureStateBlock();
    ApplyDefaultRenderStates();
    return true;
}

void GraphicsDevice::GetLogicalSize(float& width, float& height) const {
    width = static_cast<float>(logicalWidth_);
    height = static_cast<float>(logicalHeight_);
}

// Gives screen pixels per logical unit: a logical width of 640 on a back buffer 1280 wide gives 2.
// Init must have set a logical size that is not zero, as it is the divisor.
void GraphicsDevice::GetScreenScale(float& x, float& y) const {
    x = static_cast<float>(GetBackBufferWidth()) / static_cast<float>(logicalWidth_);
    y = static_cast<float>(GetBackBufferHeight()) / static_cast<float>(logicalHeight_);
}

void GraphicsDevice::SetWorldMatrix(const plat::Matrix& m) {
    // Stored even without a device, so the getters and the device agree once there is one to pass
    // it to.
    world_ = m;
    if (device_)
        device_->SetTransform(plat::GlTransform::World, ToGl(m));
}

void GraphicsDevice::SetViewMatrix(const plat::Matrix& m) {
    view_ = m;
    if (device_)
        device_->SetTransform(plat::GlTransform::View, ToGl(m));
}

void GraphicsDevice::SetProjectionMatrix(const plat::Matrix& m) {
    projection_ = m;
    if (device_)
        device_->SetTransform(plat::GlTransform::Projection, ToGl(m));
}

// The baseline for drawing, set again after each creation and each successful reset. Code that
// changes one of these states for its own use has to put it back, as FillScreen does with the
// depth test.
void GraphicsDevice::ApplyDefaultRenderStates() {
    if (!device_)
        return;
    plat::GlDevice& d = *device_;
    d.SetRenderState(GlRenderState::Lighting, 0);
    d.SetRenderState(GlRenderState::NormalizeNormals, 0);
    d.SetRenderState(GlRenderState::DiffuseMaterialSource, plat::kGlMcsColor1);
    d.SetRenderState(GlRenderState::AmbientMaterialSource, plat::kGlMcsColor1);
    d.SetRenderState(GlRenderState::SpecularEnable, 0);
    d.SetRenderState(GlRenderState::CullMode, plat::kGlCullCcw);
    d.SetRenderState(GlRenderState::ZEnable, 1);
    d.SetRenderState(GlRenderState::AlphaTestEnable, 1);
    d.SetRenderState(GlRenderState::AlphaBlendEnable, 1);
    d.SetRenderState(GlRenderState::AlphaFunc, plat::kGlCmpGreaterEqual);
    // Together with the greater-or-equal test this drops pixels whose alpha is below 8 of 255, so
    // nearly invisible pixels do not write depth.
    d.SetRenderState(GlRenderState::AlphaRef, 8);
    d.SetRenderState(GlRenderState::SrcBlend, plat::kGlBlendSrcAlpha);
    d.SetRenderState(GlRenderState::DestBlend, plat::kGlBlendInvSrcAlpha);
    for (uint32_t s = 0; s < 2; ++s) {
        d.SetSamplerState(s, GlSamplerState::MagFilter, plat::kGlFilterLinear);
        d.SetSamplerState(s, GlSamplerState::MinFilter, plat::kGlFilterLinear);
        d.SetSamplerState(s, GlSamplerState::MipFilter, plat::kGlFilterLinear);
    }
    d.SetTextureStageState(0, GlStageState::ColorOp, plat::kGlTopModulate);
    d.SetTextureStageState(0, GlStageState::ColorArg1, plat::kGlTaTexture);
    d.SetTextureStageState(0, GlStageState::ColorArg2, plat::kGlTaCurrent);
    d.SetTextureStageState(0, GlStageState::AlphaArg1, plat::kGlTaTexture);
    d.SetTextureStageState(0, GlStageState::AlphaArg2, plat::kGlTaCurrent);
    d.SetTextureStageState(0, GlStageState::AlphaOp, plat::kGlTopModulate);
}

bool GraphicsDevice::FillScreen(const Color& color) {
    if (!device_)
        return true;
    // The field order has to match the vertex format set below: position with rhw, then colour,
    // then one pair of texture coordinates.
    struct Vertex {
        float x, y, z, rhw;
        uint32_t argb;
        float u, v;
    };
    float w = static_cast<float>(GetBackBufferWidth());
    float h = static_cast<float>(GetBackBufferHeight());
    uint32_t c = color.ToArgb();
    const Vertex quad[4] = {
        {0, 0, 0, 1, c, 0, 0}, {w, 0, 0, 1, c, 1, 0}, {w, h, 0, 1, c, 1, 1}, {0, h, 0, 1, c, 0, 1}};
    device_->SetTexture(0, nullptr);
    // Depth testing is off during the fill, so the quad covers everything whatever the depth
    // buffer holds. The positions are already in screen pixels, so the matrices play no part.
    device_->SetRenderState(GlRenderState::ZEnable, 0);
    device_->SetFvf(plat::kGlFvfXyzRhwDiffuseTex1);
    device_->DrawPrimitiveUp(plat::GlPrimitive::TriangleFan, 2, quad, sizeof(Vertex));
    device_->SetRenderState(GlRenderState::ZEnable, 1);
    return true;
}

bool GraphicsDevice::FillScreenRgb(uint32_t rgb, float percent) {
    // Opacity in percent: 50 gives an alpha of 0.5. Values below 1 count as fully transparent and
    // values above 100 as opaque.
    float alpha = percent < 1.0f ? 0.0f : percent > 100.0f ? 1.0f : percent * 0.01f;
    Color c(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha);
    return FillScreen(c);
}

bool GraphicsDevice::CanBlendInvDestColorAsSource() const {
    return plat::GlDevice::CanBlendInvDestColorAsSource();
}

uint32_t GraphicsDevice::PixelShaderVersion() const {
    return plat::GlDevice::PixelShaderVersion();
}

bool GraphicsDevice::CopyTargetToTexture(const TextureRef& destination, int width, int height) {
    // The destination's size is passed in by the caller, while the source is always the area of
    // the back buffer.
    if (!device_ || destination.IsEmpty() || width <= 0 || height <= 0)
        return false;
    const plat::GlResult r = device_->CopyTargetTo(
        static_cast<uint32_t>(GetBackBufferWidth()), static_cast<uint32_t>(GetBackBufferHeight()),
        destination.texture, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
    return r == plat::kGlOk;
}

void GraphicsDevice::BeginStateBlock() {
    if (device_)
        device_->BeginStateBlock();
}

RefPtr<StateBlock> GraphicsDevice::EndStateBlock() {
    std::shared_ptr<plat::GlStateBlock> block;
    // Without a device, or if recording failed, the result is an empty reference that the caller
    // has to test. EndStateBlock returns the changes recorded since BeginStateBlock, whereas
    // CaptureStateBlock takes the current state directly.
    if (!device_ || plat::GlFailed(device_->EndStateBlock(&block)))
        return {};
    return RefPtr<StateBlock>::Adopt(new StateBlock(std::move(block)));
}

RefPtr<StateBlock> GraphicsDevice::CaptureStateBlock() {
    std::shared_ptr<plat::GlStateBlock> block;
    if (!device_ || plat::GlFailed(device_->CreateStateBlock(&block)))
        return {};
    return RefPtr<StateBlock>::Adopt(new StateBlock(std::move(block)));
}

std::shared_ptr<plat::GlBuffer> GraphicsDevice::CreateIndexBuffer(uint32_t length,
                                                                  plat::GlIndexFormat format) {
    CComResult hr;
    std::shared_ptr<plat::GlBuffer> buffer;
    hr.Assign(device_
                  ? device_->CreateIndexBuffer(
                        length, plat::kGlUsageWriteOnly, format,
                        softwareVertexProcessing_ ? plat::GlPool::SystemMem : plat::GlPool::Managed, &buffer)
                  : plat::kGlInvalidCall);
    return buffer;
}

std::shared_ptr<plat::GlBuffer> GraphicsDevice::CreateVertexBuffer(uint32_t length, uint32_t fvf) {
    CComResult hr;
    std::shared_ptr<plat::GlBuffer> buffer;
    hr.Assign(device_
                  ? device_->CreateVertexBuffer(
                        length, plat::kGlUsageWriteOnly, fvf,
                        softwareVertexProcessing_ ? plat::GlPool::Managed : plat::GlPool::SystemMem, &buffer)
                  : plat::kGlInvalidCall);
    return buffer;
}

bool GraphicsDevice::OnWindowMove(SDL_Window* window) {
    (void)window;
    return true;
}

bool GraphicsDevice::OnWindowSize(SDL_Window* window, int type, int width, int height) {
    (void)window;
    (void)width;
    (void)height;
    minimised_ = type == kSizeMinimized || type == kSizeMaximized;
    return true;
}

bool GraphicsDevice::OnActivateApp(bool active) {
    active_ = active;
    return true;
}

void GraphicsDevice::RegisterEffect(const std::string& name, const std::string& fileName) {
    // A second registration under the same name replaces the file, but an effect already in the
    // cache is still returned until the cache is cleared.
    effectRegistry_[name] = fileName;
}

void GraphicsDevice::ClearEffectCache() {
    // Groups free texture slots, so the cache goes before the slot table.
    std::map<std::string, CachedEffect> cache;
    // Emptying the member first means that code run while the effects are being destroyed finds an
    // empty cache, not one half torn down.
    cache.swap(effectCache_);
    cache.clear();
}

MemoryBlob* GraphicsDevice::OpenDataFile(const std::string& name) {
    // Effect files can still be read from the packs when no opener is installed, unlike named
    // textures, which then fail to load.
    if (fileOpener_)
        return fileOpener_->OpenData(name);
    return PackMemoryBlob::Create(name.c_str());
}

// Creates an effect on first use and returns the cached one afterwards. Failures are not
// remembered, so a missing or broken file is tried again on each call.
RefPtr<Effect> GraphicsDevice::GetEffect(const std::string& name) {
    auto cached = effectCache_.find(name);
    if (cached != effectCache_.end())
        return cached->second.effect;
    auto registered = effectRegistry_.find(name);
    if (registered == effectRegistry_.end() || !device_)
        return {};
    BlobHolder blob{OpenDataFile(registered->second)};
    if (blob.blob == nullptr)
        return {};
    std::string errors;
    RefPtr<Effect> effect =
        RefPtr<Effect>::Adopt(Effect::Create(device_.get(), blob.blob->Data(), blob.blob->Size(), &errors));
    if (!effect)
        return {};
    // The group holds the slots of the effect's textures and is stored beside it, so the textures
    // stay loaded as long as the cache entry exists.
    RefPtr<ResourceGroup> group = RefPtr<ResourceGroup>::Adopt(ResourceGroup::Create(this));
    BindEffectTextures(effect.Get(), group.Get());
    effectCache_[name] = CachedEffect{effect, group};
    return effect;
}

// Loads a texture for each texture parameter whose annotation names a file. Parameters without one
// are left for the code that uses the effect.
void GraphicsDevice::BindEffectTextures(Effect* effect, ResourceGroup* group) {
    for (int i = 0; i < effect->GetParameterCount(); ++i) {
        if (effect->GetParameterType(i) != EffectParamType::Texture)
            continue;
        const std::string& param = effect->GetParameterName(i);
        const char* file = effect->GetAnnotation(param, Txt(txt::EffectAnnotationFile));
        if (file == nullptr)
            continue;
        GlFormat f = GetTextureFormat(TextureFormatKind::SmoothAlpha, useCompressedFormats_);
        TextureSlot slot = LoadTextureEx(file, f, 0, plat::GlPool::Managed, -1, -1, 0);
        effect->SetTexture(param, GetTexture(slot).texture);
        group->Add(slot);
    }
}

void GraphicsDevice::SetTextureFileOpener(std::unique_ptr<TextureFileOpener> opener) {
    fileOpener_ = std::move(opener);
}

// Reuses the lowest empty slot before growing the table, so existing slot numbers do not move, but
// a released number can soon stand for another texture.
TextureSlot GraphicsDevice::StoreInSlot(TextureRef ref) {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].IsEmpty()) {
            slots_[i] = std::move(ref);
            return static_cast<TextureSlot>(i);
        }
    slots_.push_back(std::move(ref));
    return static_cast<TextureSlot>(slots_.size() - 1);
}

// Handles three cases: a cached name, an empty name that creates a blank texture of the given
// size, and a name read from a file. Each success takes a new slot, even for a texture that is
// already loaded, so each returned slot needs its own release. Any failure returns -1 and uses
// none.
TextureSlot GraphicsDevice::LoadTextureEx(const std::string& name, GlFormat format, uint32_t usage,
                                          plat::GlPool pool, int width, int height, uint32_t mipLevels) {
    if (!device_)
        return -1;
    std::string key = plat::PathLower(name);
    TextureRef ref;
    auto cached = textureCache_.find(key);
    // The cache is searched by name alone: a second load gets the texture as first made, whatever
    // format or size it asks for.
    if (cached != textureCache_.end()) {
        ref = cached->second;
    } else if (key.empty()) {
        // A blank texture has no file to take its size from, so both sides must be given.
        if (width <= 0 || height <= 0)
            return -1;
        std::shared_ptr<plat::GlTexture> tex;
        if (plat::GlFailed(device_->CreateTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                                  mipLevels, usage, format, pool, &tex)))
            return -1;
        ref = TextureRef(std::move(tex), std::string());
    } else {
        if (!fileOpener_)
            return -1;
        // Read as named: only the cache ignores case, and a file on disk may not.
        BlobHolder blob{fileOpener_->Open(name)};
        if (blob.blob == nullptr)
            return -1;
        plat::ImageInfo info;
        if (!plat::image_get_info(blob.blob->Data(), blob.blob->Size(), info))
            return -1;
        uint32_t levels = mipLevels;
        // Zero lets the file decide. A file with its own mipmaps keeps that number, and a marked
        // name is held to the levels in the file. The mark is searched in the lower-case key, so
        // it has to be lower case itself.
        if (levels == 0) {
            if (info.mipLevels > 1)
                levels = info.mipLevels;
            else if (key.find(Txt(txt::TextureNoMipmapMark)) != std::string::npos)
                levels = info.mipLevels;
        }
        auto fileFormat = static_cast<GlFormat>(static_cast<uint32_t>(info.format));
        bool alphaOnly = fileFormat == GlFormat::A8;
        // A compressed file keeps its own block format when a compressed one is wanted, which
        // avoids decoding and compressing it again.
        if (IsDxt(fileFormat) && IsDxt(format))
            format = fileFormat;
        // A file with alpha only does not use the requested colour format. It becomes A8 if that
        // is the device's plain alpha format; otherwise it takes the plain alpha format, unless a
        // compressed format was asked for, which stays.
        if (alphaOnly) {
            GlFormat plainAlpha = GetTextureFormat(TextureFormatKind::AlphaOnly, false);
            if (plainAlpha == GlFormat::A8)
                format = GlFormat::A8;
            else if (!IsDxt(format))
                format = plainAlpha;
        }
        // A format this device cannot hold falls back to 32-bit colour.
        if (!device_->CheckDeviceFormat(usage, plat::GlResourceType::Texture, format))
            format = alphaOnly ? GlFormat::A8 : GlFormat::A8R8G8B8;
        plat::ImageLoadRequest req;
        req.width = width > 0 ? static_cast<uint32_t>(width) : 0;
        req.height = height > 0 ? static_cast<uint32_t>(height) : 0;
        req.mipLevels = levels;
        req.format = static_cast<plat::ImageFormat>(static_cast<uint32_t>(format));
        req.filter = plat::ImageFilter::Triangle;
        req.mipFilter = plat::ImageFilter::Triangle;
        std::shared_ptr<plat::GlTexture> tex;
        if (decodeQueue_) {
            // Made now at the size the decode will have; filled when the batch ends.
            plat::ImageLoadShape shape;
            if (!plat::image_load_shape(info, req, shape) || shape.mipLevels == 0 ||
                plat::GlFailed(device_->CreateTexture(shape.width, shape.height, shape.mipLevels, usage,
                                                      format, pool, &tex)))
                return -1;
            pending_.push_back({decodeQueue_->Add(blob.blob, req), tex, format});
            // The queue owns the blob from here on, so the holder must not release it. The failure
            // return above comes before the hand-over and still leaves it to the holder.
            blob.blob = nullptr;
        } else {
            plat::Image img;
            if (!plat::image_load(blob.blob->Data(), blob.blob->Size(), req, img) || img.LevelCount() == 0)
                return -1;
            if (plat::GlFailed(device_->CreateTexture(img.Width(), img.Height(), img.LevelCount(), usage,
                                                      format, pool, &tex)) ||
                !UploadLevels(*tex, img, format))
                return -1;
        }
        tex->SetAlphaOnlyMark(alphaOnly);
        ref = TextureRef(std::move(tex), key);
    }
    // Slot and cache each keep a reference. Releasing the slot therefore does not unload a named
    // texture, while an unnamed one is not cached and goes with its last user.
    TextureSlot slot = StoreInSlot(ref);
    if (!key.empty() && cached == textureCache_.end())
        textureCache_[key] = ref;
    return slot;
}

bool GraphicsDevice::UploadLevels(plat::GlTexture& texture, const plat::Image& image, GlFormat format) {
    // Fills the levels that both sides have, and stops at the first failed upload. The row size
    // comes from the format, since compressed formats store rows of blocks, not of pixels.
    for (uint32_t l = 0; l < image.LevelCount() && l < texture.GetLevelCount(); ++l) {
        const plat::ImageLevel& level = image.levels[l];
        if (plat::GlFailed(texture.Upload(l, level.pixels.data(),
                                          static_cast<int>(plat::GlTexture::RowBytes(format, level.width)))))
            return false;
    }
    return true;
}

// Between this and EndTextureBatch, files are decoded by worker threads. Loads return usable slots
// at once, but the pictures are filled in only when the batch ends, so they must not be drawn
// before that. A batch already open is simply continued.
void GraphicsDevice::BeginTextureBatch() {
    if (decodeQueue_)
        return;
    // The thread calling keeps loading and uploads; the others decode.
    const unsigned cores = std::thread::hardware_concurrency();
    // One core is left to the calling thread, so 4 cores give 3 workers unless the cap is lower.
    // The lower bound of 2 ensures one worker, also when the core count is unknown and reported as
    // 0.
    decodeQueue_ = std::make_unique<TextureDecodeQueue>(std::clamp(cores, 2u, kMaxDecodeWorkers + 1) - 1);
}

void GraphicsDevice::EndTextureBatch() {
    if (!decodeQueue_)
        return;
    for (PendingTexture& waiting : pending_) {
        plat::Image img;
        // Take gets the picture that belongs to this ticket. The level count must equal that of
        // the texture made in advance, otherwise some levels would stay unfilled and the texture
        // is dropped instead.
        const bool ok = decodeQueue_->Take(waiting.ticket, img) &&
                        img.LevelCount() == waiting.texture->GetLevelCount() &&
                        UploadLevels(*waiting.texture, img, waiting.format);
        if (!ok)
            ForgetTexture(waiting.texture);
    }
    pending_.clear();
    // Removing the queue is what ends the batch: later loads find none and decode on the calling
    // thread again.
    decodeQueue_.reset();
}

void GraphicsDevice::ForgetTexture(const std::shared_ptr<plat::GlTexture>& texture) {
    // As if the load had failed: no slot and no cache entry keeps it.
    for (TextureRef& ref : slots_)
        if (ref.texture == texture)
            ref = TextureRef();
    for (auto it = textureCache_.begin(); it != textureCache_.end();) {
        if (it->second.texture == texture)
            it = textureCache_.erase(it);
        else
            ++it;
    }
}

TextureSlot GraphicsDevice::LoadTextureOfKind(const std::string& name, TextureFormatKind kind,
                                              bool compressed) {
    // Compression needs both the caller's consent and a device that samples compressed textures
    // itself; a software renderer gets the plain format.
    GlFormat f = GetTextureFormat(kind, compressed && useCompressedFormats_);
    return LoadTextureEx(name, f, 0, plat::GlPool::Managed, -1, -1, 0);
}

TextureSlot GraphicsDevice::LoadTexture(const std::string& name, bool compressed) {
    return LoadTextureOfKind(name, TextureFormatKind::SmoothAlpha, compressed);
}

void GraphicsDevice::PreloadTexture(const std::string& name, bool compressed) {
    // The slot is given back at once, but the cache keeps the texture, so a later load of the same
    // name needs no file access.
    ReleaseTexture(LoadTexture(name, compressed));
}

TextureSlot GraphicsDevice::LoadTextureSharpAlpha(const std::string& name, bool compressed) {
    return LoadTextureOfKind(name, TextureFormatKind::SharpAlpha, compressed);
}

TextureSlot GraphicsDevice::LoadTextureOpaque(const std::string& name, bool compressed) {
    return LoadTextureOfKind(name, TextureFormatKind::Opaque, compressed);
}

TextureSlot GraphicsDevice::CreateAlphaTexture(int width, int height) {
    // The empty name makes this a blank texture outside the cache, with a single level.
    return LoadTextureEx(std::string(), GetTextureFormat(TextureFormatKind::AlphaOnly, false), 0,
                         plat::GlPool::Managed, width, height, 1);
}

// With -1 any free slot will do. Otherwise the texture is placed in exactly the given slot, which
// must be empty; Reset depends on this to restore lost targets under their old numbers.
TextureSlot GraphicsDevice::CreateRenderTexture(TextureSlot slot) {
    if (!device_ || slot < -1 || slot > kMaxTextureSlot)
        return -1;
    if (slot != -1) {
        if (slots_.size() < static_cast<size_t>(slot) + 1)
            slots_.resize(static_cast<size_t>(slot) + 1);
        if (!slots_[static_cast<size_t>(slot)].IsEmpty())
            return -1;
    }
    plat::GlSurfaceDesc bb = device_->GetBackBufferDesc();
    // Uses the back buffer's format and its size rounded up to powers of two. The default pool is
    // why such textures have to be released and made again around a device reset.
    TextureSlot made = LoadTextureEx(std::string(), bb.format, plat::kGlUsageRenderTarget,
                                     plat::GlPool::Default, RenderTargetSize(static_cast<int>(bb.width)),
                                     RenderTargetSize(static_cast<int>(bb.height)), 1);
    if (made == -1)
        return -1;
    if (slot == -1 || slot == made)
        return made;
    // The loader chose the lowest empty slot, which may lie before the wanted one. With 2 and 5
    // empty and 5 asked for, the texture lands in 2, moves to 5, and 2 is emptied again.
    slots_[static_cast<size_t>(slot)] = std::move(slots_[static_cast<size_t>(made)]);
    slots_[static_cast<size_t>(made)] = TextureRef();
    return slot;
}

bool GraphicsDevice::ReleaseTexture(TextureSlot slot) {
    if (slot < 0 || static_cast<size_t>(slot) >= slots_.size())
        return false;
    // Only this slot's reference goes. An already empty slot also returns true; false means the
    // number lies outside the table.
    slots_[static_cast<size_t>(slot)] = TextureRef();
    return true;
}

TextureRef GraphicsDevice::GetTexture(TextureSlot slot) const {
    return PeekTexture(slot);
}

// Returns a reference without copying, so it must not be kept across calls that load textures or
// change slots: the table may move as it grows. Use GetTexture to hold on to the texture.
const TextureRef& GraphicsDevice::PeekTexture(TextureSlot slot) const {
    // Shared empty reference for bad numbers, such as the -1 of a failed load, so callers can pass
    // those on and test the result.
    static const TextureRef kNone;
    if (slot < 0 || static_cast<size_t>(slot) >= slots_.size())
        return kNone;
    return slots_[static_cast<size_t>(slot)];
}

TextureSlot GraphicsDevice::GetNullImage() {
    // Loaded on first use and then shared, so callers must not release this slot. After a failed
    // load the number stays -1 and the next call tries again.
    if (nullImageSlot_ == -1)
        nullImageSlot_ =
            LoadTextureEx(Txt(txt::NullImageFile), GetTextureFormat(TextureFormatKind::SmoothAlpha, false), 0,
                          plat::GlPool::Managed, -1, -1, 0);
    return nullImageSlot_;
}

TextureRef GraphicsDevice::GetNullImageTexture() {
    return GetTexture(GetNullImage());
}

RefPtr<LineBatch> GraphicsDevice::GetLineBatch(RenderLayer layer) {
    // The lookup adds an empty entry for a new layer, which is filled right below, so each layer
    // has one batch of this kind until Shutdown clears the table.
    RefPtr<LineBatch>& b = lineBatches_[layer];
    if (!b)
        b = RefPtr<LineBatch>::Adopt(new LineBatch());
    return b;
}

RefPtr<TriangleBatch> GraphicsDevice::GetTriangleBatch(RenderLayer layer) {
    RefPtr<TriangleBatch>& b = triangleBatches_[layer];
    if (!b)
        b = RefPtr<TriangleBatch>::Adopt(new TriangleBatch());
    return b;
}

RefPtr<SpriteBatch> GraphicsDevice::GetSpriteBatch(RenderLayer layer) {
    RefPtr<SpriteBatch>& b = spriteBatches_[layer];
    if (!b)
        b = RefPtr<SpriteBatch>::Adopt(new SpriteBatch());
    return b;
}

RefPtr<PolygonBatch> GraphicsDevice::GetPolygonBatch(RenderLayer layer) {
    auto found = polygonBatches_.find(layer);
    if (found != polygonBatches_.end())
        return found->second;
    RefPtr<PolygonBatch> b = RefPtr<PolygonBatch>::Adopt(PolygonBatch::Create());
    // A new batch gets the same notice that Reset sends to existing ones, so a batch made after
    // the device is prepared in the same way. It enters the table only after that.
    b->OnDeviceReset();
    polygonBatches_[layer] = b;
    return b;
}
