/*
 * Runs the qfdata lws command on scene files written to a test folder and checks its output,
 * errors and exit codes. One scene text serves both the test with sample times and the one
 * without. The tool exits with 1 for a scene it cannot load and with 2 for arguments it cannot
 * use.
 */
#include "Support/PlatformTestFolder.h"
#include "Support/ToolRunner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

ToolRun RunLws(const PlatformTestFolder& folder, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"lws"};
    all.insert(all.end(), args.begin(), args.end());
    return RunQfdata(all, folder.Path());
}

// ParentItem 10000000 and 10000001 mean the first and second object, printed as items 1 and 2. The
// ship's three channels are x, heading in radians and y scale.
const char* kScene =
    "LWSC\n3\n\nFirstFrame 1\nLastFrame 48\nFrameStep 1\nPreviewFirstFrame 0\nPreviewLastFrame 24\n"
    "FramesPerSecond 24\nLoadObjectLayer 1 Objects/ship.lwo\nObjectMotion\nNumChannels 3\n"
    "Channel 0\n{ Envelope\n  2\n  Key 0 0 3 0 0 0 0 0 0\n  Key 10 2 3 0 0 0 0 0 0\n"
    "  Behaviors 1 1\n}\nChannel 3\n{ Envelope\n  1\n  Key 1.5707963267948966 0 0 0 0 0 0 0 0\n"
    "  Behaviors 1 1\n}\nChannel 7\n{ Envelope\n  1\n  Key 2 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n"
    "AddNullObject Turret\nParentItem 10000000\nAddLight\nLightName Sun\nAddCamera\n"
    "CameraName Camera\nParentItem 10000001\n";

TEST(QfdataLwsTest, PrintsSettingsItemsAndSampledMotion) {
    PlatformTestFolder folder;
    Write(folder.Path() + "/a.lws", kScene);
    // Times are in seconds like the keys: 1 lies halfway to the key at 2, so x is 10 * 1 / 2 = 5.
    // The camera stays at 0 although item 1, above it in the parent chain, moves, because the
    // printed motion is the item's own, without its parents'.
    const ToolRun run = RunLws(folder, {folder.Path() + "/a.lws", "0", "1", "3.5"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The scene sets no preview frame step, yet a step of 1 is printed.
    const std::string head = "version 3\nfirst frame 1\nlast frame 48\nframe step 1\npreview first frame 0\n"
                             "preview last frame 24\npreview frame step 1\nframes per second 24\nitems 4\n"
                             "item 1 object parent 0 name ship:Layer1\nitem 2 object parent 1 name Turret\n"
                             "item 3 light parent 0 name Sun\nitem 4 camera parent 2 name Camera\n";
    ASSERT_EQ(run.out.substr(0, head.size()), head) << run.out;
    // Linear x between the keys, constant after the last; a quarter turn of heading; y scale 2.
    for (const char* fact :
         {"item 1 time 0 position 0 0 0\n", "item 1 time 1 position 5 0 0\n",
          "item 1 time 3.5 position 10 0 0\n", "item 1 time 1 rotation 90 0 0\n",
          "item 1 time 1 scale 1 2 1\n", "item 4 time 3.5 position 0 0 0\n", "item 4 time 3.5 scale 1 1 1\n"})
        EXPECT_NE(run.out.find(fact), std::string::npos) << fact << run.out;
    // Three lines per item and time.
    size_t lines = 0;
    for (char c : run.out)
        lines += c == '\n';
    // The head has 13 lines, nine of settings and count and four of items. Then 4 items at 3 times
    // with 3 lines each add 36, which makes 49.
    EXPECT_EQ(lines, 13u + 4 * 3 * 3);
}

TEST(QfdataLwsTest, WithoutTimesOnlyTheItemsArePrinted) {
    PlatformTestFolder folder;
    Write(folder.Path() + "/a.lws", kScene);
    const ToolRun run = RunLws(folder, {folder.Path() + "/a.lws"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find(" time "), std::string::npos);
}

TEST(QfdataLwsTest, FailuresExitNonZeroWithTheError) {
    PlatformTestFolder folder;
    Write(folder.Path() + "/empty.lws", "");
    Write(folder.Path() + "/bad.lws",
          "LWSC\n3\nAddNullObject A\nObjectMotion\nNumChannels 1\nChannel 0\n{ Envelope\n");
    struct Case {
        std::string file;
        std::string error;
    } cases[] = {
        {"missing.lws", "error 2 file open error"},
        {"empty.lws", "error 7 bad file format"},
        {"bad.lws", "error 7 bad file format"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunLws(folder, {folder.Path() + "/" + c.file});
        EXPECT_EQ(run.exitCode, 1) << c.file;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(RunLws(folder, {}).exitCode, 2);
    // The empty file alone gives 1, so the 2 shows that the bad time decides the exit code.
    EXPECT_EQ(RunLws(folder, {folder.Path() + "/empty.lws", "soon"}).exitCode, 2);
}

} // namespace
