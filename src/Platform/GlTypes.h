/*
 * Supplies the result codes, state numbers and small structs that the rendering code passes
 * around, with a few constexpr helpers over them. Results are signed 32-bit codes tested by sign
 * through GlSucceeded and GlFailed. Flag sets are unscoped enums, so their values combine into
 * plain uint32_t masks, while scoped enums such as GlFormat and GlPool need a cast to become
 * numbers. The state counts are larger than every listed state number of their kind, so a table of
 * that length can be indexed by the number itself.
 */
#pragma once
// Value types of the rendering layer. Numeric values of states follow the
// classic fixed-function numbering so that data files and pass states can
// name them by number.

#include <array>
#include <cstdint>

namespace plat {

using GlResult = int32_t;

inline constexpr GlResult kGlOk = 0;
// Positive, so GlSucceeded accepts it; only a comparison with kGlOk tells the two apart.
inline constexpr GlResult kGlFalse = 1;
// The failure codes have the top bit set, so the cast makes them negative: 0x80004005 becomes
// -2147467259. GlFailed depends on this.
inline constexpr GlResult kGlFail = static_cast<int32_t>(0x80004005u);
inline constexpr GlResult kGlInvalidArg = static_cast<int32_t>(0x80070057u);
inline constexpr GlResult kGlOutOfMemory = static_cast<int32_t>(0x8007000Eu);
inline constexpr GlResult kGlInvalidCall = static_cast<int32_t>(0x8876086Cu);
inline constexpr GlResult kGlDeviceLost = static_cast<int32_t>(0x88760868u);
inline constexpr GlResult kGlDeviceNotReset = static_cast<int32_t>(0x88760869u);
inline constexpr GlResult kGlNotAvailable = static_cast<int32_t>(0x8876086Au);
inline constexpr GlResult kGlOutOfVideoMemory = static_cast<int32_t>(0x8876017Cu);

inline constexpr bool GlSucceeded(GlResult r) {
    return r >= 0;
}
inline constexpr bool GlFailed(GlResult r) {
    return r < 0;
}

enum class GlFormat : uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    A8 = 28,
    A8R3G3B2 = 29,
    X4R4G4B4 = 30,
    D32 = 71,
    D24X8 = 77,
    D16 = 80,
    // The DXT values are four-character codes in little-endian order: the bytes of Dxt1 in memory
    // are 'D', 'X', 'T', '1'.
    Dxt1 = 0x31545844,
    Dxt2 = 0x32545844,
    Dxt3 = 0x33545844,
    Dxt4 = 0x34545844,
    Dxt5 = 0x35545844,
};

// True for all five variants, although InfoOf in GlTexture.cpp maps only Dxt1, Dxt3 and Dxt5 to
// GL; a true answer does not mean that a texture can be made.
inline constexpr bool GlIsDxt(GlFormat f) {
    return f == GlFormat::Dxt1 || f == GlFormat::Dxt2 || f == GlFormat::Dxt3 || f == GlFormat::Dxt4 ||
           f == GlFormat::Dxt5;
}

enum class GlResourceType : uint32_t { Surface = 1, Texture = 3 };

enum GlUsage : uint32_t {
    kGlUsageNone = 0,
    // The one usage bit that changes how GlTexture behaves; the others are stored and handed back
    // by GetUsage and GetLevelDesc.
    kGlUsageRenderTarget = 0x1,
    kGlUsageDepthStencil = 0x2,
    kGlUsageWriteOnly = 0x8,
    kGlUsageDoNotClip = 0x20,
    kGlUsageDynamic = 0x200,
};

// GlTexture records the pool and reports it through GetLevelDesc, but creates its storage the same
// way for each value.
enum class GlPool : uint32_t { Default = 0, Managed = 1, SystemMem = 2 };

enum GlLockFlags : uint32_t {
    kGlLockNone = 0,
    // In GlTexture::LockRect this bit suppresses the upload at unlock and kGlLockDiscard
    // suppresses the read-back; kGlLockNoOverwrite has no effect there.
    kGlLockReadOnly = 0x10,
    kGlLockDiscard = 0x2000,
    kGlLockNoOverwrite = 0x1000,
};

enum class GlPrimitive : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

// Vertex layouts, identified by their flexible-vertex-format bits.
enum GlFvf : uint32_t {
    kGlFvfXyz = 0x002,
    kGlFvfXyzRhw = 0x004,
    kGlFvfNormal = 0x010,
    kGlFvfDiffuse = 0x040,
    kGlFvfTex1 = 0x100,
    // Two texture-coordinate pairs (the count field of the layout bits).
    kGlFvfTex2 = 0x200,
    // The combined layouts are the single bits joined by OR: 0x144 is 0x004 | 0x040 | 0x100, and
    // 0x152 is 0x002 | 0x010 | 0x040 | 0x100.
    kGlFvfXyzRhwDiffuse = 0x044,
    kGlFvfXyzRhwTex1 = 0x104,
    kGlFvfXyzRhwTex2 = 0x204,
    kGlFvfXyzRhwDiffuseTex1 = 0x144,
    kGlFvfXyzDiffuseTex1 = 0x142,
    kGlFvfXyzNormalDiffuseTex1 = 0x152,
};

// Byte size of one vertex of the layout, 0 for layouts the layer cannot draw.
uint32_t GlFvfStride(uint32_t fvf);
// Texture-coordinate pairs of a layout (0..2 here).
inline constexpr uint32_t GlFvfTexCount(uint32_t fvf) {
    // The count is a number in bits 8 to 11, not a set of flags: 0x204 gives 2 and 0x142 gives 1.
    return (fvf >> 8) & 0xFu;
}

enum class GlIndexFormat : uint32_t { Index16 = 101, Index32 = 102 };

enum class GlRenderState : uint32_t {
    ZEnable = 7,
    FillMode = 8,
    ShadeMode = 9,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    AlphaBlendEnable = 27,
    FogEnable = 28,
    SpecularEnable = 29,
    StencilEnable = 52,
    TextureFactor = 60,
    // Cylindrical wrapping of the texture coordinates of stage 0 (GlWrapBits).
    Wrap0 = 128,
    Lighting = 137,
    // Ambient light colour (ARGB); pre-transformed drawing ignores it.
    Ambient = 139,
    NormalizeNormals = 143,
    DiffuseMaterialSource = 145,
    AmbientMaterialSource = 147,
    ScissorTestEnable = 174,
    ColorWriteEnable = 168,
    BlendOp = 171,
};
// State numbers are sparse and the highest listed is 174, so a table of this length has slots that
// no listed state uses.
inline constexpr uint32_t kGlRenderStateCount = 210;

// Bits of GlRenderState::Wrap0: a coordinate is interpolated the short way round the cylinder,
// so u 0.9 to 0.1 crosses 1.0 instead of running back through 0.5.
enum GlWrapBits : uint32_t { kGlWrapU = 1, kGlWrapV = 2 };

enum GlBlend : uint32_t {
    kGlBlendZero = 1,
    kGlBlendOne = 2,
    kGlBlendSrcColor = 3,
    kGlBlendInvSrcColor = 4,
    kGlBlendSrcAlpha = 5,
    kGlBlendInvSrcAlpha = 6,
    kGlBlendDestAlpha = 7,
    kGlBlendInvDestAlpha = 8,
    kGlBlendDestColor = 9,
    kGlBlendInvDestColor = 10,
    kGlBlendSrcAlphaSat = 11,
};

enum GlBlendOp : uint32_t {
    kGlBlendOpAdd = 1,
    kGlBlendOpSubtract = 2,
    kGlBlendOpRevSubtract = 3,
    kGlBlendOpMin = 4,
    kGlBlendOpMax = 5,
};

enum GlCmp : uint32_t {
    kGlCmpNever = 1,
    kGlCmpLess = 2,
    kGlCmpEqual = 3,
    kGlCmpLessEqual = 4,
    kGlCmpGreater = 5,
    kGlCmpNotEqual = 6,
    kGlCmpGreaterEqual = 7,
    kGlCmpAlways = 8,
};

enum GlCull : uint32_t { kGlCullNone = 1, kGlCullCw = 2, kGlCullCcw = 3 };
enum GlFill : uint32_t { kGlFillPoint = 1, kGlFillWireframe = 2, kGlFillSolid = 3 };
enum GlMaterialSource : uint32_t { kGlMcsMaterial = 0, kGlMcsColor1 = 1, kGlMcsColor2 = 2 };

enum class GlSamplerState : uint32_t {
    AddressU = 1,
    AddressV = 2,
    MagFilter = 5,
    MinFilter = 6,
    MipFilter = 7,
    // The value is the bit pattern, not a converted integer: a bias of -1.0 is 0xBF800000.
    MipLodBias = 8, // float bits
};
inline constexpr uint32_t kGlSamplerStateCount = 14;
inline constexpr uint32_t kGlSamplerCount = 2;

enum GlTexFilter : uint32_t { kGlFilterNone = 0, kGlFilterPoint = 1, kGlFilterLinear = 2 };
enum GlAddress : uint32_t { kGlAddressWrap = 1, kGlAddressMirror = 2, kGlAddressClamp = 3 };

enum class GlStageState : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
};
// Numbering starts at 1, so slot 0 of a table this long stays unused and AlphaArg2 takes the last
// one.
inline constexpr uint32_t kGlStageStateCount = 7;
inline constexpr uint32_t kGlStageCount = 2;

enum GlTextureOp : uint32_t {
    kGlTopDisable = 1,
    kGlTopSelectArg1 = 2,
    kGlTopSelectArg2 = 3,
    kGlTopModulate = 4,
    kGlTopModulate2x = 5,
    kGlTopModulate4x = 6,
    kGlTopAdd = 7,
    kGlTopAddSigned = 8,
    // The numbering skips 9, so a table indexed by operation needs 11 entries.
    kGlTopSubtract = 10,
};

enum GlTextureArg : uint32_t { kGlTaDiffuse = 0, kGlTaCurrent = 1, kGlTaTexture = 2, kGlTaTFactor = 3 };

enum class GlTransform : uint32_t { World = 0, View = 1, Projection = 2 };

enum GlClearFlags : uint32_t { kGlClearTarget = 1, kGlClearZBuffer = 2, kGlClearStencil = 4 };

// Row-vector 4x4 matrix, m[row * 4 + column].
using GlMatrix = std::array<float, 16>;
// With row vectors a translation sits in m[12], m[13] and m[14], and in a product A * B the
// transform A applies first.
GlMatrix GlIdentityMatrix();

struct GlViewport {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    float minZ = 0.0f;
    float maxZ = 1.0f;
};

// LockRect fills both fields. For DXT formats pitch spans one row of 4x4 blocks, so the rows to
// walk number GlTexture::RowCount, not the pixel height.
struct GlLockedRect {
    int pitch = 0;
    uint8_t* bits = nullptr;
};

struct GlSurfaceDesc {
    GlFormat format = GlFormat::Unknown;
    uint32_t usage = 0;
    GlPool pool = GlPool::Managed;
    // The size of the level asked about, not of the whole texture: level 2 of a 256 x 64 texture
    // reports 64 x 16.
    uint32_t width = 0;
    uint32_t height = 0;
};

struct GlPresentParams {
    uint32_t backBufferWidth = 640;
    uint32_t backBufferHeight = 480;
    GlFormat backBufferFormat = GlFormat::X8R8G8B8;
    bool windowed = true;
    GlFormat depthFormat = GlFormat::D16;
    uint32_t refreshRate = 0;
    bool waitVsync = false;
};

} // namespace plat
