/*
 * Checks that plat::ReadAt reads at a given offset without moving the stream's own position. It
 * returns the number of bytes it got, which is short or zero when the range runs past the end of
 * the file, and zero for a null stream.
 */
#include "Platform/FileRead.h"
#include "Support/PlatformTestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct ReadCase {
    const char* name;
    uint64_t offset;
    std::size_t asked;
    std::size_t got;
};

TEST(FileReadTest, ReadsAtTheOffsetUpToTheEndAndLeavesThePositionAlone) {
    PlatformTestFolder folder;
    std::string bytes(10000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // i / 256 keeps the 256-byte blocks from being identical, so a read at a wrong offset is
        // noticed.
        bytes[i] = static_cast<char>(i * 13 + i / 256);
    }
    std::FILE* out = std::fopen("read.bin", "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);

    std::FILE* f = std::fopen("read.bin", "rb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, 123, SEEK_SET), 0);
    const ReadCase cases[] = {
        {"from the start", 0, 100, 100},
        {"inside", 4095, 3000, 3000},
        {"reaching past the end", 9990, 100, 10},
        {"at the end", 10000, 10, 0},
        {"past the end", 20000, 10, 0},
        {"beyond any file offset", ~uint64_t{0} - 4, 10, 0},
        {"nothing asked", 50, 0, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string buffer(c.asked, '\x55');
        ASSERT_EQ(plat::ReadAt(f, c.offset, buffer.data(), c.asked), c.got);
        // substr throws when its start lies past the end, as 20000 would, so cases that expect
        // nothing compare from 0.
        EXPECT_EQ(buffer.substr(0, c.got), bytes.substr(c.got > 0 ? c.offset : 0, c.got));
        EXPECT_EQ(std::ftell(f), 123);
        // Reading a byte proves the position is real and not just reported. It moves the stream to
        // 124, hence the seek back for the next case.
        EXPECT_EQ(std::fgetc(f), static_cast<unsigned char>(bytes[123]));
        ASSERT_EQ(std::fseek(f, 123, SEEK_SET), 0);
    }
    std::fclose(f);

    char byte = 0;
    EXPECT_EQ(plat::ReadAt(nullptr, 0, &byte, 1), 0u);
}

} // namespace
