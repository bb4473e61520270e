/*
 * Drives WaveDecoder over small wave images that are built in memory, written to a scratch folder
 * and opened by path. Write supplies the path, then each test checks what Open accepted, the
 * length in frames, and what Read, Seek and Tell report. Unless a case changes the layout, the
 * images are 16-bit stereo, so one frame is 4 bytes and the expected lengths are the data size
 * divided by 4. Two parameterised suites vary the header: one over sizes that must open, one over
 * formats that must be refused.
 */
#include "Sound/WaveDecoder.h"

#include "Support/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class WaveDecoderTest : public ::testing::Test {
protected:
    std::string Write(const std::vector<uint8_t>& bytes) {
        // The counter gives every image its own name, t0.wav then t1.wav, so a test that writes
        // several does not overwrite an earlier one.
        const std::string path = dir.File(std::string("t").append(std::to_string(counter++)).append(".wav"));
        WriteBytes(path, bytes);
        return path;
    }

    SoundDiskFiles files;
    SoundScratchDir dir;
    int counter = 0;
};

struct FmtCase {
    uint32_t fmtSize;
    bool listChunk;
};

class WaveFmtSizeTest : public WaveDecoderTest, public ::testing::WithParamInterface<FmtCase> {};

// A 16-byte fmt chunk lacks the extra-size field; longer ones are read as 18 bytes and skipped.
TEST_P(WaveFmtSizeTest, AcceptsPcmAndFindsTheData) {
    WavLayout layout;
    layout.fmtSize = GetParam().fmtSize;
    layout.listChunk = GetParam().listChunk;
    // Six 16-bit samples are 12 bytes, which is 3 stereo frames.
    const std::vector<uint8_t> data = Pcm16Bytes({1, 2, 3, 4, 5, 6});
    WaveDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(MakeWav(layout, data)).c_str()));
    EXPECT_EQ(decoder.GetFormat().extraSize, 0);
    EXPECT_EQ(decoder.GetChannels(), 2u);
    EXPECT_EQ(decoder.GetRate(), 22050u);
    EXPECT_EQ(decoder.GetBits(), 16u);
    EXPECT_EQ(decoder.GetLength(), 3u);
    std::vector<uint8_t> out(100);
    // A request larger than the data returns the 12 bytes there are, and the next read returns 0,
    // so running out is not reported as an error.
    ASSERT_EQ(decoder.Read(out.data(), 100), 12);
    out.resize(12);
    EXPECT_EQ(out, data);
    EXPECT_EQ(decoder.Read(out.data(), 4), 0);
}

// 21 is the one odd size here. RIFF chunks start on even offsets, so it exercises the step from an
// odd-length chunk to the one after it.
INSTANTIATE_TEST_SUITE_P(Sizes, WaveFmtSizeTest,
                         ::testing::Values(FmtCase{16, false}, FmtCase{18, false}, FmtCase{20, false},
                                           FmtCase{21, true}, FmtCase{16, true}));

TEST_F(WaveDecoderTest, StereoSixteenBitThousandBytesIs250Frames) {
    WaveDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(MakeWav(WavLayout{}, std::vector<uint8_t>(1000, 0))).c_str()));
    EXPECT_EQ(decoder.GetLength(), 250u);
}

struct RefusedCase {
    const char* name;
    WavLayout layout;
};

class WaveRefusedTest : public WaveDecoderTest, public ::testing::WithParamInterface<RefusedCase> {};

// A refused file must look the same as no file: length 0 and reads that return 0, with nothing
// left over from the header that was parsed.
TEST_P(WaveRefusedTest, OpenFailsAndLeavesTheDecoderClosed) {
    WaveDecoder decoder;
    EXPECT_FALSE(decoder.Open(Write(MakeWav(GetParam().layout, std::vector<uint8_t>(16, 0))).c_str()));
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_EQ(decoder.GetLength(), 0u);
    uint8_t byte;
    EXPECT_EQ(decoder.Read(&byte, 1), 0);
}

WavLayout Tag(uint16_t tag) {
    WavLayout s;
    s.formatTag = tag;
    return s;
}

// Two channels of 16 bits need a block align of 4, so the value 2 used below contradicts the other
// fields and the file is refused.
WavLayout Align(uint16_t align) {
    WavLayout s;
    s.blockAlign = align;
    return s;
}

WavLayout ShortFmt() {
    WavLayout s;
    s.fmtSize = 4; // too short to hold a PCM tag and layout
    return s;
}

// The last argument names each case after its name field. GoogleTest needs those names to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Formats, WaveRefusedTest,
                         ::testing::Values(RefusedCase{"float", Tag(3)}, RefusedCase{"adpcm", Tag(2)},
                                           RefusedCase{"extensible", Tag(0xFFFE)},
                                           RefusedCase{"align", Align(2)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Tag 1 with every layout field zero passes the layout check; nothing is measured in frames.
TEST_F(WaveDecoderTest, ZeroLayoutOpensWithoutFrames) {
    WaveDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(MakeWav(ShortFmt(), std::vector<uint8_t>(16, 0))).c_str()));
    // Sixteen data bytes cannot be divided into frames of zero bytes, so length and position have
    // to come back as 0 without a division by zero.
    EXPECT_EQ(decoder.GetLength(), 0u);
    EXPECT_EQ(decoder.Tell(), 0u);
}

TEST_F(WaveDecoderTest, MissingOrEmptyNamesFail) {
    WaveDecoder decoder;
    EXPECT_FALSE(decoder.Open(nullptr));
    EXPECT_FALSE(decoder.Open(""));
    EXPECT_FALSE(decoder.Open(dir.File("absent.wav").c_str()));
}

TEST_F(WaveDecoderTest, NonRiffAndTruncatedFilesFail) {
    WaveDecoder decoder;
    EXPECT_FALSE(decoder.Open(Write({'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}).c_str()));
    std::vector<uint8_t> whole = MakeWav(WavLayout{}, std::vector<uint8_t>(16, 1));
    // The cuts fall after the 12-byte RIFF header, after the 8-byte fmt chunk header that follows
    // it, inside the fmt body, and before the first data byte. The same decoder takes every
    // attempt, so a failed Open must not disturb the next.
    for (size_t cut : {size_t{12}, size_t{20}, size_t{30}, size_t{40}}) {
        std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        EXPECT_FALSE(decoder.Open(Write(part).c_str())) << cut;
    }
}

TEST_F(WaveDecoderTest, DataSizeBeyondTheFileIsCutToTheBytesPresent) {
    WavLayout layout;
    // This size is close to the 32-bit limit, so adding a file offset to it in 32 bits would wrap
    // to a small number. The 40 bytes really present give 10 frames.
    layout.claimedDataSize = 0xFFFFFFF0;
    WaveDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(MakeWav(layout, std::vector<uint8_t>(40, 7))).c_str()));
    EXPECT_EQ(decoder.GetLength(), 10u);
    std::vector<uint8_t> out(100);
    EXPECT_EQ(decoder.Read(out.data(), 100), 40);
}

TEST_F(WaveDecoderTest, SeekMovesInFramesAndStopsAtTheDataEnd) {
    WaveDecoder decoder;
    // Both samples of a frame hold the frame's index, so the bytes read back show which of the
    // four frames they came from.
    ASSERT_TRUE(decoder.Open(Write(MakeWav(WavLayout{}, Pcm16Bytes({0, 0, 1, 1, 2, 2, 3, 3}))).c_str()));
    ASSERT_TRUE(decoder.Seek(2));
    EXPECT_EQ(decoder.Tell(), 2u);
    std::vector<uint8_t> out(4);
    ASSERT_EQ(decoder.Read(out.data(), 4), 4);
    EXPECT_EQ(out, Pcm16Bytes({2, 2}));
    EXPECT_EQ(decoder.Tell(), 3u);
    // Seeking past the end succeeds and lands on 4, the frame count, where a read gives 0. The
    // later Seek(0) shows that reaching the end does not stick.
    ASSERT_TRUE(decoder.Seek(1000));
    EXPECT_EQ(decoder.Tell(), 4u);
    EXPECT_EQ(decoder.Read(out.data(), 4), 0);
    ASSERT_TRUE(decoder.Seek(0));
    EXPECT_EQ(decoder.Read(out.data(), 4), 4);
    EXPECT_EQ(out, Pcm16Bytes({0, 0}));
}

TEST_F(WaveDecoderTest, EmptyDataChunkHasNoFramesAndNoTitle) {
    WaveDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(MakeWav(WavLayout{}, {})).c_str()));
    EXPECT_EQ(decoder.GetLength(), 0u);
    uint8_t byte;
    EXPECT_EQ(decoder.Read(&byte, 1), 0);
    std::string title;
    EXPECT_FALSE(decoder.GetTitle(title));
}

TEST_F(WaveDecoderTest, CloseAllowsReopening) {
    const std::string path = Write(MakeWav(WavLayout{}, Pcm16Bytes({5, 6})));
    WaveDecoder decoder;
    ASSERT_TRUE(decoder.Open(path.c_str()));
    // Close has to clear the length as well as the open state. The same object then opens the file
    // again, and the samples 5 and 6 form its single frame.
    decoder.Close();
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_EQ(decoder.GetLength(), 0u);
    ASSERT_TRUE(decoder.Open(path.c_str()));
    EXPECT_EQ(decoder.GetLength(), 1u);
}

} // namespace
