// qfdata sphere OUTDIR: writes the ten shapes of the morphing sphere into OUTDIR as ShapeIJ.bin
// (i 0..3, j 0..i): 33 rings of 64 vertices, each position then normal as little-endian floats.
// Shape 00 is a plain ball; the others grow lobes round the equator (more with i) and bulge or
// pinch at the poles (by j). Normals follow the surface; at the poles they are left at zero for
// the game to replace with the ball's own.
#include "Commands.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRings = 33;
constexpr int kSegments = 64;
constexpr float kRadius = 2.2f;
constexpr float kPi = std::numbers::pi_v<float>;

float Radius(int i, int j, float a, float b) {
    if (i == 0)
        return kRadius;
    const float lobes = 0.12f * static_cast<float>(i) * std::cos(static_cast<float>(i + 2) * b);
    const float poles = 0.1f * static_cast<float>(j) * std::cos(2.0f * a);
    return kRadius * (1.0f + std::sin(a) * lobes + poles);
}

struct V3 {
    float x, y, z;
};

V3 Point(int i, int j, float a, float b) {
    const float r = Radius(i, j, a, b);
    return {r * std::sin(a) * std::cos(b), r * std::sin(a) * std::sin(b), r * std::cos(a)};
}

std::vector<float> Shape(int i, int j) {
    std::vector<float> out;
    const float step = kPi / 32.0f;
    for (int r = 0; r < kRings; ++r)
        for (int s = 0; s < kSegments; ++s) {
            const float a = static_cast<float>(r) * step;
            const float b = static_cast<float>(s) * step;
            const V3 p = Point(i, j, a, b);
            V3 n{0.0f, 0.0f, 0.0f};
            if (r != 0 && r != kRings - 1) {
                const float e = 0.001f;
                const V3 pa = Point(i, j, a + e, b), pb = Point(i, j, a, b + e);
                const V3 da{pa.x - p.x, pa.y - p.y, pa.z - p.z}, db{pb.x - p.x, pb.y - p.y, pb.z - p.z};
                n = {da.y * db.z - da.z * db.y, da.z * db.x - da.x * db.z, da.x * db.y - da.y * db.x};
                const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                n = {n.x / l, n.y / l, n.z / l};
            }
            out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
    return out;
}

} // namespace

int QfdataSphere(int argc, char** argv) {
    if (argc != 1) {
        std::fprintf(stderr, "qfdata sphere: usage: sphere OUTDIR\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[0], error);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j <= i; ++j) {
            const std::vector<float> shape = Shape(i, j);
            const std::string path = std::string(argv[0]) + "/Shape" + std::to_string(i) + std::to_string(j) + ".bin";
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(shape.data()),
                       static_cast<std::streamsize>(shape.size() * sizeof(float)));
            if (!file) {
                std::fprintf(stderr, "qfdata sphere: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    return 0;
}
