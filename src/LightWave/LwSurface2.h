// The parsed form of an LWO2 surface sub-chunk area: one optional value per sub-chunk kind and the
// texture blocks in file order.
#pragma once

#include "LightWave/LwObject.h"

#include <optional>
#include <string>
#include <vector>

struct LwSurfValue {
    uint16_t size = 0;
    float value = 0;
    uint32_t envelope = 0;
};

struct LwSurfColour {
    uint16_t size = 0;
    float rgb[3] = {0, 0, 0};
    uint32_t envelope = 0;
};

struct LwSurfWord {
    uint16_t size = 0;
    uint16_t value = 0;
};

struct LwSurfIndex {
    uint16_t size = 0;
    uint32_t index = 0;
};

struct LwSurfGlow {
    uint16_t size = 0, type = 0;
    float intensity = 0;
    uint32_t intensityEnvelope = 0;
    float glowSize = 0;
    uint32_t sizeEnvelope = 0;
};

struct LwSurfLine {
    uint16_t size = 0, flags = 0;
    float lineSize = 0;
    uint32_t sizeEnvelope = 0;
    float rgb[3] = {0, 0, 0};
    uint32_t colourEnvelope = 0;
};

struct LwSurfAlpha {
    uint16_t size = 0, mode = 0;
    float value = 0;
};

struct LwSurfVertexColour {
    uint16_t size = 0;
    float intensity = 0;
    uint32_t envelope = 0;
    LwId type = 0;
    std::string name;
};

struct LwBlockHeader {
    uint16_t size = 0;
    std::string ordinal;
    std::optional<LwId> channel;
    std::optional<std::string> name;
    std::optional<LwSurfGlow> opacity; // type, opacity and its envelope (glowSize unused)
    std::optional<uint16_t> enabled, negative, axis;
};

struct LwTextureMapping {
    uint16_t size = 0;
    std::optional<LwSurfColour> centre, scale, rotation; // VEC12 and envelope each
    std::optional<std::string> referenceObject;
    std::optional<LwSurfColour> falloff; // vector and envelope; falloffType holds the type
    uint16_t falloffType = 0;
    std::optional<uint16_t> coordinateSystem;
};

struct LwTextureBlock {
    uint16_t size = 0;
    LwId headerKind = 0;
    std::optional<LwBlockHeader> header;
    std::optional<LwTextureMapping> mapping;
    std::optional<uint16_t> projection, axis, flags, pixelBlending;
    std::optional<uint32_t> image;
    std::optional<std::pair<uint16_t, uint16_t>> wrap;
    std::optional<LwSurfValue> wrapWidth, wrapHeight, amplitude;
    std::optional<std::string> uvMap;
    std::optional<std::pair<uint16_t, float>> antialias, sticky;
    std::optional<LwSurfColour> colour;
    std::optional<std::vector<float>> values, floatParams;
    std::optional<std::vector<int16_t>> intParams;
    std::optional<std::vector<uint32_t>> envelopeParams;
    std::optional<float> gradientStart, gradientEnd;
    std::optional<std::string> functionName;
    std::vector<uint8_t> functionData;
};

struct LwSurface {
    std::optional<LwSurfColour> colour;
    std::optional<LwSurfValue> diffuse, luminosity, specular, reflection, transparency, translucency,
        sharpness, glossiness, bump;
    std::optional<float> smoothing;
    std::optional<LwSurfWord> reflectionOptions, sidedness;
    std::optional<LwSurfIndex> reflectionImage;
    std::optional<LwSurfValue> reflectionSeam, refractionIndex, colourHighlights;
    std::optional<LwSurfWord> refractionOptions;
    std::optional<LwSurfIndex> refractionImage;
    std::optional<LwSurfValue> refractionSeam, colourFilter, additiveTransparency;
    std::optional<float> alphaValue;
    std::optional<LwSurfValue> glowValue;
    std::optional<LwSurfGlow> glow;
    std::optional<LwSurfLine> line;
    std::optional<LwSurfColour> lineColour;
    std::optional<LwSurfValue> lineSize;
    std::optional<LwSurfAlpha> alpha;
    std::optional<std::string> comment;
    std::optional<LwSurfVertexColour> vertexColour;
    std::optional<LwSurfValue> reflectionBlur, refractionBlur;
    std::vector<LwTextureBlock> blocks; // at most 65,535
};

// Parses a surface sub-chunk area into `surface` (cleared first), or into a new record when it is
// null; returns the surface (null only when a new record cannot be had).
LwSurface* lw_read_surf2(LwObjectDatabase* o, size_t size, const uint8_t* data, LwSurface* surface);
// Clears the surface; a record made by lw_read_surf2 is released with delete.
void lw_free_surf2(LwObjectDatabase* o, LwSurface* surface);
// The byte length of the area as lw_write_surf2 writes it; stores each value's data size. A
// sub-chunk or block that would not fit its 16-bit size is left out.
int lw_surf2_size(LwObjectDatabase* o, LwSurface* surface);
// Writes the area into a buffer of `capacity` bytes; the bytes written, or 0 when the buffer cannot
// hold them (nothing is written then).
int lw_write_surf2(LwObjectDatabase* o, uint8_t* buffer, size_t capacity, LwSurface* surface);
// The n-th block (from 0) of the channel that names an image, or null.
const LwTextureBlock* lw_surf2_image_block(LwObjectDatabase* o, const LwSurface* surface, LwId channel,
                                           int n);
