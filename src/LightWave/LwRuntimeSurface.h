// One flat record per stored surface with colours, shading values and texture layers, in the same
// form for both object formats; built on first request from the stored chunk.
#pragma once

#include "LightWave/LwObject.h"

constexpr uint8_t kLwSurfSmoothing = 0x01;
constexpr uint8_t kLwSurfReflectionImage = 0x08;
constexpr uint8_t kLwSurfDoubleSided = 0x20;
constexpr uint8_t kLwSurfColourHighlights = 0x02; // flags B
constexpr uint8_t kLwSurfRefractionImage = 0x04;  // flags B

struct LwEnvCurve;

struct LwColor4 {
    float r = 0, g = 0, b = 0, a = 0;
};

struct LwRuntimeTexture {
    uint8_t flagsA = 0; // 0x02 image, 0x04 alpha image
    uint8_t flagsB = 0; // 0x01 reference object
    uint16_t channelMask = 0;
    uint16_t layer = 0;
    uint16_t projection = 0;
    uint16_t axis = 0;
    float opacity = 1.0f;
    uint16_t opacityType = 0;
    uint16_t negative = 0;
    float size[3] = {1, 1, 1};
    float centre[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};
    float amplitude = 1.0f;
    float wrapAmount[2] = {1, 1};
    uint16_t wrapType[2] = {1, 1};
    char image[kLwTextSize] = {};
    char alphaImage[kLwTextSize] = {};
    char referenceObject[kLwTextSize] = {};
    char uvMap[kLwTextSize] = {};
    // Envelopes evaluated at every change of the object's time; null when absent.
    LwEnvCurve* opacityEnvelope = nullptr;
    LwEnvCurve* sizeEnvelope[3] = {}; // x y z, all three or none
    LwEnvCurve* centreEnvelope[3] = {};
    LwEnvCurve* rotationEnvelope[3] = {};
    double transform[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    LwRuntimeTexture* next = nullptr;
};

struct LwRuntimeSurface {
    char name[kLwTextSize] = {};
    uint16_t format = 0;
    uint8_t flagsA = 0;
    uint8_t flagsB = 0;
    double time = 0;
    LwColor4 colour{0.78f, 0.78f, 0.78f, 1.0f};
    LwColor4 diffuseColour{0.78f, 0.78f, 0.78f, 1.0f};
    LwColor4 specularColour{};
    float specularPower = 0;
    LwColor4 luminousColour{};
    float diffuse = 1.0f, specular = 0, luminosity = 0, reflection = 0, refractionIndex = 1.0f;
    float smoothingAngle = 1.56207f;
    float transparency = 0, colourHighlights = 0;
    uint16_t reflectionOptions = 0;
    char reflectionImage[kLwTextSize] = {};
    float reflectionSeam = 0;
    uint16_t refractionOptions = 0;
    char refractionImage[kLwTextSize] = {};
    float refractionSeam = 0;
    char vertexColourMap[kLwTextSize] = {};
    LwId vertexColourType = 0;
    // Envelopes evaluated at every change of the object's time; null when absent.
    LwEnvCurve* colourEnvelope[3] = {}; // red green blue, all three or none
    LwEnvCurve* diffuseEnvelope = nullptr;
    LwEnvCurve* specularEnvelope = nullptr;
    LwEnvCurve* luminosityEnvelope = nullptr;
    LwEnvCurve* reflectionEnvelope = nullptr;
    LwEnvCurve* refractionEnvelope = nullptr;
    LwEnvCurve* transparencyEnvelope = nullptr;
    LwEnvCurve* highlightsEnvelope = nullptr;
    char uvFile[kLwTextSize] = {};
    char comment[kLwTextSize] = {};
    int textureCount = 0;
    LwRuntimeTexture* textures = nullptr;
    LwRuntimeTexture* currentTexture = nullptr;
};

LwRuntimeSurface* lw_rsurf_create(LwObjectDatabase* o, const char* name);
// Built on first request; the same record afterwards, its envelopes evaluated again whenever the
// object's time has changed since the last request.
LwRuntimeSurface* lw_rsurf_get(LwObjectDatabase* o, int surfaceIndex);
// As lw_rsurf_get, but a missing surface gives a shared record of the defaults instead of null.
const LwRuntimeSurface* lw_rsurf_get_or_default(LwObjectDatabase* o, int surfaceIndex);
// Texture layers of a channel in the stored surface's chunk: 1..8 are the LWO2 channels COLR DIFF
// LUMI SPEC REFL TRAN BUMP TRNL, 1..7 the LWOB texture kinds CTEX DTEX LTEX STEX RTEX TTEX BTEX; 0 for
// an unknown surface, channel or format.
int lw_rsurf_texture_count(LwObjectDatabase* o, int surfaceIndex, int channel);
int lw_rsurf_free(LwObjectDatabase* o, LwRuntimeSurface* s);
LwRuntimeTexture* lw_rtex_add(LwObjectDatabase* o, LwRuntimeSurface* s);
LwRuntimeTexture* lw_rtex_find(LwObjectDatabase* o, LwRuntimeSurface* s, uint16_t channelMask, int n);
