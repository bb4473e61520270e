/*
 * Runs a fixed-function style drawing device on an OpenGL 3.3 core context. State setters store
 * values in the device, or in a state block while one is being recorded; a draw checks its
 * arguments, settles any deferred fill, and then PrepareDraw turns the vertex format and the
 * stored state into GL calls. ApplyPipelineState picks a shader program specialised for the
 * current texture stage from a cache. Drawing goes to an off-screen target stored top row first,
 * which Present flips and scales into the window. A far fill can be held back until nearer opaque
 * drawing has covered part of the target; clearing, reading, presenting or switching the target
 * runs it first.
 */
#include "Platform/GlDevice.h"
#include "Platform/GlProgram.h"

#include "Platform/GlBuffer.h"
#include "Platform/GlContext.h"
#include "Platform/GlStateBlock.h"
#include "Platform/GlTexWrap.h"
#include "Platform/GlTexture.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace plat {

namespace {

// Two vertex paths share this shader. Pre-transformed vertices carry pixel coordinates: with a
// 640x480 viewport at 0,0, x = 319.5 gives (319.5 + 0.5) / 640 * 2 - 1 = 0, the middle.
// Multiplying by 1 / aPos.w puts the clip-space w back, so that texture coordinates interpolate in
// perspective. The other vertices go through uWvp, whose depth range of 0 to w is stretched to
// GL's -w to w, and whose y is negated because row 0 of a target is the top one.
const char* const kVertexSource = R"(#version 330 core
layout(location = 0) in vec4 aPos;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
uniform int uPreTransformed;
uniform vec4 uViewport;
uniform mat4 uWvp;
out vec4 vColor;
out vec2 vUv;
void main() {
    vColor = aColor;
    vUv = aUv;
    if (uPreTransformed != 0) {
        // Pixel centres sit on integer coordinates; targets are stored top row first.
        vec2 p = (aPos.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
        float w = aPos.w > 0.0 ? 1.0 / aPos.w : 1.0;
        gl_Position = vec4(p, aPos.z * 2.0 - 1.0, 1.0) * w;
    } else {
        vec4 c = uWvp * vec4(aPos.xyz, 1.0);
        gl_Position = vec4(c.x, -c.y, 2.0 * c.z - c.w, c.w);
    }
}
)";

// The fixed-function stage as a fragment shader. Compiled once per combination of the stage's
// operations, its texture and its alpha test, which are then constants: a software rasteriser
// runs every branch of a shader for every pixel unless the compiler can drop it. The general form,
// with those read from uniforms, stands in when a combination cannot be compiled.
const char* const kFragmentBody = R"(
in vec4 vColor;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uTFactor;
uniform float uAlphaRef;
out vec4 oColor;
#ifndef HAS_TEX
uniform int uHasTex;
uniform ivec3 uColorStage;
uniform ivec3 uAlphaStage;
uniform int uAlphaTest;
uniform int uAlphaFunc;
#define HAS_TEX uHasTex
#define COLOR_STAGE uColorStage
#define ALPHA_STAGE uAlphaStage
#define ALPHA_TEST uAlphaTest
#define ALPHA_FUNC uAlphaFunc
#endif
vec4 arg(int a, vec4 tex) {
    if (a == 2) return tex;
    if (a == 3) return uTFactor;
    return vColor;
}
vec4 combine(int op, vec4 a1, vec4 a2) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return a1 * a2 * 2.0;
    if (op == 6) return a1 * a2 * 4.0;
    if (op == 7) return a1 + a2;
    if (op == 8) return a1 + a2 - 0.5;
    if (op == 10) return a1 - a2;
    return vColor;
}
bool passes(int f, float a, float r) {
    if (f == 1) return false;
    if (f == 2) return a < r;
    if (f == 3) return a == r;
    if (f == 4) return a <= r;
    if (f == 5) return a > r;
    if (f == 6) return a != r;
    if (f == 7) return a >= r;
    return true;
}
void main() {
    ivec3 colorStage = COLOR_STAGE;
    ivec3 alphaStage = ALPHA_STAGE;
    vec4 tex = HAS_TEX != 0 ? texture(uTex, vUv) : vec4(1.0);
    vec4 c;
    if (colorStage.x == 1) {
        c = vColor;
    } else {
        c.rgb = combine(colorStage.x, arg(colorStage.y, tex), arg(colorStage.z, tex)).rgb;
        c.a = combine(alphaStage.x, arg(alphaStage.y, tex), arg(alphaStage.z, tex)).a;
    }
    c = clamp(c, 0.0, 1.0);
    if (ALPHA_TEST != 0 && !passes(ALPHA_FUNC, floor(c.a * 255.0 + 0.5), uAlphaRef))
        discard;
    oColor = c;
}
)";

// Indexes both kUniformNames and FixedProgram::uniform, so a new entry needs its name at the same
// position in the list below and must stand before kUniformCount.
enum Uniform {
    uPreTransformed,
    uViewport,
    uWvp,
    uHasTex,
    uColorStage,
    uAlphaStage,
    uTFactor,
    uAlphaTest,
    uAlphaFunc,
    uAlphaRef,
    uTex,
    kUniformCount
};
const char* const kUniformNames[kUniformCount] = {"uPreTransformed", "uViewport",   "uWvp",     "uHasTex",
                                                  "uColorStage",     "uAlphaStage", "uTFactor", "uAlphaTest",
                                                  "uAlphaFunc",      "uAlphaRef",   "uTex"};

// A value outside the list becomes GL_ONE instead of an error, so the GL call that follows is
// still a valid one.
GLenum BlendFactor(uint32_t b) {
    switch (b) {
    case kGlBlendZero:
        return GL_ZERO;
    case kGlBlendOne:
        return GL_ONE;
    case kGlBlendSrcColor:
        return GL_SRC_COLOR;
    case kGlBlendInvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case kGlBlendSrcAlpha:
        return GL_SRC_ALPHA;
    case kGlBlendInvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case kGlBlendDestAlpha:
        return GL_DST_ALPHA;
    case kGlBlendInvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case kGlBlendDestColor:
        return GL_DST_COLOR;
    case kGlBlendInvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    case kGlBlendSrcAlphaSat:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ONE;
    }
}

// Values not listed, plain addition among them, fall back to GL_FUNC_ADD.
GLenum BlendEquation(uint32_t op) {
    switch (op) {
    case kGlBlendOpSubtract:
        return GL_FUNC_SUBTRACT;
    case kGlBlendOpRevSubtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    case kGlBlendOpMin:
        return GL_MIN;
    case kGlBlendOpMax:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Values not listed count as a test that passes for every pixel.
GLenum CompareFunc(uint32_t f) {
    switch (f) {
    case kGlCmpNever:
        return GL_NEVER;
    case kGlCmpLess:
        return GL_LESS;
    case kGlCmpEqual:
        return GL_EQUAL;
    case kGlCmpLessEqual:
        return GL_LEQUAL;
    case kGlCmpGreater:
        return GL_GREATER;
    case kGlCmpNotEqual:
        return GL_NOTEQUAL;
    case kGlCmpGreaterEqual:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// Values not listed repeat the texture.
GLint AddressMode(uint32_t a) {
    switch (a) {
    case kGlAddressMirror:
        return GL_MIRRORED_REPEAT;
    case kGlAddressClamp:
        return GL_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// A software rasteriser blends two mipmap levels at twice the texel fetches of one; the nearer
// level alone is drawn there, which costs a quarter of a stage-1 frame less.
GLint MinFilter(uint32_t min, uint32_t mip, bool software) {
    bool linear = min == kGlFilterLinear;
    // Without mipmapping the filter must not name a mip level, so the base level is sampled
    // however small the picture gets.
    if (mip == kGlFilterNone)
        return linear ? GL_LINEAR : GL_NEAREST;
    // On a software rasteriser a request for blended levels ends here too: linear within and
    // between levels gives GL_LINEAR_MIPMAP_NEAREST there, and GL_LINEAR_MIPMAP_LINEAR elsewhere.
    if (mip == kGlFilterPoint || software)
        return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// Turns a primitive count into the GL mode and the number of vertices or indices it consumes. Ten
// triangles take 30 as a list and 12 as a strip or fan; ten lines take 20 as a list and 11 as a
// strip. The callers bound the count by kMaxPrimitives first, which keeps these sums from
// overflowing.
bool PrimitiveShape(GlPrimitive type, uint32_t primitives, GLenum* mode, uint32_t* vertices) {
    switch (type) {
    case GlPrimitive::PointList:
        *mode = GL_POINTS;
        *vertices = primitives;
        return true;
    case GlPrimitive::LineList:
        *mode = GL_LINES;
        *vertices = primitives * 2;
        return true;
    case GlPrimitive::LineStrip:
        *mode = GL_LINE_STRIP;
        *vertices = primitives + 1;
        return true;
    case GlPrimitive::TriangleList:
        *mode = GL_TRIANGLES;
        *vertices = primitives * 3;
        return true;
    case GlPrimitive::TriangleStrip:
        *mode = GL_TRIANGLE_STRIP;
        *vertices = primitives + 2;
        return true;
    case GlPrimitive::TriangleFan:
        *mode = GL_TRIANGLE_FAN;
        *vertices = primitives + 2;
        return true;
    }
    // Reached only by a value outside the enumeration; the outputs are then left untouched and the
    // callers refuse the draw.
    return false;
}

// Row-major product: element (i, j) is row i of a times column j of b. Vectors are treated as
// rows, so in a * b the transform a applies first.
GlMatrix Multiply(const GlMatrix& a, const GlMatrix& b) {
    GlMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    return r;
}

// Keeps the vertex counts in range: a list of this many triangles has 50,331,648 vertices, which
// fits both uint32_t and GL's signed GLsizei.
constexpr uint32_t kMaxPrimitives = 1u << 24;
// Draws a far fill may be cut into: each costs the drawing thread a call, each saves the
// rasteriser the covered blocks it leaves out.
constexpr size_t kFillParts = 8;

// Whether the alpha of every vertex colour in the packed vertices is 255 (a format without colour
// gives the vertices an opaque white).
bool VertexAlphaOne(uint32_t fvf, const uint8_t* vertices, uint64_t bytes, uint32_t stride) {
    // PrepareDraw feeds such a format a constant colour of 1, 1, 1, 1, so there is nothing to
    // scan.
    if ((fvf & kGlFvfDiffuse) == 0)
        return true;
    // The colour follows the position and the optional normal, and its alpha is the last of its
    // four bytes. A pre-transformed vertex has it at 16 + 3 = 19, an untransformed one with a
    // normal at 12 + 12 + 3 = 27. This must agree with the offsets PrepareDraw builds.
    const uint32_t alphaByte =
        ((fvf & kGlFvfXyzRhw) != 0 ? 16 : 12) + ((fvf & kGlFvfNormal) != 0 ? 12 : 0) + 3;
    // "Not known to be opaque" is the cautious answer: it only costs the shortcuts. A stride this
    // short cannot hold the colour, and a stride of 0 would keep the loop below from ending.
    if (vertices == nullptr || stride <= alphaByte)
        return false;
    for (uint64_t at = alphaByte; at < bytes; at += stride)
        if (vertices[at] != 0xFF)
            return false;
    return true;
}

// The alpha the fixed-function stage gives a pixel is 1 whatever it samples: each input it can
// take (texture, texture factor, vertex colour) is 1 where `one` says so, and its operation keeps 1.
bool StageAlphaOne(uint32_t colorOp, uint32_t alphaOp, uint32_t arg1, uint32_t arg2, bool texOne,
                   bool factorOne, bool vertexOne) {
    // Mirrors arg() in the fragment shader, where an argument that is neither the texture nor the
    // factor reads the vertex colour. The two must change together.
    const auto argOne = [&](uint32_t arg) {
        if (arg == kGlTaTexture)
            return texOne;
        if (arg == kGlTaTFactor)
            return factorOne;
        return vertexOne;
    };
    // With the colour operation disabled the shader outputs the vertex colour whole, alpha
    // included, and never looks at the alpha operation.
    if (colorOp == kGlTopDisable)
        return vertexOne;
    switch (alphaOp) {
    case kGlTopSelectArg1:
        return argOne(arg1);
    case kGlTopSelectArg2:
        return argOne(arg2);
    case kGlTopModulate:
    case kGlTopModulate2x:
    case kGlTopModulate4x:
    case kGlTopAdd:
    case kGlTopAddSigned:
        // Two ones give at least one in each of these: 1, 2 and 4 for the products, 2 for the sum
        // and 1 + 1 - 0.5 = 1.5 for the signed sum. The shader clamps the result to 1.
        return argOne(arg1) && argOne(arg2);
    case kGlTopSubtract:
        // 1 - 1 is 0, so opaque inputs come out transparent here.
        return false;
    default:
        // combine() in the shader returns the vertex colour for an operation it has no branch for.
        return vertexOne;
    }
}

// Does no range check of its own; SetRenderState and GetRenderState compare the index with
// kGlRenderStateCount before they use it.
uint32_t RsIndex(GlRenderState s) {
    return static_cast<uint32_t>(s);
}

} // namespace

// Empties *out before anything can fail, so a caller never keeps an old device after an error. A
// device that fails half-way through Initialise is destroyed here, and its destructor copes with
// the parts that were not made.
GlResult GlDevice::Create(SDL_Window* window, const GlPresentParams& params, std::unique_ptr<GlDevice>* out,
                          std::string* error) {
    if (out == nullptr)
        return kGlInvalidCall;
    out->reset();
    std::unique_ptr<GlDevice> device(new GlDevice());
    GlResult r = device->Initialise(window, params, error);
    if (GlFailed(r))
        return r;
    *out = std::move(device);
    return kGlOk;
}

// Builds the device in dependency order: context, shader check, GL objects, back buffer, window
// mode, and last the default state with the back buffer bound. Each failure returns at once and
// leaves the clean-up to the destructor. The sizes must be from 1 to 16384 each way.
GlResult GlDevice::Initialise(SDL_Window* window, const GlPresentParams& params, std::string* error) {
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0 || params.backBufferWidth > 16384 ||
        params.backBufferHeight > 16384) {
        if (error != nullptr)
            *error = "bad back-buffer size";
        return kGlInvalidArg;
    }
    context_ = GlContext::Create(window, error);
    if (!context_)
        return kGlNotAvailable;
    params_ = params;

    // The general program proves that the driver compiles ours; it is then let go, since every draw
    // uses one made for its own combination, and is built again only if one of those fails.
    std::string log;
    FixedProgram general;
    // Empty defines leave HAS_TEX undefined, which selects the uniform-driven form of the fragment
    // shader.
    if (!BuildFixedProgram("", general, &log)) {
        if (error != nullptr)
            *error = log;
        return kGlNotAvailable;
    }
    // BuildFixedProgram leaves its program in use, and GL only marks a program in use for
    // deletion, so it is unbound first.
    glUseProgram(0);
    glDeleteProgram(general.program);

    // A core context draws only with a vertex array object bound. This single one is reused, and
    // PrepareDraw sets its attributes again for each draw.
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &scratchVertices_);
    glGenBuffers(1, &scratchIndices_);
    glGenSamplers(kGlSamplerCount, samplers_);

    GlResult r = MakeBackBuffer();
    if (GlFailed(r))
        return r;
    ApplyWindowMode();
    state_ = GlDeviceState::Defaults(params_.backBufferWidth, params_.backBufferHeight);
    // Comes after the defaults are stored, since binding a target also writes the viewport into
    // state_.
    BindTarget(backFramebuffer_, params_.backBufferWidth, params_.backBufferHeight);
    return kGlOk;
}

// Lets go of the shared resources first, while context_ is still held, so that a last reference
// dropped here can still find the context to delete its GL objects in. A fill that is still
// deferred is dropped without being drawn.
GlDevice::~GlDevice() {
    recording_.reset();
    stream_.reset();
    indices_.reset();
    for (auto& t : state_.textures)
        t.reset();
    // Null when Initialise failed before a context was made. Names that were never generated are
    // 0, which the glDelete calls below ignore.
    if (context_) {
        context_->MakeCurrent();
        glDeleteFramebuffers(1, &backFramebuffer_);
        glDeleteTextures(1, &backColor_);
        glDeleteRenderbuffers(1, &backDepth_);
        glDeleteBuffers(1, &scratchVertices_);
        glDeleteBuffers(1, &scratchIndices_);
        glDeleteSamplers(kGlSamplerCount, samplers_);
        glDeleteVertexArrays(1, &vertexArray_);
        if (general_.program != 0)
            glDeleteProgram(general_.program);
        // Combinations that could not be compiled hold a copy of general_, so their program name
        // was already deleted above and must not be deleted again.
        for (const auto& [key, fixed] : fixedPrograms_)
            if (fixed.program != general_.program)
                glDeleteProgram(fixed.program);
    }
}

// Creates the off-screen colour and depth storage, or resizes it, from params_. Initialise and
// Reset both call it; on the second call the GL names exist already and only their storage is
// replaced, so backFramebuffer_ keeps its name. It leaves that framebuffer bound, cleared to
// opaque black and the farthest depth.
GlResult GlDevice::MakeBackBuffer() {
    context_->MakeCurrent();
    if (backFramebuffer_ == 0) {
        glGenFramebuffers(1, &backFramebuffer_);
        glGenTextures(1, &backColor_);
        glGenRenderbuffers(1, &backDepth_);
    }
    // Sixteen bits is the fallback for a depth format that is not one of the two tested here.
    GLenum depth = GL_DEPTH_COMPONENT16;
    if (params_.depthFormat == GlFormat::D24X8)
        depth = GL_DEPTH_COMPONENT24;
    else if (params_.depthFormat == GlFormat::D32)
        depth = GL_DEPTH_COMPONENT32F;
    auto w = static_cast<GLsizei>(params_.backBufferWidth);
    auto h = static_cast<GLsizei>(params_.backBufferHeight);
    // The colour is stored in the order the window's pixels are (asked for by the upload order of an
    // unsized format): a software rasteriser then presents it as a plain copy of rows, where a
    // renderbuffer in another order costs a shaded draw over the whole window.
    glBindTexture(GL_TEXTURE_2D, backColor_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    // The texture has only level 0; without this limit GL would regard it as lacking its smaller
    // levels when sampled with a mipmapping filter, the default for a new texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, backDepth_);
    glRenderbufferStorage(GL_RENDERBUFFER, depth, w, h);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, backFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backColor_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, backDepth_);
    // An incomplete framebuffer is reported as a lack of video memory, whatever the driver's
    // reason.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return kGlOutOfVideoMemory;
    glClearColor(0, 0, 0, 1);
    glClearDepth(1.0);
    // Masks and the scissor left from earlier drawing also limit glClear, so after a Reset they
    // could leave part of the new storage undefined.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return kGlOk;
}

// Applies the windowed flag and the swap interval held in params_. The swap interval belongs to
// the current context, which MakeBackBuffer has made current before each call of this.
void GlDevice::ApplyWindowMode() {
    SDL_Window* window = context_->Window();
    if (params_.windowed) {
        LeaveFullScreen(window);
    } else {
        EnterFullScreen(window);
    }
    // A window never waits for the vertical blank; full screen does unless told not to.
    SDL_GL_SetSwapInterval(!params_.windowed && params_.waitVsync ? 1 : 0);
}

// Answers kGlOk unconditionally; the device has no lost state that a caller would have to recover
// from.
GlResult GlDevice::TestCooperativeLevel() {
    return kGlOk;
}

// Gives the device a new back buffer and default state while keeping the context, the scratch
// buffers and the compiled programs. The same size limits as in Initialise hold, and an open scene
// refuses the call before anything has changed.
GlResult GlDevice::Reset(const GlPresentParams& params) {
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0 || params.backBufferWidth > 16384 ||
        params.backBufferHeight > 16384)
        return kGlInvalidArg;
    if (inScene_)
        return kGlInvalidCall;
    params_ = params;
    // Dropped, not run: the picture it belongs to is about to be replaced. It must go before
    // BindTarget below, which would otherwise flush it into the new back buffer.
    deferredFill_ = nullptr;
    stream_.reset();
    indices_.reset();
    recording_.reset();
    programOverride_ = 0;
    GlResult r = MakeBackBuffer();
    if (GlFailed(r))
        return r;
    ApplyWindowMode();
    // Assigning the defaults also releases the textures that were set. BindTarget must follow,
    // both to leave any other target that was bound and to record the new target size.
    state_ = GlDeviceState::Defaults(params_.backBufferWidth, params_.backBufferHeight);
    BindTarget(backFramebuffer_, params_.backBufferWidth, params_.backBufferHeight);
    return kGlOk;
}

GlSurfaceDesc GlDevice::GetBackBufferDesc() const {
    GlSurfaceDesc d;
    // Every back buffer is stored with 8 bits per channel.
    d.format = GlFormat::X8R8G8B8;
    d.usage = kGlUsageRenderTarget;
    d.pool = GlPool::Default;
    d.width = params_.backBufferWidth;
    d.height = params_.backBufferHeight;
    return d;
}

bool GlDevice::IsDepthFormatSupported(GlFormat format) {
    return format == GlFormat::D16 || format == GlFormat::D24X8 || format == GlFormat::D32;
}

// Depth formats are answered only for surfaces and from the fixed list above. Any other usage is
// answered only for textures, by GlTexture, which also gets the context because support may hang
// on its features.
bool GlDevice::CheckDeviceFormat(uint32_t usage, GlResourceType type, GlFormat format) const {
    if ((usage & kGlUsageDepthStencil) != 0)
        return type == GlResourceType::Surface && IsDepthFormatSupported(format);
    if (type != GlResourceType::Texture)
        return false;
    return GlTexture::IsFormatSupported(*context_, format, usage);
}

// Scenes do not nest. The flag is read by EndScene, Present and Reset; the draw calls do not look
// at it.
GlResult GlDevice::BeginScene() {
    if (inScene_)
        return kGlInvalidCall;
    inScene_ = true;
    return kGlOk;
}

GlResult GlDevice::EndScene() {
    if (!inScene_)
        return kGlInvalidCall;
    inScene_ = false;
    // A fill held back for this scene has to reach the target before the commands are sent to the
    // driver.
    FlushDeferredFill();
    context_->MakeCurrent();
    glFlush();
    return kGlOk;
}

// Copies the back buffer into the window, scaled and letterboxed, and swaps. It is refused inside
// a scene. The pending fill runs first, or the frame would show cleared pixels where the fill
// belongs.
GlResult GlDevice::Present() {
    if (inScene_)
        return kGlInvalidCall;
    FlushDeferredFill();
    context_->MakeCurrent();
    SDL_Window* window = context_->Window();
    auto bw = static_cast<int>(params_.backBufferWidth);
    auto bh = static_cast<int>(params_.backBufferHeight);
    int dw = 0;
    int dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    // Based on the drawable size in pixels, which on a high-density display can differ from the
    // window size.
    const ViewRect view = LetterboxRect(dw, dh, bw, bh);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A scissor rectangle would cut both the clear and the blit, and a colour mask left by the
    // last draw would cut the clear.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Only the bars beside a letterboxed picture need black: a picture that covers the window
    // replaces every pixel, and on a software rasteriser the clear would fill the window once more.
    if (view.x != 0 || view.y != 0 || view.width != dw || view.height != dh) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (view.width > 0 && view.height > 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_);
        // The destination's top and bottom are swapped because the back buffer is stored top row
        // first while row 0 of the window is its bottom. For a 640x480 view at 0,0 the destination
        // runs from y = 480 to y = 0. At equal size the copy is exact; otherwise it is filtered.
        glBlitFramebuffer(0, 0, bw, bh, view.x, view.y + view.height, view.x + view.width, view.y,
                          GL_COLOR_BUFFER_BIT, (view.width == bw && view.height == bh) ? GL_NEAREST : GL_LINEAR);
    }
    SDL_GL_SwapWindow(window);
    // Both the read and the draw binding were changed above, and this target name restores the two
    // together.
    glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer_);
    return kGlOk;
}

ViewRect GlDevice::PresentRect() const {
    // Read at every present: the window system may change the window's size at any time, and may
    // not give it the size that was asked for.
    int dw = 0;
    int dh = 0;
    // Same inputs and same calculation as in Present, so the rectangle is where the picture lands
    // as long as the window keeps its size.
    SDL_GL_GetDrawableSize(context_->Window(), &dw, &dh);
    return LetterboxRect(dw, dh, static_cast<int>(params_.backBufferWidth),
                         static_cast<int>(params_.backBufferHeight));
}

// Clears the chosen buffers inside the viewport only. A pending fill is run first, since this
// clear is meant to come after it in drawing order; DeferFarFill relies on this too and stores its
// new fill only once its own call here has returned.
GlResult GlDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    FlushDeferredFill();
    context_->MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer_);
    const GlViewport& v = state_.viewport;
    // glClear ignores the viewport and obeys only the scissor. No flip of y is needed, as targets
    // are stored top row first.
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(v.x), static_cast<GLint>(v.y), static_cast<GLsizei>(v.width),
              static_cast<GLsizei>(v.height));
    GLbitfield bits = 0;
    if ((flags & kGlClearTarget) != 0) {
        // GL applies the write masks to clears as well, so a mask left by an earlier draw would
        // leave channels uncleared; the same goes for depth and stencil below.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Unpacks 0xAARRGGBB: 0x80FF0000 becomes red 1, green 0, blue 0 and alpha 128 / 255.
        glClearColor(
            static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>((argb >> 24) & 0xFF) / 255.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kGlClearZBuffer) != 0) {
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if ((flags & kGlClearStencil) != 0) {
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil));
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(bits);
    // Left on, the scissor would also limit later blits and clears.
    glDisable(GL_SCISSOR_TEST);
    return kGlOk;
}

// The one place that decides where a setter's value goes. `field` picks the member inside
// whichever state it is given. While a block is being recorded, the value goes into the block,
// `mark` notes it in the block's mask, and the live state stays as it was; otherwise only the live
// state changes. The getters read state_, so during a recording they still return the old value.
template <class Field, class Value, class Mark>
GlResult GlDevice::SetState(Field field, Value&& value, Mark mark) {
    if (recording_) {
        field(recording_->Values()) = std::forward<Value>(value);
        mark(recording_->Mask());
    } else {
        field(state_) = std::forward<Value>(value);
    }
    return kGlOk;
}

// An empty viewport is refused, which also keeps the pre-transformed path of the vertex shader
// from dividing by zero.
GlResult GlDevice::SetViewport(const GlViewport& viewport) {
    if (viewport.width == 0 || viewport.height == 0)
        return kGlInvalidCall;
    return SetState([](GlDeviceState& s) -> GlViewport& { return s.viewport; }, viewport,
                    [](GlDeviceStateMask& m) { m.viewport = true; });
}

GlResult GlDevice::SetRenderState(GlRenderState state, uint32_t value) {
    uint32_t i = RsIndex(state);
    if (i >= kGlRenderStateCount)
        return kGlInvalidCall;
    return SetState([i](GlDeviceState& s) -> uint32_t& { return s.render[i]; }, value,
                    [i](GlDeviceStateMask& m) { m.render.set(i); });
}

// Returns 0 for an index out of range, which a caller cannot tell from a state that holds 0.
uint32_t GlDevice::GetRenderState(GlRenderState state) const {
    uint32_t i = RsIndex(state);
    return i < kGlRenderStateCount ? state_.render[i] : 0;
}

GlResult GlDevice::SetSamplerState(uint32_t sampler, GlSamplerState state, uint32_t value) {
    auto i = static_cast<uint32_t>(state);
    if (sampler >= kGlSamplerCount || i >= kGlSamplerStateCount)
        return kGlInvalidCall;
    return SetState([=](GlDeviceState& s) -> uint32_t& { return s.sampler[sampler][i]; }, value,
                    [=](GlDeviceStateMask& m) { m.sampler[sampler].set(i); });
}

uint32_t GlDevice::GetSamplerState(uint32_t sampler, GlSamplerState state) const {
    auto i = static_cast<uint32_t>(state);
    return sampler < kGlSamplerCount && i < kGlSamplerStateCount ? state_.sampler[sampler][i] : 0;
}

GlResult GlDevice::SetTextureStageState(uint32_t stage, GlStageState state, uint32_t value) {
    auto i = static_cast<uint32_t>(state);
    if (stage >= kGlStageCount || i >= kGlStageStateCount)
        return kGlInvalidCall;
    return SetState([=](GlDeviceState& s) -> uint32_t& { return s.stage[stage][i]; }, value,
                    [=](GlDeviceStateMask& m) { m.stage[stage].set(i); });
}

uint32_t GlDevice::GetTextureStageState(uint32_t stage, GlStageState state) const {
    auto i = static_cast<uint32_t>(state);
    return stage < kGlStageCount && i < kGlStageStateCount ? state_.stage[stage][i] : 0;
}

// A null texture is accepted and unbinds the stage. The shared pointer keeps the texture alive as
// long as the state, or a block being recorded, refers to it.
GlResult GlDevice::SetTexture(uint32_t stage, std::shared_ptr<GlTexture> texture) {
    if (stage >= kGlSamplerCount)
        return kGlInvalidCall;
    return SetState([stage](GlDeviceState& s) -> std::shared_ptr<GlTexture>& { return s.textures[stage]; },
                    std::move(texture), [stage](GlDeviceStateMask& m) { m.textures.set(stage); });
}

std::shared_ptr<GlTexture> GlDevice::GetTexture(uint32_t stage) const {
    return stage < kGlSamplerCount ? state_.textures[stage] : nullptr;
}

// Three matrices are kept, and ApplyPipelineState multiplies them in index order 0, 1, 2.
GlResult GlDevice::SetTransform(GlTransform which, const GlMatrix& m) {
    auto i = static_cast<uint32_t>(which);
    if (i >= 3)
        return kGlInvalidCall;
    return SetState([i](GlDeviceState& s) -> GlMatrix& { return s.transforms[i]; }, m,
                    [i](GlDeviceStateMask& mask) { mask.transforms.set(i); });
}

GlMatrix GlDevice::GetTransform(GlTransform which) const {
    auto i = static_cast<uint32_t>(which);
    return i < 3 ? state_.transforms[i] : GlIdentityMatrix();
}

// Stored directly and not through SetState, so it takes effect even while a state block is being
// recorded. A format with a stride of 0 is refused here, and the one set before stays.
GlResult GlDevice::SetFvf(uint32_t fvf) {
    if (GlFvfStride(fvf) == 0)
        return kGlInvalidCall;
    fvf_ = fvf;
    return kGlOk;
}

// Null is allowed and clears the source, after which the buffer draws are refused. The offset and
// stride are only stored; each draw checks them against the buffer and the vertex format in force
// then.
GlResult GlDevice::SetStreamSource(std::shared_ptr<GlBuffer> buffer, uint32_t offset, uint32_t stride) {
    if (buffer && buffer->GetKind() != GlBuffer::Kind::Vertex)
        return kGlInvalidCall;
    stream_ = std::move(buffer);
    streamOffset_ = offset;
    streamStride_ = stride;
    return kGlOk;
}

GlResult GlDevice::SetIndices(std::shared_ptr<GlBuffer> buffer) {
    if (buffer && buffer->GetKind() != GlBuffer::Kind::Index)
        return kGlInvalidCall;
    indices_ = std::move(buffer);
    return kGlOk;
}

// Copies the masked values into the live state. It writes state_ directly, so applying a block
// while another is being recorded changes the device and adds nothing to the recording. A masked
// texture entry that is null unbinds that stage.
void GlDevice::ApplyState(const GlDeviceState& values, const GlDeviceStateMask& mask) {
    for (uint32_t i = 0; i < kGlRenderStateCount; ++i)
        if (mask.render.test(i))
            state_.render[i] = values.render[i];
    for (uint32_t s = 0; s < kGlSamplerCount; ++s)
        for (uint32_t i = 0; i < kGlSamplerStateCount; ++i)
            if (mask.sampler[s].test(i))
                state_.sampler[s][i] = values.sampler[s][i];
    for (uint32_t s = 0; s < kGlStageCount; ++s)
        for (uint32_t i = 0; i < kGlStageStateCount; ++i)
            if (mask.stage[s].test(i))
                state_.stage[s][i] = values.stage[s][i];
    for (uint32_t s = 0; s < kGlSamplerCount; ++s)
        if (mask.textures.test(s))
            state_.textures[s] = values.textures[s];
    for (uint32_t i = 0; i < 3; ++i)
        if (mask.transforms.test(i))
            state_.transforms[i] = values.transforms[i];
    if (mask.viewport)
        state_.viewport = values.viewport;
}

GlResult GlDevice::CreateStateBlock(std::shared_ptr<GlStateBlock>* out) {
    return CreateStateBlock(GlDeviceStateMask::All(), out);
}

// The block gets a plain pointer to the device together with a weak reference to alive_, which
// expires along with the device. It captures the current values at once, limited to the mask.
GlResult GlDevice::CreateStateBlock(const GlDeviceStateMask& mask, std::shared_ptr<GlStateBlock>* out) {
    if (out == nullptr)
        return kGlInvalidCall;
    *out = std::make_shared<GlStateBlock>(this, std::weak_ptr<void>(alive_), mask);
    (*out)->Capture();
    return kGlOk;
}

// Starts with an empty mask that SetState fills in as setters are called. Recordings do not nest.
GlResult GlDevice::BeginStateBlock() {
    if (recording_)
        return kGlInvalidCall;
    recording_ = std::make_shared<GlStateBlock>(this, std::weak_ptr<void>(alive_), GlDeviceStateMask{});
    return kGlOk;
}

// Hands the recorded block to the caller and sends later setters back to the live state. Without a
// recording, or without a place to put the block, nothing changes.
GlResult GlDevice::EndStateBlock(std::shared_ptr<GlStateBlock>* out) {
    if (out == nullptr || !recording_)
        return kGlInvalidCall;
    *out = std::move(recording_);
    recording_.reset();
    return kGlOk;
}

// Makes a framebuffer the drawing target; 0 stands for the back buffer, never for the window. The
// viewport is reset to the whole target, written straight into the live state.
void GlDevice::BindTarget(unsigned framebuffer, uint32_t width, uint32_t height) {
    // Must come before currentFramebuffer_ changes, since a deferred fill draws into whatever that
    // names when it runs.
    FlushDeferredFill();
    context_->MakeCurrent();
    currentFramebuffer_ = framebuffer != 0 ? framebuffer : backFramebuffer_;
    targetWidth_ = width;
    targetHeight_ = height;
    glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer_);
    state_.viewport = GlViewport{0, 0, width, height, 0.0f, 1.0f};
}

// Turns the stored state into GL calls just before a draw. It sets these states afresh each time
// without tracking what GL already holds, so settings left behind by clears, blits and presents do
// no harm. `vertexAlphaOne` must be true only when every vertex alpha is known to be 1, because
// blending and the alpha test may be dropped on the strength of it.
void GlDevice::ApplyPipelineState(bool vertexAlphaOne) {
    const auto& rs = state_.render;
    auto R = [&](GlRenderState s) { return rs[RsIndex(s)]; };
    glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer_);
    const GlViewport& v = state_.viewport;
    glViewport(static_cast<GLint>(v.x), static_cast<GLint>(v.y), static_cast<GLsizei>(v.width),
               static_cast<GLsizei>(v.height));
    glDepthRange(v.minZ, v.maxZ);
    // Set only while RunDeferredFill draws a fill in parts; each part is cut to its own rectangle.
    if (fillScissor_) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(static_cast<GLint>(fillRect_.x), static_cast<GLint>(fillRect_.y),
                  static_cast<GLsizei>(fillRect_.width), static_cast<GLsizei>(fillRect_.height));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }

    if (R(GlRenderState::ZEnable) != 0) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(R(GlRenderState::ZFunc)));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // GL writes no depth at all while the depth test is disabled, so this matters only together
    // with the branch above.
    glDepthMask(R(GlRenderState::ZWriteEnable) != 0 ? GL_TRUE : GL_FALSE);

    // Blending over the target with an alpha of 1 gives the source colour, which a software rasteriser
    // writes at a fraction of the cost of a blend: such draws leave blending off.
    const bool alphaOne = programOverride_ == 0 && FixedAlphaOne(vertexAlphaOne);
    const bool blendKeepsSource =
        alphaOne && GlBlendKeepsOpaqueSource(R(GlRenderState::SrcBlend), R(GlRenderState::DestBlend),
                                             R(GlRenderState::BlendOp));
    if (R(GlRenderState::AlphaBlendEnable) != 0 && !blendKeepsSource) {
        glEnable(GL_BLEND);
        glBlendFunc(BlendFactor(R(GlRenderState::SrcBlend)), BlendFactor(R(GlRenderState::DestBlend)));
        glBlendEquation(BlendEquation(R(GlRenderState::BlendOp)));
    } else {
        glDisable(GL_BLEND);
    }
    uint32_t mask = R(GlRenderState::ColorWriteEnable);
    // Channel bits: 1 red, 2 green, 4 blue, 8 alpha.
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);

    // Targets are stored top row first, which mirrors the on-screen winding:
    // a triangle that runs counter-clockwise on screen is clockwise here.
    uint32_t cull = R(GlRenderState::CullMode);
    if (cull == kGlCullCcw || cull == kGlCullCw) {
        glEnable(GL_CULL_FACE);
        // The culled side is named the front, and the winding then chooses which triangles that
        // is. For kGlCullCcw, triangles that are clockwise in the stored target count as front and
        // are dropped.
        glCullFace(GL_FRONT);
        glFrontFace(cull == kGlCullCcw ? GL_CW : GL_CCW);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glPolygonMode(GL_FRONT_AND_BACK, R(GlRenderState::FillMode) == kGlFillWireframe ? GL_LINE : GL_FILL);

    // Sampler objects carry the filtering and wrapping and take precedence over the texture's own
    // parameters, so one texture can be used with different settings on two units.
    for (uint32_t s = 0; s < kGlSamplerCount; ++s) {
        glActiveTexture(GL_TEXTURE0 + s);
        const auto& tex = state_.textures[s];
        glBindTexture(GL_TEXTURE_2D, tex ? tex->GlName() : 0);
        const auto& sm = state_.sampler[s];
        unsigned smp = samplers_[s];
        glSamplerParameteri(
            smp, GL_TEXTURE_MAG_FILTER,
            sm[static_cast<uint32_t>(GlSamplerState::MagFilter)] == kGlFilterLinear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER,
                            MinFilter(sm[static_cast<uint32_t>(GlSamplerState::MinFilter)],
                                      sm[static_cast<uint32_t>(GlSamplerState::MipFilter)], context_->IsSoftware()));
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_S,
                            AddressMode(sm[static_cast<uint32_t>(GlSamplerState::AddressU)]));
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_T,
                            AddressMode(sm[static_cast<uint32_t>(GlSamplerState::AddressV)]));
        float bias = 0.0f;
        uint32_t bits = sm[static_cast<uint32_t>(GlSamplerState::MipLodBias)];
        // The bias is kept as the raw bits of a float in an integer state: 0xBF000000 stands for
        // -0.5. Converting the number instead of copying the bits would give a huge bias.
        std::memcpy(&bias, &bits, sizeof(bias));
        glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, bias);
        glBindSampler(s, smp);
    }
    // Later glBindTexture calls in this class expect to act on unit 0.
    glActiveTexture(GL_TEXTURE0);

    // An override program replaces the fixed-function stage. Its uniforms are the business of
    // whoever set it; nothing below applies to it.
    if (programOverride_ != 0) {
        glUseProgram(programOverride_);
        return;
    }
    const auto& st = state_.stage[0];
    const auto S = [&st](GlStageState which) { return static_cast<int32_t>(st[static_cast<uint32_t>(which)]); };
    // Starts as zeros, so parts that do not matter compare equal between draws. Each part left out
    // saves a shader compilation for a picture that would be the same.
    FixedKey key{};
    key[0] = state_.textures[0] ? 1 : 0;
    // A test that every pixel passes is left out: its discard keeps the rasteriser from testing depth early.
    key[1] = R(GlRenderState::AlphaTestEnable) != 0 &&
                     !(alphaOne && GlAlphaTestPassesOpaque(R(GlRenderState::AlphaFunc),
                                                           R(GlRenderState::AlphaRef) & 0xFF))
                 ? 1
                 : 0;
    // What cannot change the picture is left out of the key, so that fewer programs are made.
    key[2] = key[1] != 0 ? static_cast<int32_t>(R(GlRenderState::AlphaFunc)) : 0;
    key[3] = S(GlStageState::ColorOp);
    // 1 is the value at which the shader outputs the vertex colour and ignores the arguments and
    // the whole alpha stage, so those stay 0 in the key.
    if (key[3] != 1) {
        key[4] = S(GlStageState::ColorArg1);
        key[5] = S(GlStageState::ColorArg2);
        key[6] = S(GlStageState::AlphaOp);
        key[7] = S(GlStageState::AlphaArg1);
        key[8] = S(GlStageState::AlphaArg2);
    }
    const FixedProgram& fixed = FixedProgramFor(key);
    const int* u = fixed.uniform;
    glUseProgram(fixed.program);
    glUniform1i(u[uPreTransformed], (fvf_ & kGlFvfXyzRhw) != 0 ? 1 : 0);
    glUniform4f(u[uViewport], static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.width),
                static_cast<float>(v.height));
    // The product is row-major for row vectors, with transform 0 applied first. It is uploaded
    // without a transpose, so GLSL reads the rows as columns and uWvp * v gives the same result as
    // the row vector times the matrix.
    GlMatrix wvp = Multiply(Multiply(state_.transforms[0], state_.transforms[1]), state_.transforms[2]);
    glUniformMatrix4fv(u[uWvp], 1, GL_FALSE, wvp.data());
    // Absent from a specialised program (location -1, which GL ignores).
    glUniform1i(u[uHasTex], key[0]);
    glUniform3i(u[uColorStage], S(GlStageState::ColorOp), S(GlStageState::ColorArg1), S(GlStageState::ColorArg2));
    glUniform3i(u[uAlphaStage], S(GlStageState::AlphaOp), S(GlStageState::AlphaArg1), S(GlStageState::AlphaArg2));
    glUniform1i(u[uAlphaTest], key[1]);
    glUniform1i(u[uAlphaFunc], static_cast<GLint>(R(GlRenderState::AlphaFunc)));
    // Unpacks 0xAARRGGBB into red, green, blue and alpha from 0 to 1.
    uint32_t tf = R(GlRenderState::TextureFactor);
    glUniform4f(u[uTFactor], static_cast<float>((tf >> 16) & 0xFF) / 255.0f,
                static_cast<float>((tf >> 8) & 0xFF) / 255.0f, static_cast<float>(tf & 0xFF) / 255.0f,
                static_cast<float>((tf >> 24) & 0xFF) / 255.0f);
    // Kept on the 0 to 255 scale because the shader compares it with the rounded byte alpha: an
    // alpha of 0.5 becomes floor(0.5 * 255 + 0.5) = 128 and is equal to a reference of 128.
    glUniform1f(u[uAlphaRef], static_cast<float>(R(GlRenderState::AlphaRef) & 0xFF));
}

// Gathers what is known about the three alpha sources of stage 0 and lets StageAlphaOne judge the
// operation. No texture counts as opaque because the shader then uses 1 in all channels. The
// factor is opaque when its top byte is 0xFF.
bool GlDevice::FixedAlphaOne(bool vertexAlphaOne) const {
    const auto& st = state_.stage[0];
    const auto S = [&st](GlStageState which) { return st[static_cast<uint32_t>(which)]; };
    const std::shared_ptr<GlTexture>& texture = state_.textures[0];
    const bool texOne = !texture || texture->IsOpaque();
    const bool factorOne = (state_.render[RsIndex(GlRenderState::TextureFactor)] >> 24) == 0xFF;
    return StageAlphaOne(S(GlStageState::ColorOp), S(GlStageState::AlphaOp), S(GlStageState::AlphaArg1),
                         S(GlStageState::AlphaArg2), texOne, factorOne, vertexAlphaOne);
}

// Compiles and links the shader pair with the given defines and looks up its uniforms. On failure
// it returns false and leaves `out` alone; `log` may be null when the caller does not need the
// reason.
bool GlDevice::BuildFixedProgram(const std::string& defines, FixedProgram& out, std::string* log) {
    // The defines have to follow the version line, which GLSL requires to come first.
    const std::string fragment = "#version 330 core\n" + defines + kFragmentBody;
    const unsigned vs = CompileGlShader(GL_VERTEX_SHADER, {kVertexSource}, log);
    const unsigned fs = vs != 0 ? CompileGlShader(GL_FRAGMENT_SHADER, {fragment.c_str()}, log) : 0;
    const bool compiled = vs != 0 && fs != 0;
    const unsigned program = LinkGlProgram(vs, fs, nullptr);
    if (program == 0) {
        // Compile errors have already filled the log, so the general message is written only when
        // both shaders compiled.
        if (compiled && log != nullptr)
            *log = "link failed";
        return false;
    }
    out.program = program;
    // A uniform the compiler dropped gets location -1, and GL ignores values sent there.
    for (int i = 0; i < kUniformCount; ++i)
        out.uniform[i] = glGetUniformLocation(program, kUniformNames[i]);
    // Left in use: the callers choose their program next (the one in use before may be gone).
    glUseProgram(program);
    // The texture is always read from unit 0, so this is set once for the life of the program.
    // glUniform acts on the program in use, hence the call above.
    glUniform1i(out.uniform[uTex], 0);
    return true;
}

// Returns the program for a stage combination, compiling it the first time it is seen. The result
// is cached even when it is only a copy of the general program, so a refused combination is not
// compiled again at every draw.
const GlDevice::FixedProgram& GlDevice::FixedProgramFor(const FixedKey& key) {
    // Runs of draws with the same stage settings skip the lookup.
    if (lastFixed_ != nullptr && lastFixedKey_ == key)
        return *lastFixed_;
    auto found = fixedPrograms_.find(key);
    if (found == fixedPrograms_.end()) {
        const auto define = [](const char* name, const std::string& value) {
            return "#define " + std::string(name) + " " + value + "\n";
        };
        const auto three = [](int32_t a, int32_t b, int32_t c) {
            return "ivec3(" + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ")";
        };
        // A textured draw without alpha test gets HAS_TEX 1, ALPHA_TEST 0 and ALPHA_FUNC 0.
        // Defining HAS_TEX also switches off the shader's uniform fallbacks, so all five names
        // must be defined together.
        const std::string defines = define("HAS_TEX", std::to_string(key[0])) +
                                    define("ALPHA_TEST", std::to_string(key[1])) +
                                    define("ALPHA_FUNC", std::to_string(key[2])) +
                                    define("COLOR_STAGE", three(key[3], key[4], key[5])) +
                                    define("ALPHA_STAGE", three(key[6], key[7], key[8]));
        FixedProgram made;
        // A combination the driver refuses is drawn by the general program, with the same result.
        if (!BuildFixedProgram(defines, made, nullptr)) {
            // Built when first needed and then kept; later refusals share the same program, which
            // the destructor allows for.
            if (general_.program == 0)
                BuildFixedProgram("", general_, nullptr);
            made = general_;
        }
        found = fixedPrograms_.emplace(key, made).first;
    }
    lastFixedKey_ = key;
    lastFixed_ = &found->second;
    return found->second;
}

// Describes the vertex layout to GL and then applies the rest of the state. Null `vertices` means
// the scratch buffer. Fields are packed in a fixed order, position, normal, colour, then texture
// pairs, and `off` moves past each one present: a pre-transformed vertex with colour and one pair
// has them at 0, 16 and 20. The context must already be current.
GlResult GlDevice::PrepareDraw(uint32_t fvf, uint32_t stride, const GlBuffer* vertices,
                               uintptr_t vertexOffset, bool alphaOne) {
    // A stride larger than the format is fine and skips the extra bytes; a smaller one would make
    // vertices overlap.
    if (GlFvfStride(fvf) == 0 || stride < GlFvfStride(fvf))
        return kGlInvalidCall;
    glBindVertexArray(vertexArray_);
    // Attribute pointers take the buffer bound at the moment they are set, so this has to come
    // before them.
    glBindBuffer(GL_ARRAY_BUFFER, vertices != nullptr ? vertices->GlName() : scratchVertices_);
    auto s = static_cast<GLsizei>(stride);
    uintptr_t off = vertexOffset;
    auto ptr = [](uintptr_t o) { return reinterpret_cast<const void*>(o); };
    glEnableVertexAttribArray(0);
    if ((fvf & kGlFvfXyzRhw) != 0) {
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, s, ptr(off));
        off += 16;
    } else {
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, s, ptr(off));
        off += 12;
    }
    if ((fvf & kGlFvfNormal) != 0) {
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, s, ptr(off));
        off += 12;
    } else {
        glDisableVertexAttribArray(1);
        // With the array disabled GL reads this constant for every vertex. The absent colour below
        // is opaque white, which leaves a modulated texture unchanged.
        glVertexAttrib3f(1, 0.0f, 0.0f, 0.0f);
    }
    if ((fvf & kGlFvfDiffuse) != 0) {
        glEnableVertexAttribArray(2);
        // The colour is a packed 0xAARRGGBB value, stored in memory as blue, green, red, alpha;
        // GL_BGRA puts the channels back in order, and normalising maps 255 to 1.
        glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, ptr(off));
        off += 4;
    } else {
        glDisableVertexAttribArray(2);
        glVertexAttrib4f(2, 1.0f, 1.0f, 1.0f, 1.0f);
    }
    // Texture-coordinate pairs at locations 3 and 4.
    const uint32_t texCount = GlFvfTexCount(fvf);
    for (uint32_t pair = 0; pair < 2; ++pair) {
        const GLuint location = 3 + pair;
        if (pair < texCount) {
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, s, ptr(off));
            off += 8;
        } else {
            glDisableVertexAttribArray(location);
            glVertexAttrib2f(location, 0.0f, 0.0f);
        }
    }
    ApplyPipelineState(alphaOne);
    return kGlOk;
}

// Uploads vertices from memory and prepares to draw them with the current format. Replacing the
// storage on each call lets the driver hand out new memory instead of waiting for an earlier draw
// to finish with the old. The data is at hand here, so its alpha can be checked, which the buffer
// draws do not attempt.
GlResult GlDevice::PrepareScratchDraw(const void* vertices, uint64_t bytes, uint32_t stride) {
    glBindBuffer(GL_ARRAY_BUFFER, scratchVertices_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), vertices, GL_STREAM_DRAW);
    return PrepareDraw(fvf_, stride, nullptr, 0,
                       VertexAlphaOne(fvf_, static_cast<const uint8_t*>(vertices), bytes, stride));
}

namespace {

// Faces said to be covered by a draw go with the draw, made or refused.
struct CoverForgotten {
    std::vector<Vec4>& corners;
    std::vector<uint8_t>& faces;
    // Runs on every return of a draw, after TakeCover has had its chance to read the faces, so a
    // refused draw cannot leave them to be credited to the next one.
    ~CoverForgotten() {
        corners.clear();
        faces.clear();
    }
};

} // namespace

// Holds back a fill at the farthest depth so that it shades only what nearer drawing leaves open.
// It clears depth to 1 and, on the back buffer, colour and alpha to 0, then remembers the state of
// this moment. Later opaque draws write alpha 1, and RunDeferredFill blends the fill in by that
// alpha. On any other target the fill runs before this returns. `fill` may be called several times
// or not at all, so it must give the same result on each call.
void GlDevice::DeferFarFill(std::function<void()> fill) {
    FlushDeferredFill();
    // Taken after the flush, which swaps the state while it runs and puts it back.
    deferredState_ = state_;
    deferredTarget_ = currentFramebuffer_;
    // Pixels drawn over are told from those left by their alpha, which only the back buffer surely has.
    const bool marked = currentFramebuffer_ == backFramebuffer_;
    Clear(kGlClearZBuffer | (marked ? kGlClearTarget : 0u), 0, 1.0f, 0);
    const GlViewport& v = state_.viewport;
    // The viewport may reach beyond the target. Limiting the corner first keeps the subtraction
    // below from wrapping: x = 700 on a target 640 wide becomes 640, with a width of 0.
    const uint32_t x = std::min(v.x, targetWidth_);
    const uint32_t y = std::min(v.y, targetHeight_);
    fillCover_.Reset(x, y, std::min(v.width, targetWidth_ - x), std::min(v.height, targetHeight_ - y));
    // Stored only after Clear, which flushes any fill it finds and would run this one straight
    // away.
    deferredFill_ = std::move(fill);
    if (!marked)
        RunDeferredFill(false);
}

// Called by each draw before it touches GL. It decides whether the pending fill can wait beyond
// this draw and flushes it if not. The result says whether the faces announced for the draw may
// count as cover. A true result therefore implies that a fill is still pending.
bool GlDevice::SettleDeferredFill() {
    if (!deferredFill_)
        return false;
    const auto R = [this](GlRenderState s) { return state_.render[RsIndex(s)]; };
    // Such a draw replaces what it colours, alpha included, and leaves a depth there that hides it from
    // most of the fill.
    const bool covers = currentFramebuffer_ == deferredTarget_ && R(GlRenderState::AlphaBlendEnable) == 0 &&
                        (R(GlRenderState::ColorWriteEnable) & 0xF) == 0xF && R(GlRenderState::ZEnable) != 0 &&
                        R(GlRenderState::ZWriteEnable) != 0;
    // A blended draw needs the real background under it, and one that skips a channel or depth
    // would spoil the marks, so the fill goes first.
    if (!covers) {
        FlushDeferredFill();
        return false;
    }
    // Only a test that lets a pixel's depth fall, never rise, keeps a covered pixel's depth short
    // of the fill's until the fill runs.
    const uint32_t func = R(GlRenderState::ZFunc);
    // The fill stays deferred, but the cover gathered so far is dropped, because this draw could
    // raise the depth of a pixel already counted as hidden.
    if (func != kGlCmpLess && func != kGlCmpLessEqual) {
        fillCover_.Forget();
        return false;
    }
    // Lines, or pixels dropped by the alpha test, leave holes in a face, so such a draw adds no
    // cover though it does not end the deferral. An override program does not run the alpha test,
    // so that state is ignored for it.
    return R(GlRenderState::FillMode) == kGlFillSolid &&
           (programOverride_ != 0 || R(GlRenderState::AlphaTestEnable) == 0);
}

// Announces a face that the next draw will cover completely; several calls add up. Without a
// pending fill, or with too few or too many corners, it is ignored, which is harmless because
// cover only saves work. The corner count is kept in one byte, so kMaxCorners has to fit in it.
void GlDevice::CoverNextDraw(const Vec4* corners, size_t count) {
    if (!deferredFill_ || corners == nullptr || count < 3 || count > GlFillCover::kMaxCorners)
        return;
    coverCorners_.insert(coverCorners_.end(), corners, corners + count);
    coverFaces_.push_back(static_cast<uint8_t>(count));
}

// Called only after a draw has succeeded, with the answer SettleDeferredFill gave before it. The
// faces lie end to end in coverCorners_, and coverFaces_ says how many corners to step over for
// each. The viewport and cull mode are those the draw used.
void GlDevice::TakeCover(bool counts) {
    if (counts) {
        const Vec4* corners = coverCorners_.data();
        for (const uint8_t count : coverFaces_) {
            fillCover_.AddClipFace(corners, count, state_.viewport,
                                   state_.render[RsIndex(GlRenderState::CullMode)],
                                   state_.render[RsIndex(GlRenderState::ZFunc)] == kGlCmpLessEqual);
            corners += count;
        }
    }
}

// Runs a pending fill now, or does nothing. Only fills marked by alpha are ever left pending,
// hence the fixed argument.
void GlDevice::FlushDeferredFill() {
    if (deferredFill_)
        RunDeferredFill(true);
}

// Draws the held-back fill under the state saved when it was deferred, then puts the caller's
// state back. `marked` says that drawn pixels can be told by their alpha. It draws into
// currentFramebuffer_, so it has to run before the target changes.
void GlDevice::RunDeferredFill(bool marked) {
    // Taken out of the member first: the fill draws through this device, and those draws call
    // SettleDeferredFill, which would otherwise start the same fill again.
    const std::function<void()> fill = std::move(deferredFill_);
    deferredFill_ = nullptr;
    const GlDeviceState now = state_;
    const uint32_t fvf = fvf_;
    // These copies also keep the caller's buffers alive, since the fill may replace or drop the
    // ones that are set.
    const std::shared_ptr<GlBuffer> stream = stream_;
    const uint32_t streamOffset = streamOffset_;
    const uint32_t streamStride = streamStride_;
    const std::shared_ptr<GlBuffer> indices = indices_;
    const unsigned programOverride = programOverride_;
    // Put aside so that setters called by the fill reach the live state and not the caller's
    // half-recorded block.
    std::shared_ptr<GlStateBlock> recording = std::move(recording_);
    recording_.reset();
    state_ = deferredState_;
    // Writes the live state directly. The values are in place before the fill starts, so a fill
    // that sets these states itself would override them.
    const auto set = [this](GlRenderState s, uint32_t value) { state_.render[RsIndex(s)] = value; };
    // Only pixels at the cleared depth take the fill: the ones left, and drawn ones as far as the
    // 16-bit depth reaches. Opaque drawing left alpha 1 in these, which the blend keeps; the cleared
    // ones have alpha 0 and take the fill as it is.
    set(GlRenderState::ZEnable, 1);
    set(GlRenderState::ZFunc, kGlCmpLessEqual);
    set(GlRenderState::ZWriteEnable, 0);
    if (marked) {
        set(GlRenderState::AlphaBlendEnable, 1);
        set(GlRenderState::SrcBlend, kGlBlendInvDestAlpha);
        set(GlRenderState::DestBlend, kGlBlendDestAlpha);
        set(GlRenderState::BlendOp, kGlBlendOpAdd);
    }
    // The fill is drawn by the fixed-function stage unless it chooses a program itself.
    programOverride_ = 0;
    if (marked && fillCover_.AnyCovered()) {
        // The same fill, cut down to what is left open: every pixel it shades gets what the whole
        // fill would give it.
        for (const GlFillRect& rect : fillCover_.OpenRects(kFillParts)) {
            fillScissor_ = true;
            fillRect_ = rect;
            fill();
        }
        // Cleared before any later draw, since ApplyPipelineState would otherwise go on cutting to
        // the last rectangle.
        fillScissor_ = false;
        // Nothing after it may be cut to its last part.
        context_->MakeCurrent();
        glDisable(GL_SCISSOR_TEST);
    } else {
        fill();
    }
    // The cover described the fill that has just been drawn and says nothing about a later one.
    fillCover_.Forget();
    state_ = now;
    fvf_ = fvf;
    stream_ = stream;
    streamOffset_ = streamOffset;
    streamStride_ = streamStride;
    indices_ = indices;
    programOverride_ = programOverride;
    recording_ = std::move(recording);
    // The saved state holds references to textures; replacing it lets them go.
    deferredState_ = GlDeviceState();
}

// Draws from the stream buffer. Bad arguments are refused before the pending fill is touched. The
// range check comes after SettleDeferredFill, so a draw refused there may already have flushed the
// fill.
GlResult GlDevice::DrawPrimitive(GlPrimitive type, uint32_t startVertex, uint32_t primitiveCount) {
    const CoverForgotten forget{coverCorners_, coverFaces_};
    GLenum mode = 0;
    uint32_t count = 0;
    if (!stream_ || primitiveCount == 0 || primitiveCount > kMaxPrimitives ||
        !PrimitiveShape(type, primitiveCount, &mode, &count))
        return kGlInvalidCall;
    const bool covers = SettleDeferredFill();
    // Worked out in 64 bits so that large arguments cannot wrap past the check. With offset 0,
    // start 4, 6 vertices and a stride of 24 the end is (4 + 6) * 24 = 240 bytes.
    uint64_t end =
        static_cast<uint64_t>(streamOffset_) + (static_cast<uint64_t>(startVertex) + count) * streamStride_;
    if (end > stream_->GetLength())
        return kGlInvalidCall;
    context_->MakeCurrent();
    // Coordinate wrapping changes the vertices of each triangle separately, so they are read back
    // from the buffer and drawn as a rewritten copy from memory.
    if (WrapsCoordinates(type)) {
        std::vector<uint8_t> vertices(static_cast<size_t>(count) * streamStride_);
        const GlResult read = stream_->Read(
            static_cast<uint32_t>(streamOffset_ + static_cast<uint64_t>(startVertex) * streamStride_),
            static_cast<uint32_t>(vertices.size()), vertices.data());
        if (GlFailed(read))
            return read;
        const GlResult drawn = DrawWrapped(type, primitiveCount, vertices.data(), streamStride_);
        if (GlSucceeded(drawn))
            TakeCover(covers);
        return drawn;
    }
    // The vertex data is not read back to look for opaque colours, so only a format without a
    // colour counts as opaque.
    GlResult r = PrepareDraw(fvf_, streamStride_, stream_.get(),
                             uintptr_t{streamOffset_} + stream_->DrawOffset(), (fvf_ & kGlFvfDiffuse) == 0);
    if (GlFailed(r))
        return r;
    glDrawArrays(mode, static_cast<GLint>(startVertex), static_cast<GLsizei>(count));
    ++drawCalls_;
    TakeCover(covers);
    return kGlOk;
}

// Wrapping concerns only triangles, only the first texture stage's wrap state, and only formats
// that carry texture coordinates.
bool GlDevice::WrapsCoordinates(GlPrimitive type) const {
    return (state_.render[RsIndex(GlRenderState::Wrap0)] & (kGlWrapU | kGlWrapV)) != 0 &&
           GlFvfTexCount(fvf_) > 0 &&
           (type == GlPrimitive::TriangleList || type == GlPrimitive::TriangleStrip ||
            type == GlPrimitive::TriangleFan);
}

// Rewrites the triangles as a plain list, since neighbours in a strip or fan may need different
// coordinates at a shared vertex. A strip of 4 triangles goes in with 6 vertices and comes out
// with 12. Nothing is drawn if the stride is too small or the rewrite fails.
GlResult GlDevice::DrawWrapped(GlPrimitive type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
    std::vector<uint8_t> wrapped;
    if (stride < GlFvfStride(fvf_) ||
        !GlWrapTriangles(type, primitiveCount, static_cast<const uint8_t*>(vertices), stride, GlFvfTexOffset(fvf_),
                         state_.render[RsIndex(GlRenderState::Wrap0)], &wrapped))
        return kGlInvalidCall;
    GlResult r = PrepareScratchDraw(wrapped.data(), wrapped.size(), stride);
    if (GlFailed(r))
        return r;
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(primitiveCount * 3));
    ++drawCalls_;
    return kGlOk;
}

// Draws from the stream through the index buffer. `baseVertex` is added to each index and may be
// negative; minIndex and numVertices describe the indices before that addition.
GlResult GlDevice::DrawIndexedPrimitive(GlPrimitive type, int32_t baseVertex, uint32_t minIndex,
                                        uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount) {
    const CoverForgotten forget{coverCorners_, coverFaces_};
    GLenum mode = 0;
    uint32_t count = 0;
    if (!stream_ || !indices_ || primitiveCount == 0 || primitiveCount > kMaxPrimitives ||
        !PrimitiveShape(type, primitiveCount, &mode, &count))
        return kGlInvalidCall;
    const bool covers = SettleDeferredFill();
    uint32_t indexSize = indices_->GetIndexFormat() == GlIndexFormat::Index32 ? 4 : 2;
    // Checks that the indices read lie inside the index buffer, in 64 bits: 36 two-byte indices
    // from number 6 need (6 + 36) * 2 = 84 bytes.
    if ((static_cast<uint64_t>(startIndex) + count) * indexSize > indices_->GetLength())
        return kGlInvalidCall;
    context_->MakeCurrent();
    GlResult r = PrepareDraw(fvf_, streamStride_, stream_.get(),
                             uintptr_t{streamOffset_} + stream_->DrawOffset(), (fvf_ & kGlFvfDiffuse) == 0);
    if (GlFailed(r))
        return r;
    // The index buffer binding belongs to the vertex array object, so it is made after PrepareDraw
    // has bound that object.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->GlName());
    const GLenum indexType = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // GL takes a byte offset into the bound buffer, passed as a pointer. Index 6 at two bytes each
    // starts 12 bytes after DrawOffset.
    const auto* first =
        reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * indexSize + indices_->DrawOffset());
    // The span of vertices lets the driver fetch and shade them in one sweep instead of looking each
    // index up.
    if (numVertices != 0 && numVertices - 1 <= UINT32_MAX - minIndex)
        glDrawRangeElementsBaseVertex(mode, minIndex, minIndex + numVertices - 1, static_cast<GLsizei>(count),
                                      indexType, first, baseVertex);
    else
        glDrawElementsBaseVertex(mode, static_cast<GLsizei>(count), indexType, first, baseVertex);
    ++drawCalls_;
    TakeCover(covers);
    return kGlOk;
}

// Draws vertices straight from the caller's memory, which must hold the full vertex count times
// the stride. They are uploaded before the call returns, so the caller may reuse the memory
// afterwards.
GlResult GlDevice::DrawPrimitiveUp(GlPrimitive type, uint32_t primitiveCount, const void* vertices,
                                   uint32_t stride) {
    const CoverForgotten forget{coverCorners_, coverFaces_};
    GLenum mode = 0;
    uint32_t count = 0;
    if (vertices == nullptr || primitiveCount == 0 || primitiveCount > kMaxPrimitives ||
        !PrimitiveShape(type, primitiveCount, &mode, &count))
        return kGlInvalidCall;
    const bool covers = SettleDeferredFill();
    context_->MakeCurrent();
    // Drawing from memory forgets the stream source.
    stream_.reset();
    if (WrapsCoordinates(type)) {
        const GlResult drawn = DrawWrapped(type, primitiveCount, vertices, stride);
        if (GlSucceeded(drawn))
            TakeCover(covers);
        return drawn;
    }
    GlResult r = PrepareScratchDraw(vertices, static_cast<uint64_t>(count) * stride, stride);
    if (GlFailed(r))
        return r;
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
    ++drawCalls_;
    TakeCover(covers);
    return kGlOk;
}

// Draws indexed vertices from memory. Both the stream and the index buffer set earlier are
// forgotten, so a later buffer draw has to set them again.
GlResult GlDevice::DrawIndexedPrimitiveUp(GlPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                          uint32_t primitiveCount, const void* indices,
                                          GlIndexFormat indexFormat, const void* vertices, uint32_t stride) {
    const CoverForgotten forget{coverCorners_, coverFaces_};
    GLenum mode = 0;
    uint32_t count = 0;
    if (vertices == nullptr || indices == nullptr || numVertices == 0 || primitiveCount == 0 ||
        primitiveCount > kMaxPrimitives || !PrimitiveShape(type, primitiveCount, &mode, &count))
        return kGlInvalidCall;
    const bool covers = SettleDeferredFill();
    uint32_t indexSize = indexFormat == GlIndexFormat::Index32 ? 4 : 2;
    context_->MakeCurrent();
    stream_.reset();
    indices_.reset();
    // Indices count from the start of the array, not from minIndex, so everything up to the last
    // vertex used is uploaded: minIndex 2 with 4 vertices of 24 bytes takes (2 + 4) * 24 = 144
    // bytes.
    GlResult r =
        PrepareScratchDraw(vertices, (static_cast<uint64_t>(minIndex) + numVertices) * stride, stride);
    if (GlFailed(r))
        return r;
    // After the preparation, for the same reason as in DrawIndexedPrimitive: the binding is stored
    // in the vertex array object.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, scratchIndices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(static_cast<uint64_t>(count) * indexSize),
                 indices, GL_STREAM_DRAW);
    glDrawElements(mode, static_cast<GLsizei>(count), indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                   nullptr);
    ++drawCalls_;
    TakeCover(covers);
    return kGlOk;
}

GlResult GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                 GlFormat format, GlPool pool, std::shared_ptr<GlTexture>* out) {
    GlResult r = GlTexture::Create(context_, width, height, levels, usage, format, pool, out);
    // Done whether or not the creation succeeded, so that the drawing target is bound again if
    // making the texture changed it.
    glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer_);
    return r;
}

GlResult GlDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GlPool pool,
                                      std::shared_ptr<GlBuffer>* out, const void* contents) {
    (void)fvf;
    return GlBuffer::Create(context_, GlBuffer::Kind::Vertex, length, usage, pool, GlIndexFormat::Index16,
                            out, contents);
}

GlResult GlDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, GlIndexFormat format, GlPool pool,
                                     std::shared_ptr<GlBuffer>* out, const void* contents) {
    return GlBuffer::Create(context_, GlBuffer::Kind::Index, length, usage, pool, format, out, contents);
}

// Reads a rectangle of the current target as 0xAARRGGBB values, top row first, since that is how
// targets are stored. Alpha comes back as it is in the target. The limits are compared by
// subtraction, so a large width cannot wrap past them.
GlResult GlDevice::ReadRenderTarget(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                                    std::vector<uint32_t>* argb) {
    if (argb == nullptr || width == 0 || height == 0 || x > targetWidth_ || y > targetHeight_ ||
        width > targetWidth_ - x || height > targetHeight_ - y)
        return kGlInvalidCall;
    FlushDeferredFill();
    context_->MakeCurrent();
    argb->assign(static_cast<size_t>(width) * height, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, currentFramebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // BGRA in a reversed packed integer puts blue in the lowest byte and alpha in the highest,
    // which is the ARGB layout of the result.
    glReadPixels(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb->data());
    return kGlOk;
}

// Reads the whole back buffer even when another target is bound.
GlResult GlDevice::ReadBackBuffer(std::vector<uint32_t>* argb) {
    if (argb == nullptr)
        return kGlInvalidCall;
    FlushDeferredFill();
    context_->MakeCurrent();
    argb->assign(static_cast<size_t>(params_.backBufferWidth) * params_.backBufferHeight, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(params_.backBufferWidth),
                 static_cast<GLsizei>(params_.backBufferHeight), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 argb->data());
    // The back buffer counts as having no alpha, and the stored one may be 0 from a clear or from
    // the marks of a deferred fill, so every pixel is returned opaque.
    for (uint32_t& p : *argb)
        p |= 0xFF000000u;
    glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer_);
    return kGlOk;
}

// Copies the whole back buffer, whichever target is bound; CopyTargetTo copies from the current
// target instead.
GlResult GlDevice::CopyBackBufferTo(const std::shared_ptr<GlTexture>& target, uint32_t width,
                                    uint32_t height) {
    return BlitInto(backFramebuffer_, params_.backBufferWidth, params_.backBufferHeight, target, width,
                    height);
}

GlResult GlDevice::CopyTargetTo(uint32_t sourceWidth, uint32_t sourceHeight,
                                const std::shared_ptr<GlTexture>& target, uint32_t width, uint32_t height) {
    if (sourceWidth == 0 || sourceHeight == 0 || sourceWidth > targetWidth_ || sourceHeight > targetHeight_)
        return kGlInvalidCall;
    return BlitInto(currentFramebuffer_, sourceWidth, sourceHeight, target, width, height);
}

// Scales the top-left part of a framebuffer into the top-left part of level 0 of a render-target
// texture. Both are stored top row first, so nothing is flipped. The target must be at least width
// by height.
GlResult GlDevice::BlitInto(unsigned source, uint32_t sourceWidth, uint32_t sourceHeight,
                            const std::shared_ptr<GlTexture>& target, uint32_t width, uint32_t height) {
    // The source may still lack its deferred fill, and the copy has to include it.
    FlushDeferredFill();
    if (!target || !target->IsRenderTarget() || width == 0 || height == 0)
        return kGlInvalidCall;
    GlSurfaceDesc d;
    target->GetLevelDesc(0, &d);
    if (width > d.width || height > d.height)
        return kGlInvalidCall;
    context_->MakeCurrent();
    unsigned fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target->GlName(), 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    // A blit is limited by the scissor, which an earlier draw may have left on.
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, static_cast<GLint>(sourceWidth), static_cast<GLint>(sourceHeight), 0, 0,
                      static_cast<GLint>(width), static_cast<GLint>(height), GL_COLOR_BUFFER_BIT, GL_LINEAR);
    // Rebinding comes first; deleting a framebuffer that is still bound would switch drawing to
    // the window's.
    glBindFramebuffer(GL_FRAMEBUFFER, currentFramebuffer_);
    glDeleteFramebuffers(1, &fb);
    return kGlOk;
}

} // namespace plat
