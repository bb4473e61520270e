#pragma once
// Lays an object description out as an LWO2 file: TAGS, then per layer LAYR, PNTS, BBOX, VMAPs,
// POLS FACE and PTAG SURF, then CLIPs and SURFs. Every chunk body comes out even-sized, so no
// pad byte is ever needed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Lwo2VertexMap {
    std::string type; // four characters: "TXUV", "RGB ", "RGBA", "WGHT"
    int dimension = 0;
    std::string name;
    std::vector<uint32_t> points;
    std::vector<float> values; // dimension values per point, in point order
};

struct Lwo2Polygon {
    std::vector<uint32_t> points; // corners in LightWave order (clockwise seen from the front)
    uint16_t surfaceTag = 0;      // index into the object's tags
};

struct Lwo2Layer {
    uint16_t number = 0;
    uint16_t flags = 0;
    std::array<float, 3> pivot{0, 0, 0};
    std::string name;
    int parent = -1; // layer number, -1 for none
    std::vector<std::array<float, 3>> points;
    std::vector<Lwo2Polygon> polygons;
    std::vector<Lwo2VertexMap> vmaps;
};

// An image map on the colour channel, placed through a UV map.
struct Lwo2Texture {
    uint32_t clip = 0;
    std::string uvMap;
};

struct Lwo2Surface {
    std::string name;
    std::array<float, 3> colour{0.8f, 0.8f, 0.8f};
    float diffuse = 1.0f;
    float luminosity = 0.0f;
    float specular = 0.0f;
    float transparency = 0.0f;
    float smoothing = 0.0f;       // radians; 0 leaves the surface faceted
    uint16_t sidedness = 1;       // 1 front only, 3 both sides
    std::string vertexColourType; // "RGB " or "RGBA" with a map name, or empty
    std::string vertexColourMap;
    std::optional<Lwo2Texture> texture;
};

struct Lwo2Clip {
    uint32_t index = 0;
    std::string file; // neutral form ("/" separators)
};

struct Lwo2Object {
    std::vector<std::string> tags;
    std::vector<Lwo2Layer> layers;
    std::vector<Lwo2Clip> clips;
    std::vector<Lwo2Surface> surfaces;
};

class Lwo2FileWriter {
public:
    // The whole file; an empty result with `error` set when the object cannot be written
    // (out-of-range index, too many corners, text too long, chunk too big).
    static std::vector<uint8_t> Write(const Lwo2Object& object, std::string& error);
    static bool WriteFile(const Lwo2Object& object, const std::string& path, std::string& error);
};
