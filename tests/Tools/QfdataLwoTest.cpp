/*
 * Writes a small LWOB object file, runs the qfdata lwo command on it and compares the whole
 * printed summary with the expected text.
 */
#include "Support/LwoWriter.h"
#include "Support/PlatformTestFolder.h"
#include "Support/ToolRunner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An LWOB triangle whose surface has an image texture; the summary lists the texture layer and the
// clip the image became.
TEST(QfdataLwoTest, SummaryOfAnLwobObjectWithATexture) {
    PlatformTestFolder dir;
    LwoWriter w;
    w.Begin("PNTS").Vec(0, 0, 0).Vec(1, 0, 0).Vec(0, 1, 0).End();
    w.Begin("SRFS").S0("A").End();
    // One polygon: a corner count of 3, three point indices from 0, then the surface number, which
    // counts from 1 and so means "A" in SRFS.
    w.Begin("POLS").U2(3).U2(0).U2(1).U2(2).U2(1).End();
    w.Begin("SURF").S0("A");
    // Bytes are printed as fractions of 255: 128 / 255 gives 0.5020.
    w.BeginSub("COLR").U1(255).U1(128).U1(0).U1(0).End();
    w.BeginSub("CTEX").S0("Cubic Image Map").End();
    // TIMG belongs to the texture that CTEX opened, so it has to follow it.
    w.BeginSub("TIMG").S0("C:\\tex\\wood.tga").End();
    w.End();
    const std::string path = dir.Path() + "/old.lwo";
    ASSERT_TRUE(LwoWriteFile(path, LwoForm("LWOB", w.Bytes())));
    const ToolRun run = RunQfdata({"lwo", path}, dir.Path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "format LWOB\n"
                       "layers 1\n"
                       "points 3\n"
                       "polygons 1\n"
                       "polygons with 3 corners 1\n"
                       "triangles 1\n"
                       "surfaces 1\n"
                       "surface \"A\" colour 1.0000 0.5020 0.0000 textures 1\n"
                       "texture \"A\" channel 0x01 layer 0 projection 3 image \"C:\\tex\\wood.tga\" uv \"\"\n"
                       "clips 1\n"
                       "clip 1 \"C:\\tex\\wood.tga\"\n"
                       "envelopes 0\n");
}

} // namespace
