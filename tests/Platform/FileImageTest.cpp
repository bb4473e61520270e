/*
 * Checks that a FileImage holds the leading bytes of a file, whether mapped or read, and keeps
 * them after the stream is closed and the file removed. The tests write a known pattern, load it
 * through a stdio stream and compare the bytes. They also cover moving, Reset, copying from
 * memory, and inputs that leave nothing to hold.
 */
#include "Platform/FileImage.h"
#include "Support/PlatformTestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace {

// i * 7 alone repeats every 256 bytes, which would make all 4096-byte pages alike. Adding i / 4096
// shifts each page by one: byte 0 is 0 and byte 4096 is 1, so a misplaced page shows up.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    }
    return bytes;
}

// The assertions return only from this helper; the calling test goes on after a failure.
void WriteFile(const char* name, const std::string& bytes) {
    std::FILE* f = std::fopen(name, "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

std::string Bytes(const plat::FileImage& image) {
    return std::string(reinterpret_cast<const char*>(image.Data()), image.Size());
}

struct ImageCase {
    const char* name;
    std::size_t fileSize;
    std::size_t askedSize; // what the caller measured
    // The smaller of fileSize and askedSize.
    std::size_t heldSize;
};

TEST(FileImageTest, HoldsWhatTheFileHasUpToTheAskedSize) {
    const ImageCase cases[] = {
        {"one byte", 1, 1, 1},
        {"a page", 4096, 4096, 4096},
        {"pages and a byte", 3 * 4096 + 1, 3 * 4096 + 1, 3 * 4096 + 1},
        {"several megabytes", 5u << 20, 5u << 20, 5u << 20},
        {"asked for less", 10000, 5000, 5000},
        {"file shorter than asked", 5000, 3 * 4096, 5000},
    };
    PlatformTestFolder folder;
    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = Pattern(c.fileSize);
        WriteFile("image.bin", bytes);
        std::FILE* stream = std::fopen("image.bin", "rb");
        ASSERT_NE(stream, nullptr);
        // Where the stream stands does not matter: the image starts at the file's start.
        std::fseek(stream, static_cast<long>(c.fileSize / 2), SEEK_SET);
        plat::FileImage image = plat::FileImage::Load(stream, c.askedSize);
        // Closed before the bytes are compared, so the image cannot lean on the stream.
        std::fclose(stream);
        ASSERT_FALSE(image.Empty());
        EXPECT_EQ(Bytes(image), bytes.substr(0, c.heldSize));
        // A fresh file is in the system's cache, so it is mapped unless it ends before the asked
        // size; then it is read, which stops where the bytes do.
        EXPECT_EQ(image.Mapped(), c.heldSize == c.askedSize);
    }
}

TEST(FileImageTest, OutlivesTheFileAndMoves) {
    PlatformTestFolder folder;
    // 70000 is no multiple of 4096, so the last page is only partly filled.
    const std::string bytes = Pattern(70000);
    WriteFile("gone.bin", bytes);
    std::FILE* stream = std::fopen("gone.bin", "rb");
    ASSERT_NE(stream, nullptr);
    plat::FileImage image = plat::FileImage::Load(stream, bytes.size());
    std::fclose(stream);
    std::remove("gone.bin");
    plat::FileImage moved = std::move(image);
    // A move hands over the bytes and leaves the source empty, so they have a single owner.
    EXPECT_TRUE(image.Empty());
    EXPECT_EQ(Bytes(moved), bytes);
    moved.Reset();
    EXPECT_TRUE(moved.Empty());
    EXPECT_EQ(moved.Size(), 0u);
}

TEST(FileImageTest, NothingToHoldGivesAnEmptyImage) {
    PlatformTestFolder folder;
    WriteFile("empty.bin", "");
    std::FILE* stream = std::fopen("empty.bin", "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_TRUE(plat::FileImage::Load(stream, 0).Empty());
    // A file emptied after it was measured.
    EXPECT_TRUE(plat::FileImage::Load(stream, 4096).Empty());
    std::fclose(stream);
    // A null source gives an empty image even though the size asked for is not zero.
    EXPECT_TRUE(plat::FileImage::Load(nullptr, 10).Empty());
    EXPECT_TRUE(plat::FileImage::Copy(nullptr, 10).Empty());
    EXPECT_EQ(Bytes(plat::FileImage::Copy("abc", 3)), "abc");
}

} // namespace
