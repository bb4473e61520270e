/*
 * Writes small numbered archives into the current directory, initialises a PackArchiveSet over
 * them and reads members back through paths that contain a data prefix. Files have to be on disk
 * before Init, which checks the version line in each archive's PL member. The fixture resets the
 * global set before and after each test. Most tests use a local set, but the blob test uses the
 * global one, because the blob factory and pack_open_data take no set argument.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Data/ArchiveVersions.h"
#include "Data/PackArchiveSet.h"
#include "Data/PackMemoryBlob.h"
#include "Support/ArchiveWriter.h"

namespace {

// Gives two digits, a dot and four digits: archive 1 with minor 7 becomes "01.0007".
std::string Version(int archive, int minor) {
    char text[16];
    std::snprintf(text, sizeof(text), "%02d.%04d", archive, minor);
    return text;
}

// Writes dataNN.qmb with the given members (relative names) under one salt per archive.
void WriteArchive(int number, const std::map<std::string, std::string>& members) {
    std::vector<ArchiveEntry> entries;
    // Ids start at 1 because the root directory block is written with id 0. The map iterates in
    // the same sorted order both times, so the second loop gives each body the id its entry
    // received in the first.
    uint32_t id = 1;
    for (const auto& [name, bytes] : members) {
        entries.push_back({id++, static_cast<uint32_t>(bytes.size()), name});
    }
    const Salt salt = {static_cast<uint8_t>(0x40 + number), 0x99};
    ArchiveWriter w;
    w.Directory(0, salt, entries);
    id = 1;
    for (const auto& [name, bytes] : members) {
        w.Member(id++, salt, bytes);
    }
    const std::string file = std::string("data") + char('0' + number / 10) + char('0' + number % 10) + ".qmb";
    // A fatal assertion returns only from this helper; the calling test carries on.
    ASSERT_TRUE(w.Save(file));
}

// Stops at any result of zero or less, so the -1 from a directory node ends the loop just like the
// end of a file and yields an empty string.
std::string ReadAll(PackFile* f) {
    std::string out;
    char buffer[64];
    int64_t got;
    while ((got = pack_read(buffer, 1, sizeof(buffer), f)) > 0) {
        out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
}

class PackArchiveSetTest : public ::testing::Test {
protected:
    void SetUp() override { ResetArchiveSet(gPackArchiveSet); }
    void TearDown() override {
        for (PackFile* f : open_) {
            pack_close(f);
        }
        ResetArchiveSet(gPackArchiveSet);
    }

    // Archives 00-03 with their version lines plus the given extra members.
    void WriteAll(std::map<int, std::map<std::string, std::string>> extra = {}) {
        for (int i = 0; i < kArchiveCount; ++i) {
            // extra is a by-value copy, so operator[] may insert an empty map for an archive the
            // caller did not mention.
            auto members = extra[i];
            // emplace leaves an existing PL entry alone, so a test can supply its own version line
            // through extra.
            members.emplace("PL", Version(i, kArchiveVersionMinor[i]) + " build\r\n");
            WriteArchive(i, members);
        }
    }

    // Returns "<null>" for a failed open, which keeps a missing path distinct from a file that
    // reads as empty.
    std::string OpenAndRead(PackArchiveSet& set, const char* path) {
        PackFile* f = set.Open(path);
        if (f == nullptr) {
            return "<null>";
        }
        open_.push_back(f);
        const std::string out = ReadAll(f);
        std::erase(open_, f);
        pack_close(f);
        return out;
    }

    ArchiveTestDir dir_;
    std::vector<PackFile*> open_;
};

TEST_F(PackArchiveSetTest, HighestArchiveHoldingThePathWins) {
    // Archive 02 lacks a.txt, and only0.txt sits in 00 alone, so the search has to pass over
    // archives without the path.
    WriteAll({{0, {{"text\\a.txt", "from 00"}, {"only0.txt", "base"}}},
              {1, {{"text\\a.txt", "from 01"}}},
              {3, {{"text\\a.txt", "from 03"}}}});
    PackArchiveSet set;
    ASSERT_TRUE(set.Init(4));
    EXPECT_EQ(OpenAndRead(set, "data\\text\\a.txt"), "from 03");
    EXPECT_EQ(OpenAndRead(set, "data\\only0.txt"), "base");
    EXPECT_EQ(OpenAndRead(set, "data\\TEXT\\A.TXT"), "from 03");
    EXPECT_EQ(OpenAndRead(set, "data\\missing.txt"), "<null>");
    // Members stay registered and come back keyed at position 0.
    EXPECT_EQ(OpenAndRead(set, "data\\text\\a.txt"), "from 03");
}

TEST_F(PackArchiveSetTest, OnlyTheFirstDataPrefixCounts) {
    // The two members differ in content to show where a path is cut. a\data\b\data\y.txt must
    // become b\data\y.txt; cutting at the last prefix would give "y in 03".
    WriteAll({{3, {{"y.txt", "y in 03"}, {"b\\data\\y.txt", "nested"}}}});
    PackArchiveSet set;
    ASSERT_TRUE(set.Init(4));
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"x\\data\\y.txt", "y in 03"},
        {"a\\data\\b\\data\\y.txt", "nested"},
        {"y.txt", "<null>"}, // no prefix: nothing, whatever the length
        {"dat", "<null>"},
        {"", "<null>"},
        {"data\\", ""}, // the archive node itself, which reads nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(OpenAndRead(set, c.path), c.expected);
    }
    EXPECT_EQ(set.Open(nullptr), nullptr);
}

TEST_F(PackArchiveSetTest, VersionLines) {
    // "One digit short" loses its leading zero, "other archive number" keeps archive 1's minor so
    // that only the number is wrong, and "empty first line" has the right version on its second
    // line, which does not count.
    const struct {
        const char* name;
        std::string line;
        bool passes;
    } cases[] = {
        {"version then text", Version(1, kArchiveVersionMinor[1]) + " test", true},
        {"version alone", Version(1, kArchiveVersionMinor[1]), true},
        {"one digit short", Version(1, kArchiveVersionMinor[1]).substr(1), false},
        {"other minor", Version(1, kArchiveVersionMinor[1] + 1), false},
        {"other archive number", Version(2, kArchiveVersionMinor[1]), false},
        {"empty member", "", false},
        {"empty first line", std::string("\n").append(Version(1, kArchiveVersionMinor[1])), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteArchive(0, {{"PL", Version(0, kArchiveVersionMinor[0])}});
        WriteArchive(1, {{"PL", c.line}});
        PackArchiveSet set;
        // Archive 00 is opened first, so Init(2) extends an open set. If 01 is refused, the count
        // stays at 1 and the set stays initialised.
        EXPECT_TRUE(set.Init(1));
        EXPECT_EQ(set.Init(2), c.passes);
        EXPECT_EQ(set.Count(), c.passes ? 2 : 1);
        EXPECT_TRUE(set.IsInitialised());
    }
}

TEST_F(PackArchiveSetTest, InitFailsWithoutAllArchivesAndLeavesTheSetClosed) {
    WriteArchive(0, {{"PL", Version(0, kArchiveVersionMinor[0])}});
    PackArchiveSet set;
    // Archive 00 is good and 01 to 03 are absent, yet nothing stays open: a failing first Init
    // leaves the set closed, unlike a failing Init on a set that was already open.
    EXPECT_FALSE(set.Init(4));
    EXPECT_FALSE(set.IsInitialised());
    EXPECT_EQ(set.Open("data\\PL"), nullptr);
    EXPECT_FALSE(set.Init(0));
    EXPECT_FALSE(set.Init(5));
    EXPECT_TRUE(set.Init(1));
    EXPECT_EQ(set.OwnerThread(), std::this_thread::get_id());
}

TEST_F(PackArchiveSetTest, InitTwiceSucceeds) {
    WriteAll();
    PackArchiveSet set;
    ASSERT_TRUE(set.Init(4));
    ASSERT_TRUE(set.Init(4));
    EXPECT_EQ(set.Count(), 4);
    for (int i = 0; i < kArchiveCount; ++i) {
        // The highest 32-bit threshold lets large members be cached at their first read; autoFree
        // at 0 keeps closed members registered.
        EXPECT_EQ(set.Context(i)->cacheThreshold, 0xFFFFFFFFu);
        EXPECT_EQ(set.Context(i)->autoFree, 0);
    }
}

TEST_F(PackArchiveSetTest, PreloadedImagesServeReadsAndMayBeFreed) {
    WriteAll(
        {{0, {{"early.txt", "read before"}, {"late.txt", "read after"}}}, {2, {{"mid.txt", "preloaded"}}}});
    PackArchiveSet set;
    ASSERT_TRUE(set.Init(4));
    EXPECT_EQ(OpenAndRead(set, "data\\early.txt"), "read before");
    set.Preload();
    for (int i = 0; i < kArchiveCount; ++i) {
        EXPECT_FALSE(set.Context(i)->preloadedImage.Empty());
    }
    // The disk copy goes away: what is read now must come from the image.
    std::remove("data02.qmb");
    EXPECT_EQ(OpenAndRead(set, "data\\mid.txt"), "preloaded");
    set.FreePreloaded();
    for (int i = 0; i < kArchiveCount; ++i) {
        EXPECT_TRUE(set.Context(i)->preloadedImage.Empty());
    }
    EXPECT_EQ(OpenAndRead(set, "data\\early.txt"), "read before");
    // Not read until the images are gone, so these bytes cannot come from a copy cached earlier.
    EXPECT_EQ(OpenAndRead(set, "data\\late.txt"), "read after");
}

TEST_F(PackArchiveSetTest, LooseFolderWithEncipheredFiles) {
    WriteAll();
    std::remove("data02.qmb");
    const std::vector<uint8_t> key = ArchiveWriter::GameKey();
    // Loose files have no block header to carry a salt and are enciphered under the salt 0, 0. PL
    // is stored the same way, because Init must still find its version line.
    dir_.WriteFile("data02/PL", ArchiveWriter::Encipher(key, {0, 0}, Version(2, kArchiveVersionMinor[2])));
    dir_.WriteFile("data02/text/loose.txt", ArchiveWriter::Encipher(key, {0, 0}, "loose bytes"));
    PackArchiveSet set;
    ASSERT_TRUE(set.Init(4));
    EXPECT_EQ(OpenAndRead(set, "data\\text\\loose.txt"), "loose bytes");
    EXPECT_EQ(OpenAndRead(set, "data\\absent.txt"), "<null>");
    // The miss in between must not make the folder unusable.
    EXPECT_EQ(OpenAndRead(set, "data\\text\\loose.txt"), "loose bytes");
}

TEST_F(PackArchiveSetTest, MemoryBlobs) {
    // The explicit length of 8 is needed because the content starts with a zero byte, where a
    // plain conversion from a literal would stop.
    WriteAll({{1, {{"empty.bin", ""}, {"blob.bin", std::string("\0\1\2three", 8)}}}});
    ASSERT_TRUE(gPackArchiveSet.Init(4));

    MemoryBlob* empty = PackMemoryBlob::Create("data\\empty.bin");
    ASSERT_NE(empty, nullptr);
    // An empty member gives a blob of size 0; null is the answer for a path that is not found, as
    // with none.bin below.
    EXPECT_EQ(empty->Size(), 0u);
    EXPECT_EQ(empty->Release(), 0);

    MemoryBlob* blob = PackMemoryBlob::Create("data\\blob.bin");
    ASSERT_NE(blob, nullptr);
    ASSERT_EQ(blob->Size(), 8u);
    EXPECT_EQ(std::string(static_cast<const char*>(blob->Data()), 8), std::string("\0\1\2three", 8));
    // Both calls return the new count. Creation holds one reference, so the sequence is 2, 1, 0.
    EXPECT_EQ(blob->AddRef(), 2);
    EXPECT_EQ(blob->Release(), 1);
    EXPECT_EQ(blob->Release(), 0);

    EXPECT_EQ(PackMemoryBlob::Create("data\\none.bin"), nullptr);
    PackFile* f = pack_open_data("data\\blob.bin");
    ASSERT_NE(f, nullptr);
    // The blob owns the only plain copy; the member is not left holding a second one.
    EXPECT_EQ(f->state->cached, nullptr);
    // A member that does hold a cached copy gives the same bytes.
    EXPECT_EQ(pack_cache(f), 1);
    // The close must come before the next Create, because a member that is still open cannot be
    // opened a second time.
    EXPECT_EQ(pack_close(f), 1);
    MemoryBlob* again = PackMemoryBlob::Create("data\\blob.bin");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(again->Data()), again->Size()),
              std::string("\0\1\2three", 8));
    EXPECT_EQ(again->Release(), 0);
}

} // namespace
