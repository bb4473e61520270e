// The parsed form of an LWOB surface sub-chunk area. Textures are not nested in the file: a
// texture sub-chunk opens a texture and the texture options after it apply to it; an image
// sub-chunk opens an image for the image options after it; SHDR opens a shader for SDAT.
#pragma once

#include "LightWave/LwObject.h"

#include <optional>
#include <string>
#include <vector>

// Every value keeps the data size it was read with.
struct LwSurf1Bytes4 {
    uint16_t size = 0;
    uint8_t bytes[4] = {0, 0, 0, 0}; // red, green, blue, pad as stored
};

struct LwSurf1Word {
    uint16_t size = 0;
    uint16_t value = 0;
};

struct LwSurf1Float {
    uint16_t size = 0;
    float value = 0;
};

struct LwSurf1Vector {
    uint16_t size = 0;
    float xyz[3] = {0, 0, 0};
};

struct LwSurf1Text {
    uint16_t size = 0;
    std::string text;
};

struct LwSurf1Words {
    uint16_t size = 0;
    uint16_t values[3] = {0, 0, 0};
};

struct LwSurf1Pair {
    uint16_t size = 0;
    uint16_t values[2] = {0, 0};
};

struct LwSurf1Longs {
    uint16_t size = 0;
    uint32_t values[2] = {0, 0};
};

struct LwSurf1Raw {
    uint16_t size = 0;
    int count = 0; // bytes kept, at most 4
    uint8_t bytes[4] = {0, 0, 0, 0};
};

struct LwImage1 {
    uint16_t size = 0;
    std::string fileName;
    std::optional<LwSurf1Words> sequence;    // IMSQ
    std::optional<LwSurf1Longs> layers;      // FLYR
    std::optional<LwSurf1Words> colourCycle; // IMCC
};

struct LwTexture1 {
    LwId kind = 0; // CTEX DTEX LTEX STEX RTEX TTEX BTEX
    uint16_t size = 0;
    std::string type;                                                    // such as "Planar Image Map"
    std::optional<LwSurf1Word> flags;                                    // TFLG
    std::optional<LwSurf1Text> reference;                                // TREF
    std::optional<LwSurf1Vector> textureSize, centre, falloff, velocity; // TSIZ TCTR TFAL TVEL
    std::optional<LwSurf1Bytes4> colour;                                 // TCLR
    std::optional<LwSurf1Word> value;                                    // TVAL
    std::optional<LwSurf1Float> amplitude;                               // TAMP
    std::optional<LwSurf1Float> floatParams[5];                          // TFP0..TFP4
    std::optional<LwSurf1Word> intParams[5];                             // TIP0..TIP4
    std::optional<LwSurf1Float> spareParams[5];                          // TSP0..TSP4
    std::optional<LwSurf1Word> frequencies;                              // TFRQ
    std::optional<LwImage1> image;                                       // TIMG
    std::optional<LwImage1> alpha;                                       // TALP
    std::optional<LwSurf1Pair> wrap;                                     // TWRP: width, height
    std::optional<LwSurf1Float> antialiasing;                            // TAAS
    std::optional<LwSurf1Float> opacity;                                 // TOPC
};

struct LwShader1 {
    uint16_t size = 0;
    std::string name;
    std::optional<std::vector<uint8_t>> data; // SDAT
};

struct LwSurface1 {
    std::optional<LwSurf1Bytes4> colour;                                                // COLR
    std::optional<LwSurf1Word> flags;                                                   // FLAG
    std::optional<LwSurf1Word> diffuse, luminosity, specular, reflection, transparency; // DIFF..TRAN
    std::optional<LwSurf1Float> diffuseValue, luminosityValue, specularValue, reflectionValue,
        transparencyValue;                        // VDIF..VTRN
    std::optional<LwSurf1Word> glossiness;        // GLOS
    std::optional<LwSurf1Word> reflectionMode;    // RFLT
    std::optional<LwImage1> reflectionImage;      // RIMG
    std::optional<LwSurf1Float> reflectionSeam;   // RSAN
    std::optional<LwSurf1Float> refractionIndex;  // RIND
    std::optional<LwSurf1Float> edgeTransparency; // EDGE
    std::optional<LwSurf1Float> smoothing;        // SMAN
    std::optional<LwSurf1Float> glow;             // GLOW
    std::optional<LwSurf1Pair> alpha;             // ALPH
    std::optional<LwSurf1Raw> spare;              // SPBF
    std::vector<LwTexture1> textures;             // at most 65,535
    std::vector<LwShader1> shaders;               // at most 65,535
};

constexpr size_t kLwSurf1MaxEntries = 65535;

// Parses an area into `surface` (cleared first), or into a new record when it is null; returns the
// surface (null only when a new record cannot be had). A record made here is released with delete
// after lw_free_surf1.
LwSurface1* lw_read_surf1(LwObjectDatabase* o, size_t size, const uint8_t* data, LwSurface1* surface);
// Releases everything the surface holds and clears it.
void lw_free_surf1(LwObjectDatabase* o, LwSurface1* surface);
// The n-th texture (from 0) of the kind that has an image; null when none.
const LwTexture1* lw_surf1_image_texture(LwObjectDatabase* o, const LwSurface1* surface, LwId kind, int n);
// Each appends one empty entry and returns it; null at the 16-bit limit or out of memory.
LwTexture1* lw_surf1_add_texture(LwObjectDatabase* o, LwSurface1* surface);
LwShader1* lw_surf1_add_shader(LwObjectDatabase* o, LwSurface1* surface);
