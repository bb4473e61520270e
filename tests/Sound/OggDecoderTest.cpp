#include "Sound/OggDecoder.h"

#include "Data/TextTable.h"
#include "Support/SoundTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

class OggDecoderTest : public ::testing::Test {
protected:
    void SetUp() override { TextTable::Unscramble(); }

    std::string Write(const std::vector<uint8_t>& bytes) {
        const std::string path = dir.File(std::string("t").append(std::to_string(counter++)).append(".ogg"));
        WriteBytes(path, bytes);
        return path;
    }

    SoundDiskFiles files;
    SoundScratchDir dir;
    int counter = 0;
};

TEST_F(OggDecoderTest, ReportsTheStreamLayoutAndSixteenBits) {
    OggLayout layout;
    layout.channels = 2;
    layout.rate = 22050;
    OggDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(MakeOgg(layout, 5000)).c_str()));
    EXPECT_EQ(decoder.GetChannels(), 2u);
    EXPECT_EQ(decoder.GetRate(), 22050u);
    EXPECT_EQ(decoder.GetBits(), 16u);
    EXPECT_EQ(decoder.GetLength(), 5000u);
}

TEST_F(OggDecoderTest, LargeReadsSpanSeveralDecodedPiecesAndTheRestFollows) {
    OggDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(MakeOgg(OggLayout{}, 20000)).c_str()));
    std::vector<uint8_t> whole(80000);
    ASSERT_EQ(decoder.Read(whole.data(), 10000), 10000);
    ASSERT_EQ(decoder.Read(whole.data() + 10000, 3), 3);
    ASSERT_EQ(decoder.Read(whole.data() + 10003, 80000 - 10003), 80000 - 10003);
    EXPECT_EQ(decoder.Read(whole.data(), 16), 0);

    // The same bytes come out when read in one go.
    OggDecoder again;
    ASSERT_TRUE(again.Open(dir.File("t0.ogg").c_str()));
    std::vector<uint8_t> once(80000);
    ASSERT_EQ(again.Read(once.data(), 80000), 80000);
    EXPECT_EQ(once, whole);
}

TEST_F(OggDecoderTest, SeekRestartsAtTheFrameAndDropsStagedBytes) {
    OggDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(MakeOgg(OggLayout{}, 20000)).c_str()));
    std::vector<uint8_t> first(400);
    ASSERT_EQ(decoder.Read(first.data(), 400), 400);
    std::vector<uint8_t> skip(10);
    decoder.Read(skip.data(), 10);
    ASSERT_TRUE(decoder.Seek(0));
    EXPECT_EQ(decoder.Tell(), 0u);
    std::vector<uint8_t> again(400);
    ASSERT_EQ(decoder.Read(again.data(), 400), 400);
    EXPECT_EQ(again, first);
    ASSERT_TRUE(decoder.Seek(12345));
    EXPECT_EQ(decoder.Tell(), 12345u);
}

// A seek resumes at a page of the stream (or goes on from where the decoder is) and gives, from
// its frame on, exactly the bytes a reading from the start gives there: backwards and forwards,
// near the start, in the middle and in the last pages.
TEST_F(OggDecoderTest, SeeksGiveTheBytesOfAReadingFromTheStart) {
    constexpr uint32_t kFrames = 150000;
    const std::string path = Write(MakeOgg(OggLayout{}, kFrames));
    OggDecoder whole;
    ASSERT_TRUE(whole.Open(path.c_str()));
    std::vector<uint8_t> all(kFrames * 4);
    ASSERT_EQ(whole.Read(all.data(), static_cast<uint32_t>(all.size())), static_cast<int32_t>(all.size()));

    OggDecoder decoder;
    ASSERT_TRUE(decoder.Open(path.c_str()));
    const uint32_t targets[] = {100000, 1000, 120000, 149000, 60000, 60001, 0, 5000, 140000, 2, 100000, 149999};
    std::vector<uint8_t> piece(4000);
    for (const uint32_t t : targets) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(decoder.Seek(t));
        EXPECT_EQ(decoder.Tell(), t);
        const uint32_t bytes = std::min<uint32_t>(4000, (kFrames - t) * 4);
        ASSERT_EQ(decoder.Read(piece.data(), bytes), static_cast<int32_t>(bytes));
        EXPECT_TRUE(std::equal(piece.begin(), piece.begin() + bytes, all.begin() + std::ptrdiff_t{t} * 4));
    }
    ASSERT_TRUE(decoder.Seek(kFrames));
    EXPECT_EQ(decoder.Read(piece.data(), 4), 0);
}

struct TitleCase {
    std::vector<std::string> comments;
    bool found;
    std::string title;
};

class OggTitleTest : public OggDecoderTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(OggTitleTest, OnlyALowerCaseTitleWithTextCounts) {
    OggLayout layout;
    layout.comments = GetParam().comments;
    OggDecoder decoder;
    ASSERT_TRUE(decoder.Open(Write(MakeOgg(layout, 2000)).c_str()));
    std::string title;
    EXPECT_EQ(decoder.GetTitle(title), GetParam().found);
    if (GetParam().found) {
        EXPECT_EQ(title, GetParam().title);
    }
}

INSTANTIATE_TEST_SUITE_P(Comments, OggTitleTest,
                         ::testing::Values(TitleCase{{"title=Opening"}, true, "Opening"},
                                           TitleCase{{"TITLE=Opening"}, false, ""},
                                           TitleCase{{"title="}, false, ""},
                                           TitleCase{{"artist=x", "title=", "title=Second"}, true, "Second"},
                                           TitleCase{{}, false, ""}));

TEST_F(OggDecoderTest, FilesThatAreNotVorbisFailAndCloseTheFile) {
    OggDecoder decoder;
    EXPECT_FALSE(decoder.Open(Write(MakeWav(WavLayout{}, std::vector<uint8_t>(64, 0))).c_str()));
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_FALSE(decoder.Open(dir.File("absent.ogg").c_str()));
    std::vector<uint8_t> cut = MakeOgg(OggLayout{}, 2000);
    cut.resize(60);
    EXPECT_FALSE(decoder.Open(Write(cut).c_str()));
    EXPECT_EQ(decoder.GetLength(), 0u);
    uint8_t byte;
    EXPECT_EQ(decoder.Read(&byte, 1), 0);
    // A failed open must not leave the file held: the same scratch file opens again.
    EXPECT_TRUE(decoder.Open(Write(MakeOgg(OggLayout{}, 2000)).c_str()));
}

// Damaged music must not crash the player: it reads to the end and seeks to its loop point over and
// over. Every kind of damage is swept across the stream (headers, page headers, packet bodies).
TEST_F(OggDecoderTest, DamagedStreamsReadAndSeekWithoutFault) {
    const std::vector<uint8_t> good = MakeOgg(OggLayout{}, 30000);
    std::vector<std::vector<uint8_t>> damaged;
    for (std::size_t at = 0; at < good.size(); at += good.size() / 23 + 1) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at));
        damaged.push_back(cut);
        for (const uint8_t mask : {0x01, 0x80, 0xFF}) {
            std::vector<uint8_t> flipped = good;
            flipped[at] ^= mask;
            damaged.push_back(flipped);
        }
        // A run of 0xFF reads as huge lacing values and page sizes.
        std::vector<uint8_t> run = good;
        for (std::size_t i = at; i < std::min(run.size(), at + 32); ++i)
            run[i] = 0xFF;
        damaged.push_back(run);
    }
    std::vector<uint8_t> buffer(4096);
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        OggDecoder decoder;
        if (!decoder.Open(Write(damaged[i]).c_str()))
            continue;
        const uint32_t length = decoder.GetLength();
        for (int pass = 0; pass < 3; ++pass) {
            // Bounded: a decoder that stops delivering ends the pass.
            for (int reads = 0; reads < 200; ++reads)
                if (decoder.Read(buffer.data(), static_cast<uint32_t>(buffer.size())) <= 0)
                    break;
            const uint32_t loop = pass == 1 ? length / 2 : 0;
            if (!decoder.Seek(loop))
                break;
            EXPECT_EQ(decoder.Tell(), loop);
        }
    }
}

} // namespace
