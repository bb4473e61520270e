#pragma once
// The drawing device on OpenGL 3.3 core: a back buffer of its own (an
// offscreen framebuffer shown scaled in the window at Present), render
// states starting from the classic fixed-function defaults, pre-transformed
// and transformed vertex layouts, buffers, textures and state blocks.
//
// Every target is stored top row first, so row 0 of a render-target texture
// is the top of its picture and texture coordinate v = 0 samples the top.

#include "Platform/GlDeviceState.h"
#include "Platform/GlFillCover.h"
#include "Platform/GlTypes.h"
#include "Platform/Window.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace plat {

class GlBuffer;
class GlContext;
class GlStateBlock;
class GlTexture;

class GlDevice {
public:
    // Makes a context on the window (created with SDL_WINDOW_OPENGL) and
    // applies the window mode of the parameters.
    static GlResult Create(SDL_Window* window, const GlPresentParams& params, std::unique_ptr<GlDevice>* out,
                           std::string* error = nullptr);
    virtual ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // What the layer can do: the inverse destination colour serves as source blend factor, and
    // programs of pixel-shader version 3.0 (major * 0x100 + minor) run.
    static bool CanBlendInvDestColorAsSource() { return true; }
    static uint32_t PixelShaderVersion() { return 0x300; }

    // Devices here are never lost; derived test devices may say otherwise.
    virtual GlResult TestCooperativeLevel();
    // New presentation parameters (window/full-screen switch, size); all
    // states return to their defaults and the back buffer is the target.
    virtual GlResult Reset(const GlPresentParams& params);

    const GlPresentParams& GetPresentParams() const { return params_; }
    const std::shared_ptr<GlContext>& GetContext() const { return context_; }
    GlSurfaceDesc GetBackBufferDesc() const;
    bool CheckDeviceFormat(uint32_t usage, GlResourceType type, GlFormat format) const;
    static bool IsDepthFormatSupported(GlFormat format);

    GlResult BeginScene();
    GlResult EndScene();
    // Shows the back buffer letterboxed in the window's drawable, at whatever size that really is.
    GlResult Present();
    // Where Present puts the back buffer in the window's drawable now.
    ViewRect PresentRect() const;
    GlResult Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil);

    GlResult SetViewport(const GlViewport& viewport);
    GlViewport GetViewport() const { return state_.viewport; }
    GlResult SetRenderState(GlRenderState state, uint32_t value);
    uint32_t GetRenderState(GlRenderState state) const;
    GlResult SetSamplerState(uint32_t sampler, GlSamplerState state, uint32_t value);
    uint32_t GetSamplerState(uint32_t sampler, GlSamplerState state) const;
    GlResult SetTextureStageState(uint32_t stage, GlStageState state, uint32_t value);
    uint32_t GetTextureStageState(uint32_t stage, GlStageState state) const;
    GlResult SetTexture(uint32_t stage, std::shared_ptr<GlTexture> texture);
    std::shared_ptr<GlTexture> GetTexture(uint32_t stage) const;
    GlResult SetTransform(GlTransform which, const GlMatrix& m);
    GlMatrix GetTransform(GlTransform which) const;

    GlResult SetFvf(uint32_t fvf);
    uint32_t GetFvf() const { return fvf_; }
    GlResult SetStreamSource(std::shared_ptr<GlBuffer> buffer, uint32_t offset, uint32_t stride);
    GlResult SetIndices(std::shared_ptr<GlBuffer> buffer);

    // Non-indexed triangles are drawn with their coordinates wrapped while GlRenderState::Wrap0 says so.
    GlResult DrawPrimitive(GlPrimitive type, uint32_t startVertex, uint32_t primitiveCount);
    GlResult DrawIndexedPrimitive(GlPrimitive type, int32_t baseVertex, uint32_t minIndex,
                                  uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount);
    GlResult DrawPrimitiveUp(GlPrimitive type, uint32_t primitiveCount, const void* vertices,
                             uint32_t stride);
    GlResult DrawIndexedPrimitiveUp(GlPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                    uint32_t primitiveCount, const void* indices, GlIndexFormat indexFormat,
                                    const void* vertices, uint32_t stride);

    GlResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, GlFormat format,
                           GlPool pool, std::shared_ptr<GlTexture>* out);
    // With `contents` (length bytes) the buffer is made holding them.
    GlResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GlPool pool,
                                std::shared_ptr<GlBuffer>* out, const void* contents = nullptr);
    GlResult CreateIndexBuffer(uint32_t length, uint32_t usage, GlIndexFormat format, GlPool pool,
                               std::shared_ptr<GlBuffer>* out, const void* contents = nullptr);

    // D3D-style state blocks: a block of everything, or one recording the
    // states set between BeginStateBlock and EndStateBlock.
    GlResult CreateStateBlock(std::shared_ptr<GlStateBlock>* out);
    // A captured block of only the masked entries.
    GlResult CreateStateBlock(const GlDeviceStateMask& mask, std::shared_ptr<GlStateBlock>* out);
    GlResult BeginStateBlock();
    GlResult EndStateBlock(std::shared_ptr<GlStateBlock>* out);

    // The back buffer as 0xAARRGGBB words, top row first (alpha is 0xFF).
    GlResult ReadBackBuffer(std::vector<uint32_t>* argb);
    // The current target (back buffer or render target) read the same way.
    GlResult ReadRenderTarget(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                              std::vector<uint32_t>* argb);
    // Copies the whole back buffer, stretched with linear filtering, into
    // the rectangle (0, 0)-(width, height) of level 0 of a render target.
    GlResult CopyBackBufferTo(const std::shared_ptr<GlTexture>& target, uint32_t width, uint32_t height);
    // The same from the current target (back buffer or render target), whose rectangle
    // (0, 0)-(sourceWidth, sourceHeight) is copied; drawing goes on into that target.
    GlResult CopyTargetTo(uint32_t sourceWidth, uint32_t sourceHeight,
                          const std::shared_ptr<GlTexture>& target, uint32_t width, uint32_t height);

    // A program that replaces the built-in one for the following draws
    // (0 = built-in). Such programs take the attribute locations
    // 0 position, 1 normal, 2 colour, 3 texture coordinate.
    void SetProgramOverride(unsigned program) { programOverride_ = program; }
    unsigned GetProgramOverride() const { return programOverride_; }

    // Used by GlRenderToSurface: draw into `framebuffer` (0 = back buffer).
    void BindTarget(unsigned framebuffer, uint32_t width, uint32_t height);
    unsigned CurrentTarget() const { return currentFramebuffer_; }
    uint32_t TargetWidth() const { return targetWidth_; }
    uint32_t TargetHeight() const { return targetHeight_; }

    // Whole-state access for state blocks.
    const GlDeviceState& State() const { return state_; }
    void ApplyState(const GlDeviceState& values, const GlDeviceStateMask& mask);

    uint32_t DrawCallCount() const { return drawCalls_; }

    // A fill of the whole viewport that waits for what is drawn over it, so that it shades only the
    // pixels left uncovered. The viewport's depth is cleared to 1 and its colour to transparent black;
    // `fill` draws at depth 1 and runs with the states set now, depth tested (less-equal) but not
    // written, blended under what opaque draws left. It runs before the first draw whose pixels
    // depend on what is under them or may be left without depth (blending, a colour mask, depth test
    // or writes off), before clears, target changes, read-backs and presents, or at
    // FlushDeferredFill; on a target other than the back buffer at once. Opaque draws meanwhile
    // write alpha 1, as the opaque paths do.
    void DeferFarFill(std::function<void()> fill);
    void FlushDeferredFill();
    bool HasDeferredFill() const { return static_cast<bool>(deferredFill_); }
    // Says that the next draw colours every pixel of this convex face (corners in the standard
    // clip space, in the winding its triangles have) that its depth test lets through, without a
    // discard: while a far fill waits, the pixels it certainly covers are left out of the fill.
    // Called once per face before the draw; the draw forgets the faces. Ignored unless a fill
    // waits and the draw covers as an opaque draw does.
    void CoverNextDraw(const Vec4* corners, size_t count);

protected:
    GlDevice() = default;
    GlResult Initialise(SDL_Window* window, const GlPresentParams& params, std::string* error);

private:
    GlResult MakeBackBuffer();
    void ApplyWindowMode();
    // Sets one piece of state: `field` picks it out of a state, `mark` its bit out of a mask. While
    // a state block records, the value and its bit go into the block; else into the device.
    template <class Field, class Value, class Mark> GlResult SetState(Field field, Value&& value, Mark mark);
    // `alphaOne`: every vertex's colour has alpha 1 (or the format has none).
    GlResult PrepareDraw(uint32_t fvf, uint32_t stride, const GlBuffer* vertices, uintptr_t vertexOffset,
                         bool alphaOne);
    // Vertices drawn from memory: copied into the scratch buffer, then prepared as PrepareDraw does.
    GlResult PrepareScratchDraw(const void* vertices, uint64_t bytes, uint32_t stride);
    // Whether a draw of this type goes through the coordinate wrapping (GlRenderState::Wrap0);
    // indexed draws are never wrapped.
    bool WrapsCoordinates(GlPrimitive type) const;
    GlResult DrawWrapped(GlPrimitive type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
    void ApplyPipelineState(bool vertexAlphaOne);
    // Runs a waiting fill unless the draw about to be made, as the states are now, covers what it
    // colours with depth below the fill's; true when the fill waits on and the faces said to be
    // covered by the draw may count.
    bool SettleDeferredFill();
    // After a draw made: adds the faces said to be covered by it if `counts` (the draw's guard forgets
    // them, made or refused).
    void TakeCover(bool counts);
    // `marked`: the target's alpha tells drawn pixels (1) from those left (0).
    void RunDeferredFill(bool marked);
    GlResult BlitInto(unsigned source, uint32_t sourceWidth, uint32_t sourceHeight,
                      const std::shared_ptr<GlTexture>& target, uint32_t width, uint32_t height);

    std::shared_ptr<GlContext> context_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    GlPresentParams params_;
    GlDeviceState state_;
    uint32_t fvf_ = 0;
    std::shared_ptr<GlBuffer> stream_;
    uint32_t streamOffset_ = 0;
    uint32_t streamStride_ = 0;
    std::shared_ptr<GlBuffer> indices_;
    bool inScene_ = false;
    std::shared_ptr<GlStateBlock> recording_;

    unsigned backFramebuffer_ = 0;
    unsigned backColor_ = 0;
    unsigned backDepth_ = 0;
    unsigned currentFramebuffer_ = 0;
    uint32_t targetWidth_ = 0;
    uint32_t targetHeight_ = 0;

    unsigned vertexArray_ = 0;
    unsigned scratchVertices_ = 0;
    unsigned scratchIndices_ = 0;
    unsigned samplers_[kGlSamplerCount] = {0, 0};
    // The fixed-function stage's programs: the general one, and one per combination met.
    struct FixedProgram {
        unsigned program = 0;
        int uniform[16] = {};
    };
    using FixedKey = std::array<int32_t, 9>;
    bool BuildFixedProgram(const std::string& defines, FixedProgram& out, std::string* log);
    // Whether the fixed-function stage as set gives every pixel alpha 1.
    bool FixedAlphaOne(bool vertexAlphaOne) const;
    const FixedProgram& FixedProgramFor(const FixedKey& key);
    FixedProgram general_;
    std::map<FixedKey, FixedProgram> fixedPrograms_;
    FixedKey lastFixedKey_{};
    const FixedProgram* lastFixed_ = nullptr;
    unsigned programOverride_ = 0;
    uint32_t drawCalls_ = 0;
    std::function<void()> deferredFill_;
    GlDeviceState deferredState_;
    unsigned deferredTarget_ = 0;
    GlFillCover fillCover_;
    // Faces the next draw covers, corners one after another, and each face's corner count.
    std::vector<Vec4> coverCorners_;
    std::vector<uint8_t> coverFaces_;
    // While the fill runs in parts: the part of the target it may touch.
    bool fillScissor_ = false;
    GlFillRect fillRect_;
};

} // namespace plat
