// qfdata sphere: ten shape files of exactly one shape each, the first a plain ball with unit
// normals, the poles' normals left at zero, and the others no longer round.
#include "Support/SoundTestFiles.h"
#include "Support/ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads the file as raw floats in the machine's own byte order. Bytes left over after the last
// whole float are dropped, and a file that can't be opened gives an empty vector.
std::vector<float> ReadFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

TEST(QfdataSphere, WritesTenShapesOfOneSizeFromABallToLobedOnes) {
    SoundScratchDir dir;
    ASSERT_EQ(RunQfdata({"sphere", dir.File("out")}, dir.File("")).exitCode, 0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j <= i; ++j) {
            const std::string file = dir.File("out/Shape" + std::to_string(i) + std::to_string(j) + ".bin");
            // 2112 vertices of six 4-byte floats make 50688 bytes. This must be a fatal check,
            // since the loop below indexes up to float 12671 without looking at the size.
            ASSERT_EQ(std::filesystem::file_size(file), 50688u) << file;
            const std::vector<float> v = ReadFloats(file);
            float least = 1e9f, most = 0.0f;
            for (std::size_t k = 0; k < 2112; ++k) {
                const float* p = &v[k * 6];
                const float r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
                least = std::min(least, r);
                most = std::max(most, r);
                const float n = std::sqrt(p[3] * p[3] + p[4] * p[4] + p[5] * p[5]);
                // The first and last 64 vertices are the two poles, whose normals are expected to
                // have length zero.
                const bool pole = k < 64 || k >= 2048;
                EXPECT_NEAR(n, pole ? 0.0f : 1.0f, 1e-3f) << file << " " << k;
            }
            // Shape00 alone must keep one radius throughout; the other nine need a spread above
            // 0.1.
            if (i == 0)
                EXPECT_NEAR(most - least, 0.0f, 1e-4f);
            else
                EXPECT_GT(most - least, 0.1f) << file;
        }
    EXPECT_NE(RunQfdata({"sphere"}, dir.File("")).exitCode, 0);
}

} // namespace
