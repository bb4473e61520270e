/*
 * Checks that decoding pictures on worker threads gives the same result as decoding them on the
 * calling thread. Files are held in memory, opened as blobs and handed to a TextureDecodeQueue,
 * which returns a ticket for each; Take later exchanges the ticket for the picture. Good files, a
 * truncated one and plain rubbish go through the same path, and tickets are also taken out of
 * order, twice, or not at all.
 */
#include "Graphics/TextureDecodeQueue.h"

#include "Data/MemoryBlob.h"
#include "Platform/Image.h"
#include "Support/GraphicsTestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A w x h A8R8G8B8 picture whose texels all differ, as a DDS file.
std::vector<uint8_t> PatternDds(uint32_t w, uint32_t h) {
    plat::Image img;
    img.format = plat::ImageFormat::A8R8G8B8;
    plat::ImageLevel level{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
    for (size_t i = 0; i < level.pixels.size(); ++i)
        level.pixels[i] = uint8_t(i * 29 + i / 7);
    img.levels.push_back(std::move(level));
    std::vector<uint8_t> out;
    EXPECT_TRUE(plat::image_write_dds(img, out));
    return out;
}

// A TGA header promising 4 x 4 texels of 32 bits with only a few bytes behind it: the header
// reads, the pixels do not.
std::vector<uint8_t> ShortTga() {
    // 18 bytes of header and 10 of data, where 4 * 4 * 4 = 64 would be needed. Type 2 is
    // uncompressed true colour, bytes 12 and 14 are the low bytes of width and height, and byte 16
    // is the number of bits per texel.
    std::vector<uint8_t> tga(18 + 10, 0);
    tga[2] = 2;
    tga[12] = 4;
    tga[14] = 4;
    tga[16] = 32;
    return tga;
}

struct DecodeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    // The format asked of the decoder, not that of the file: PatternDds writes A8R8G8B8
    // throughout, so the other formats make the decode convert as well.
    plat::ImageFormat format;
};

class TextureDecodeQueueTest : public ::testing::Test {
protected:
    // Registers the bytes under the case's name and opens them at once. The result may be null, so
    // a caller that needs the blob has to check it.
    MemoryBlob* Blob(const DecodeCase& c) {
        files.AddTexture(c.name, c.bytes);
        return files.Open(c.name);
    }
    MemoryFileOpener files;
};

TEST_F(TextureDecodeQueueTest, ResultsAreWhatADecodeOnThisThreadGives) {
    const std::vector<DecodeCase> cases = {
        {"a.dds", PatternDds(64, 32), plat::ImageFormat::A8R8G8B8},
        {"b.dds", PatternDds(16, 16), plat::ImageFormat::DXT5},
        {"c.dds", PatternDds(12, 6), plat::ImageFormat::DXT3},
        {"d.dds", PatternDds(8, 8), plat::ImageFormat::A8},
        {"short.tga", ShortTga(), plat::ImageFormat::A8R8G8B8},
        {"none.dds", {1, 2, 3}, plat::ImageFormat::A8R8G8B8},
    };
    // A single worker handles the files one after another, while three let them finish in any
    // order; the results must not depend on which.
    for (unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        TextureDecodeQueue queue(workers);
        std::vector<std::size_t> tickets;
        for (const DecodeCase& c : cases) {
            plat::ImageLoadRequest request;
            request.format = c.format;
            MemoryBlob* blob = Blob(c);
            ASSERT_NE(blob, nullptr);
            // Tickets are kept in the order of the cases, so the same index serves for both below.
            tickets.push_back(queue.Add(blob, request));
        }
        // Taken in another order than given.
        for (size_t k = cases.size(); k-- > 0;) {
            const DecodeCase& c = cases[k];
            SCOPED_TRACE(c.name);
            plat::ImageLoadRequest request;
            request.format = c.format;
            plat::Image expected;
            const bool expectedOk = plat::image_load(c.bytes.data(), c.bytes.size(), request, expected);
            plat::Image got;
            // The last file added is asked for first, right after queuing, so Take has to wait for
            // its decode rather than report that nothing is ready. A file that fails to decode
            // makes Take return false, just as image_load does.
            EXPECT_EQ(queue.Take(tickets[k], got), expectedOk);
            if (!expectedOk)
                continue;
            EXPECT_EQ(got.format, expected.format);
            ASSERT_EQ(got.LevelCount(), expected.LevelCount());
            for (uint32_t l = 0; l < got.LevelCount(); ++l)
                EXPECT_EQ(got.levels[l].pixels, expected.levels[l].pixels) << "level " << l;
        }
        plat::Image again;
        EXPECT_FALSE(queue.Take(tickets[0], again)) << "a ticket is taken once";
    }
}

TEST_F(TextureDecodeQueueTest, UnknownTicketsAndUntakenResultsAreHarmless) {
    TextureDecodeQueue queue(2);
    plat::Image out;
    EXPECT_FALSE(queue.Take(0, out));
    plat::ImageLoadRequest request;
    // Eight fairly large pictures for two workers make it likely that some are still queued or
    // being decoded when the queue is destroyed. Ticket 99 lies beyond all those given out and
    // must be refused without waiting.
    for (int i = 0; i < 8; ++i)
        queue.Add(Blob({"p.dds", PatternDds(128, 128), plat::ImageFormat::DXT5}), request);
    EXPECT_FALSE(queue.Take(99, out));
    // The queue goes with files still waiting or decoding; their blobs are released.
}

} // namespace
