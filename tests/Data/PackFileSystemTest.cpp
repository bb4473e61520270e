/*
 * Exercises the pack_* file functions over archives, loose folders and plain disk files, using
 * archives that ArchiveWriter assembles block by block. Opening takes a key for the archive's
 * directories, but a member's own bytes come back as stored until pack_set_key is called on it.
 * Contexts and files made through the fixture's helpers are recorded there; teardown closes the
 * files before it destroys the contexts, because a context with an open file refuses destruction.
 * The tests on malformed archives expect the open to fail, and many also check that the context
 * holds no node afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Data/PackFileSystem.h"
#include "Platform/Path.h"
#include "Support/ArchiveWriter.h"

namespace {

const Salt kSalt = {0x11, 0x22};
// Differs from kSalt so that a block can carry another salt than the directory that lists it, as
// big.txt does.
const Salt kOtherSalt = {0x7E, 0x01};

// The numbered lines differ from each other, so a read from a wrong offset shows up in a
// comparison.
std::string Lines(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += "line " + std::to_string(i) + "\n";
    }
    return out;
}

class PackFileSystemTest : public ::testing::Test {
protected:
    void SetUp() override { context_ = MakeContext(65536); }
    void TearDown() override {
        for (PackFile* f : open_) {
            pack_close(f);
        }
        for (PackFileSystem* c : contexts_) {
            // A context with an open file returns 0, so this also catches a handle opened past the
            // helpers and never closed.
            EXPECT_EQ(pack_destroy_context(c), 1);
        }
    }

    // A fresh context frees nodes at their last close. Here that is off unless a test asks for it,
    // so closed members stay registered and a later open finds the same node.
    PackFileSystem* MakeContext(uint32_t threshold, int autoFree = 0) {
        PackFileSystem* c = pack_create_context();
        c->cacheThreshold = threshold;
        c->autoFree = autoFree;
        contexts_.push_back(c);
        return c;
    }

    // A null context selects the fixture's own, not the library default that pack_open would take.
    // The returned file is still unkeyed.
    PackFile* Open(const std::string& path, PackFileSystem* context = nullptr) {
        PackFile* f = pack_open(context ? context : context_, path.c_str(), key_.data(), key_.size());
        if (f != nullptr) {
            open_.push_back(f);
        }
        return f;
    }
    PackFile* OpenKeyed(const std::string& path, PackFileSystem* context = nullptr) {
        PackFile* f = Open(path, context);
        if (f != nullptr) {
            EXPECT_EQ(pack_set_key(f, key_.data(), key_.size()), 1);
        }
        return f;
    }
    void Close(PackFile* f) {
        // Taken off the list first: the close may free the node, and teardown must not close it
        // again.
        std::erase(open_, f);
        EXPECT_NE(pack_close(f), 0);
    }

    static std::string ReadAll(PackFile* f) {
        std::string out;
        // The odd length makes successive reads start at even and odd offsets in turn, so resuming
        // in the middle of an enciphered member is covered too.
        char buffer[97];
        int64_t got;
        while ((got = pack_read(buffer, 1, sizeof(buffer), f)) > 0) {
            out.append(buffer, static_cast<std::size_t>(got));
        }
        return out;
    }

    // data03.qmb: a.txt, big.txt, sub\b.txt (nested directory), empty.txt
    void WriteTree(const std::string& name = "data03.qmb") {
        ArchiveWriter w;
        // Entry 3 is listed with size 0 and becomes a folder because the block with id 3 is itself
        // a directory. Folders share one id space with the root, so b.txt takes id 4 and the root
        // goes on at 5.
        w.Directory(0, kSalt,
                    {{1, uint32_t(a_.size()), "a.txt"},
                     {2, uint32_t(big_.size()), "big.txt"},
                     {3, 0, "sub"},
                     {5, 0, "empty.txt"},
                     {6, uint32_t(b_.size()), "text\\c.txt"}})
            .Member(1, kSalt, a_)
            .Member(2, kOtherSalt, big_)
            .Directory(3, kSalt, {{4, uint32_t(b_.size()), "b.txt"}})
            .Member(4, kSalt, b_)
            .Member(5, kSalt, "")
            .Member(6, kSalt, b_);
        ASSERT_TRUE(w.Save(name));
    }

    ArchiveTestDir dir_;
    std::vector<uint8_t> key_ = ArchiveWriter::GameKey();
    PackFileSystem* context_ = nullptr;
    std::vector<PackFileSystem*> contexts_;
    std::vector<PackFile*> open_;
    const std::string a_ = "alpha\r\nsecond line\n";
    // Each line has 6 fixed bytes, and the numbers add 88,890 digits, which makes 208,890 bytes.
    // That is above the 65,536 threshold of the fixture's context, while a.txt with its 19 bytes
    // is far below it.
    const std::string big_ = Lines(20000);
    const std::string b_ = "bravo";
};

TEST_F(PackFileSystemTest, RelativeMemberPathWalksUpToTheArchive) {
    WriteTree();
    PackFile* f = Open("data03\\text\\..\\a.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pack_tell(f), 0);
    EXPECT_EQ(f->state->flags & kPackCipherMask, kPackCipherNone);
    EXPECT_NE(ReadAll(f), a_); // unkeyed: the stored bytes
    // The read above left the position at the end. Setting a key rewinds to 0, so the next read
    // gives the whole text.
    ASSERT_EQ(pack_set_key(f, key_.data(), key_.size()), 1);
    EXPECT_EQ(pack_tell(f), 0);
    EXPECT_EQ(ReadAll(f), a_);
    std::string expected;
    ASSERT_TRUE(pack_full_path("data03\\a.txt", expected));
    EXPECT_EQ(f->name, expected);
    // An entry name may itself hold separators; the walk passes data03\text first.
    PackFileSystem* fresh = MakeContext(65536);
    PackFile* c = OpenKeyed("data03\\text\\c.txt", fresh);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ReadAll(c), b_);
}

TEST_F(PackFileSystemTest, NestedDirectoryMembersAndCaseInsensitiveNames) {
    WriteTree();
    PackFile* b = OpenKeyed("data03\\Sub\\B.TXT");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ReadAll(b), b_);
    PackFile* big = OpenKeyed("data03/big.txt");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(ReadAll(big), big_);
    // The nested directory is a node with file state that reads nothing.
    PackFile* sub = Open("data03\\sub");
    ASSERT_NE(sub, nullptr);
    char c;
    EXPECT_EQ(pack_read(&c, 1, 1, sub), -1);
    EXPECT_EQ(pack_tell(sub), -1);
}

TEST_F(PackFileSystemTest, SecondOpenOfAnOpenMemberFailsUntilClosed) {
    WriteTree();
    PackFile* f = OpenKeyed("data03\\a.txt");
    ASSERT_NE(f, nullptr);
    char buffer[4];
    // Moves the position away from 0, so the reopen below can show that both position and cipher
    // setting were reset.
    ASSERT_EQ(pack_read(buffer, 1, 4, f), 4);
    // The node holds a single position and cipher state, which two users would disturb for each
    // other.
    EXPECT_EQ(Open("data03\\a.txt"), nullptr);
    Close(f);
    PackFile* again = Open("data03\\A.txt");
    ASSERT_EQ(again, f); // registered node reused
    EXPECT_EQ(pack_tell(again), 0);
    EXPECT_EQ(again->state->flags & kPackCipherMask, kPackCipherNone);
    // Closed directly because the pointer is used once more below. It still points to a live node,
    // since autoFree is off in this context.
    EXPECT_EQ(pack_close(again), 1);
    std::erase(open_, again);
    EXPECT_EQ(pack_close(again), 0); // no open reference left
    EXPECT_EQ(pack_close(nullptr), 0);
}

TEST_F(PackFileSystemTest, PathsOutsideTheHeldArchiveFailWithoutTouchingTheDisk) {
    WriteTree();
    // This handle stays open and keeps the archive registered. From here on the context answers
    // from the archive, so both files below fail although they exist on disk.
    ASSERT_NE(Open("data03\\a.txt"), nullptr);
    dir_.WriteFile("data03/loose.txt", "on disk");
    dir_.WriteFile("other.txt", "on disk");
    EXPECT_EQ(Open("data03\\loose.txt"), nullptr);
    EXPECT_EQ(Open("other.txt"), nullptr);
}

TEST_F(PackFileSystemTest, ArchiveOwnNameGivesTheArchiveNodeWhichReadsNothing) {
    WriteTree();
    // The name with and without the extension must lead to the same kind of node, one that has a
    // directory.
    for (const char* name : {"data03", "data03.qmb"}) {
        SCOPED_TRACE(name);
        PackFile* node = Open(name);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->directory, nullptr);
        char c;
        EXPECT_EQ(pack_read(&c, 1, 1, node), -1);
        EXPECT_EQ(pack_getc(node), -1);
        Close(node); // frees the archive: it is a top node
        EXPECT_EQ(context_->topFirst, nullptr);
    }
    // While a member is open the archive node is in use.
    ASSERT_NE(Open("data03\\a.txt"), nullptr);
    EXPECT_EQ(Open("data03"), nullptr);
}

TEST_F(PackFileSystemTest, DiskDirectoryLeavesAMarkerThatBlocksNewPaths) {
    dir_.WriteFile("folder/inside.txt", "x");
    dir_.WriteFile("plain.txt", "x");
    EXPECT_EQ(Open("folder"), nullptr);
    ASSERT_NE(context_->topFirst, nullptr);
    // The failed open leaves a top node without file state. It makes the two opens below fail,
    // although both files exist.
    EXPECT_EQ(context_->topFirst->state, nullptr);
    EXPECT_EQ(Open("plain.txt"), nullptr);
    EXPECT_EQ(Open("folder\\inside.txt"), nullptr);
}

TEST_F(PackFileSystemTest, LooseFolderStaysUsableAfterAMiss) {
    dir_.WriteFile("data01/x.txt", "loose x");
    // Unlike opening a folder by its own name, a missing file inside one must leave no marker, or
    // the next open would fail as well.
    EXPECT_EQ(Open("data01\\missing.txt"), nullptr);
    PackFile* f = Open("data01\\x.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "loose x");
    Close(f);
    EXPECT_EQ(context_->topFirst, nullptr); // disk files are freed at their last close
}

TEST_F(PackFileSystemTest, SingleMemberArchiveOpensAsOneFile) {
    ArchiveWriter w;
    // There is no directory block, so the first block is the file itself: the node has the
    // member's size and no directory, and is freed at its close as a top node.
    w.Member(9, kOtherSalt, b_);
    ASSERT_TRUE(w.Save("single.qmb"));
    PackFile* f = OpenKeyed("single");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->directory, nullptr);
    EXPECT_EQ(f->state->size, b_.size());
    EXPECT_EQ(ReadAll(f), b_);
    Close(f);
    EXPECT_EQ(context_->topFirst, nullptr);
}

TEST_F(PackFileSystemTest, MemberWithExtraHeaderStartsAfterIt) {
    ArchiveWriter w;
    // The last argument puts 6 extra header bytes before the body. A read that ignored them would
    // start 6 bytes too early.
    w.Directory(0, kSalt, {{1, uint32_t(b_.size()), "m"}}).Member(1, kSalt, b_, 6);
    ASSERT_TRUE(w.Save("x.qmb"));
    PackFile* f = OpenKeyed("x\\m");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), b_);
}

// Layouts the walk must take apart: which member names end up openable.
struct LayoutCase {
    const char* name;
    ArchiveWriter (*build)();
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

// The foreign block reuses id 2, which belongs to entry b. The walk must skip it by type before
// matching ids, or b would receive the ignored body.
ArchiveWriter TypeThreeBetweenMembers() {
    ArchiveWriter w;
    RawBlockHeader other;
    other.type = 3;
    other.id = 2;
    w.Directory(0, kSalt, {{1, 1, "a"}, {2, 1, "b"}, {3, 1, "c"}})
        .Member(1, kSalt, "a")
        .Block(other, "ignored body")
        .Member(2, kSalt, "b")
        .Member(3, kSalt, "c");
    return w;
}

// The last argument of the nested Directory call is the salt its body is enciphered under, as
// opposed to the kOtherSalt in its header. A reader that trusted that header would not find b in
// the folder.
ArchiveWriter SecondDirectoryUnderTheFirstSalt() {
    ArchiveWriter w;
    // The nested directory's header carries another salt, but only the first one's counts.
    w.Directory(0, kSalt, {{1, 0, "sub"}})
        .Directory(1, kOtherSalt, {{2, 1, "b"}}, kSalt)
        .Member(2, kOtherSalt, "b");
    return w;
}

// Two entries wait for id 1. The first body goes to the entry listed first, which then stops
// waiting, so the second body reaches the other one.
ArchiveWriter DuplicateIdsGoToTheFirstWaitingEntry() {
    ArchiveWriter w;
    w.Directory(0, kSalt, {{1, 1, "first"}, {1, 1, "second"}}).Member(1, kSalt, "1").Member(1, kSalt, "2");
    return w;
}

// No entry lists id 5, so its block is passed over without harm to the archive. "z" is that
// block's body, and no member by that name may appear.
ArchiveWriter UnmatchedBlocksAreSkipped() {
    ArchiveWriter w;
    w.Directory(0, kSalt, {{1, 1, "a"}}).Member(5, kSalt, "z").Member(1, kSalt, "a");
    return w;
}

// Ten bytes are stored for an entry that claims one. The entry's size wins and the file has size
// 1; the reverse, a body shorter than its entry, counts as damage.
ArchiveWriter LongerBodyThanItsEntry() {
    ArchiveWriter w;
    w.Directory(0, kSalt, {{1, 1, "a"}}).Member(1, kSalt, "a and more");
    return w;
}

TEST_F(PackFileSystemTest, ArchiveLayouts) {
    const LayoutCase cases[] = {
        {"type 3 between members", TypeThreeBetweenMembers, {"a", "b", "c"}, {}},
        {"directories under the first salt", SecondDirectoryUnderTheFirstSalt, {"sub\\b"}, {}},
        {"duplicate ids", DuplicateIdsGoToTheFirstWaitingEntry, {"first", "second"}, {}},
        {"unmatched blocks", UnmatchedBlocksAreSkipped, {"a"}, {"z"}},
        {"a body longer than its entry", LongerBodyThanItsEntry, {"a"}, {}},
    };
    int n = 0;
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = "arch" + std::to_string(n++);
        ASSERT_TRUE(c.build().Save(base + ".qmb"));
        // Each layout gets its own context, because a context that holds an archive refuses paths
        // outside it.
        PackFileSystem* context = MakeContext(65536);
        for (const std::string& member : c.present) {
            PackFile* f = OpenKeyed(base + "\\" + member, context);
            ASSERT_NE(f, nullptr) << member;
            EXPECT_EQ(f->state->size, 1u);
            const int ch = pack_getc(f);
            // The bodies of this layout are digits rather than the last letter of the entry name:
            // "1" belongs to first and "2" to second.
            if (c.build == DuplicateIdsGoToTheFirstWaitingEntry) {
                EXPECT_EQ(ch, member == "first" ? '1' : '2');
            } else {
                EXPECT_EQ(ch, member.back());
            }
            Close(f);
        }
        for (const std::string& member : c.absent) {
            EXPECT_EQ(Open(base + "\\" + member, context), nullptr) << member;
        }
    }
}

// The format has no checksum, but a cut or overwritten archive shows: its blocks stop before the
// end of the file, or an entry finds no body or a body shorter than it claims. Such an archive
// is refused whole; serving the members before the damage would start the game with data missing.
struct DamageCase {
    const char* name;
    void (*damage)(ArchiveWriter&);
};

// A walk that advanced by the claimed length of 0 would stay on this header without end.
void ZeroLengthBlock(ArchiveWriter& w) {
    RawBlockHeader h;
    h.blockLength = 0;
    h.id = 2;
    w.Block(h, "bbbb").Member(3, kSalt, "cccc");
}

// 10 is less than the 24 bytes of the block header, so advancing by it would land inside the same
// header.
void ShortLengthBlock(ArchiveWriter& w) {
    RawBlockHeader h;
    h.blockLength = 10;
    h.id = 2;
    w.Block(h, "bbbb").Member(3, kSalt, "cccc");
}

// 28 is the true length, 24 for the header and 4 for the body, which leaves the 100 bytes of extra
// header as the false claim.
void ExtraBeyondTheBlock(ArchiveWriter& w) {
    RawBlockHeader h;
    h.blockLength = 28;
    h.extraLength = 100;
    h.id = 2;
    w.Block(h, "bbbb").Member(3, kSalt, "cccc");
}

// The block claims 1,000 bytes, but the file ends after its four body bytes.
void LengthBeyondTheEnd(ArchiveWriter& w) {
    RawBlockHeader h;
    h.blockLength = 1000;
    h.id = 2;
    w.Block(h, ArchiveWriter::Encipher(ArchiveWriter::GameKey(), kSalt, "bbbb"));
}

// All three members are complete. The 7 bytes after them begin like a header but are too few for
// one, so the blocks do not end where the file ends.
void TruncatedTail(ArchiveWriter& w) {
    w.Member(2, kSalt, "bbbb").Member(3, kSalt, "cccc");
    w.Raw("Qmbo...");
}

// The changed first magic byte stops the walk at the second member, although a complete third one
// follows.
void WrongMagic(ArchiveWriter& w) {
    RawBlockHeader h;
    h.magic[0] = 'X';
    h.id = 2;
    w.Block(h, "bbbb").Member(3, kSalt, "cccc");
}

// The blocks themselves are well formed; the damage shows because entry c is still waiting for its
// body when the file ends.
void MissingBody(ArchiveWriter& w) {
    w.Member(2, kSalt, "bbbb");
}

// Entry c claims 4 bytes and finds 2.
void ShortBody(ArchiveWriter& w) {
    w.Member(2, kSalt, "bbbb").Member(3, kSalt, "cc");
}

TEST_F(PackFileSystemTest, DamagedArchivesAreRefusedWhole) {
    const DamageCase cases[] = {
        {"block length 0", ZeroLengthBlock},
        {"block length under 24", ShortLengthBlock},
        {"extra header past the block", ExtraBeyondTheBlock},
        {"length beyond the end", LengthBeyondTheEnd},
        {"truncated tail", TruncatedTail},
        {"wrong magic", WrongMagic},
        {"a listed member without a body", MissingBody},
        {"a body shorter than its entry", ShortBody},
    };
    int n = 0;
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveWriter w;
        w.Directory(0, kSalt, {{1, 4, "a"}, {2, 4, "b"}, {3, 4, "c"}}).Member(1, kSalt, "aaaa");
        c.damage(w);
        const std::string base = "damaged" + std::to_string(n++);
        ASSERT_TRUE(w.Save(base + ".qmb"));
        PackFileSystem* context = MakeContext(0);
        for (const char* member : {"a", "b", "c"}) {
            EXPECT_EQ(Open(base + "\\" + member, context), nullptr) << member;
        }
        // Nothing may stay registered, or a later open in this context would meet a partly built
        // tree.
        EXPECT_EQ(context->topFirst, nullptr);
    }
    // The same archive undamaged opens.
    ArchiveWriter w;
    w.Directory(0, kSalt, {{1, 4, "a"}, {2, 4, "b"}, {3, 4, "c"}})
        .Member(1, kSalt, "aaaa")
        .Member(2, kSalt, "bbbb")
        .Member(3, kSalt, "cccc");
    ASSERT_TRUE(w.Save("whole.qmb"));
    PackFile* f = OpenKeyed("whole\\c", MakeContext(0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "cccc");
}

TEST_F(PackFileSystemTest, DirectoriesThatDoNotHoldTheirEntriesAreDamage) {
    struct Case {
        const char* name;
        std::vector<ArchiveEntry> entries;
        std::optional<uint32_t> count;
    };
    // In the first case the empty name cuts the list after a, although two more entries follow. In
    // the others the count promises more than the body holds; a reader that reserved room by the
    // count alone would ask for over four billion entries at 0xFFFFFFFF.
    const Case cases[] = {
        {"an empty name ends the list early", {{1, 1, "a"}, {2, 1, ""}, {3, 1, "c"}}, std::nullopt},
        {"a count beyond the entries", {{1, 1, "a"}}, 0xFFFFFFFFu},
        {"a count one beyond", {{1, 1, "a"}}, 2u},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveWriter w;
        w.Directory(0, kSalt, c.entries, std::nullopt, c.count).Member(1, kSalt, "a");
        const std::string base = "list" + std::to_string(n++);
        ASSERT_TRUE(w.Save(base + ".qmb"));
        EXPECT_EQ(Open(base + "\\a", MakeContext(0)), nullptr);
    }
    // A body that comes before the folder listing it never meets its entry.
    ArchiveWriter w;
    // Block 3 arrives while only ids 1 and 2 are awaited, so it is passed over. When folder 2 then
    // lists id 3, no body is left for it, and the archive is refused, including the intact a.
    w.Directory(0, kSalt, {{1, 1, "a"}, {2, 0, "sub"}})
        .Member(3, kSalt, "b")
        .Member(1, kSalt, "a")
        .Directory(2, kSalt, {{3, 1, "b"}});
    ASSERT_TRUE(w.Save("early.qmb"));
    EXPECT_EQ(Open("early\\a", MakeContext(0)), nullptr);
}

TEST_F(PackFileSystemTest, SizeClaimBeyondTheStoredBytesRefusesTheArchive) {
    ArchiveWriter w;
    // The claim is almost 4 GiB over four stored bytes, and the context's threshold would allow
    // caching it. Refusing at open comes before a read could ask for a buffer of that size.
    w.Directory(0, kSalt, {{1, 0xFFFFFFF0u, "huge"}}).Member(1, kSalt, "four");
    ASSERT_TRUE(w.Save("claims.qmb"));
    PackFileSystem* context = MakeContext(0xFFFFFFFFu);
    EXPECT_EQ(Open("claims\\huge", context), nullptr);
    EXPECT_EQ(context->topFirst, nullptr);
}

// Every node keeps its full name, so nesting and name length are bounded: otherwise a small
// archive of nested folders costs memory quadratic in its size.
ArchiveWriter NestedFolders(int depth, std::size_t nameLength = 1) {
    ArchiveWriter w;
    const std::string name(nameLength, 'n');
    // Directory 0 lists id 1, directory 1 lists id 2 and so on, and the one numbered depth lists
    // the leaf. The leaf's id of 1,000,000 stays clear of the folder ids, which go up to 20,000 in
    // this test.
    for (int level = 0; level < depth; ++level) {
        w.Directory(static_cast<uint32_t>(level), kSalt, {{static_cast<uint32_t>(level + 1), 0, name}});
    }
    w.Directory(static_cast<uint32_t>(depth), kSalt, {{1000000, 1, "leaf"}}).Member(1000000, kSalt, "x");
    return w;
}

TEST_F(PackFileSystemTest, FolderDepthAndNameLengthAreBounded) {
    // 31 nested folders open down to the leaf, while with 33 even the outermost folder is refused.
    // The test fixes no result for 32.
    ASSERT_TRUE(NestedFolders(31).Save("deep31.qmb"));
    std::string path = "deep31";
    for (int i = 0; i < 31; ++i) {
        path += "\\n";
    }
    PackFile* f = OpenKeyed(path + "\\leaf", MakeContext(0));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ReadAll(f), "x");

    ASSERT_TRUE(NestedFolders(33).Save("deep33.qmb"));
    PackFileSystem* deep = MakeContext(0);
    EXPECT_EQ(Open("deep33\\n", deep), nullptr);
    EXPECT_EQ(deep->topFirst, nullptr);

    // Three folders of 400-byte names: a name inside the archive of over 1,024 bytes.
    ASSERT_TRUE(NestedFolders(2, 400).Save("fits.qmb"));
    // Two levels give 400 + 1 + 400 = 801 characters, or 806 with the leaf. Three levels give
    // 1,202 before the leaf is added.
    EXPECT_NE(Open("fits\\" + std::string(400, 'n'), MakeContext(0)), nullptr);
    ASSERT_TRUE(NestedFolders(3, 400).Save("long.qmb"));
    EXPECT_EQ(Open("long\\" + std::string(400, 'n'), MakeContext(0)), nullptr);

    // Twenty thousand nested folders (under a megabyte): refused at once instead of costing
    // gigabytes.
    ASSERT_TRUE(NestedFolders(20000).Save("huge.qmb"));
    PackFileSystem* huge = MakeContext(0);
    EXPECT_EQ(Open("huge\\n", huge), nullptr);
    EXPECT_EQ(huge->topFirst, nullptr);
}

TEST_F(PackFileSystemTest, UnusableFirstBlockRefusesTheArchive) {
    auto block = [](uint16_t type, uint16_t subtype, std::optional<uint32_t> length, const char* body) {
        RawBlockHeader h;
        h.type = type;
        h.subtype = subtype;
        h.blockLength = length;
        h.salt = kSalt;
        return ArchiveWriter().Block(h, body).Bytes();
    };
    // The first block decides whether the file is usable at all. The rows give no bytes, a bare
    // magic, type 3 in first place (a type that is skipped between members), a length of 0 and a
    // length of 5,000 over four body bytes.
    const std::vector<std::vector<uint8_t>> files = {
        {},
        {'Q', 'm', 'b', 'o'},
        block(3, 0, std::nullopt, "x"),
        block(2, 0, 0, ""),
        block(2, 1, 5000, "abcd"),
        // A directory too short to hold its entry count.
        block(2, 1, std::nullopt, "ab"),
    };
    int n = 0;
    for (const auto& bytes : files) {
        SCOPED_TRACE(n);
        const std::string base = "bad" + std::to_string(n++);
        dir_.WriteFile(base + ".qmb", std::string(bytes.begin(), bytes.end()));
        PackFileSystem* context = MakeContext(0);
        EXPECT_EQ(Open(base + "\\a", context), nullptr);
        EXPECT_EQ(context->topFirst, nullptr);
    }
}

TEST_F(PackFileSystemTest, PreloadedImageShorterThanTheArchiveIsNotOverrun) {
    WriteTree();
    // Threshold 0 leaves the member uncached, so the read below goes to the image rather than to a
    // cached copy.
    PackFileSystem* context = MakeContext(0);
    PackFile* f = OpenKeyed("data03\\big.txt", context);
    ASSERT_NE(f, nullptr);
    std::ifstream in("data03.qmb", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The image ends 100 bytes into the member.
    context->preloadedImage =
        plat::FileImage::Copy(all.data(), static_cast<std::size_t>(f->state->dataOffset) + 100);
    const std::string got = ReadAll(f);
    // The size in the file state still promises the whole member. The read has to stop where the
    // image ends and return the 100 bytes it could get, correctly deciphered.
    EXPECT_EQ(got, big_.substr(0, 100));
}

struct GetsCase {
    const char* name;
    std::string content;
    int n;
    std::string stored;
    // Also the expected position after the call, so it counts bytes consumed and not characters
    // stored: "1.2345" with CR and LF stores 7 characters and gives 8.
    int result;
};

TEST_F(PackFileSystemTest, GetsTable) {
    // A long line is cut after n - 2 characters: 20 gives 18 letters, and 2 gives none. A CR is
    // dropped only directly before an LF, so a, CR, CR, LF is stored as a, CR, LF and returns 4.
    // With n = 6 the cut falls right after the CR, which is kept.
    const GetsCase cases[] = {
        {"crlf pair", "1.2345\r\nrest", 20, "1.2345\n", 8},
        {"long line", std::string(30, 'z'), 20, std::string(18, 'z'), 18},
        {"n of 2", "abc\n", 2, "", 0},
        {"n of 1", "abc\n", 1, "", 0},
        {"end of file", "", 20, "", 0},
        {"line feed", "ab\ncd", 20, "ab\n", 3},
        {"lone cr kept", "a\rb\n", 20, "a\rb\n", 4},
        {"cr then crlf", "a\r\r\nz", 20, "a\r\n", 4},
        {"cr at the limit", "abc\rd", 6, "abc\r", 4},
        {"no terminator", "tail", 20, "tail", 4},
    };
    int n = 0;
    for (const GetsCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "gets" + std::to_string(n++) + ".txt";
        dir_.WriteFile(name, c.content);
        PackFileSystem* context = MakeContext(0, 1);
        PackFile* f = Open(name, context);
        ASSERT_NE(f, nullptr);
        char buffer[64];
        // The filler exposes a missing terminator: in the rows that return 0 the buffer must still
        // become an empty string.
        std::memset(buffer, 'Q', sizeof(buffer));
        EXPECT_EQ(pack_gets(buffer, c.n, f), c.result);
        EXPECT_EQ(std::string(buffer), c.stored);
        EXPECT_EQ(pack_tell(f), c.result);
        Close(f);
    }
}

TEST_F(PackFileSystemTest, GetsReadsAllLinesOfAnEncipheredMember) {
    WriteTree();
    PackFile* f = OpenKeyed("data03\\a.txt");
    ASSERT_NE(f, nullptr);
    char line[64];
    // "alpha" with CR and LF takes 7 bytes in the file but 6 characters in the buffer. The second
    // line ends in a bare LF, so its 12 bytes are all stored.
    EXPECT_EQ(pack_gets(line, sizeof(line), f), 7);
    EXPECT_STREQ(line, "alpha\n");
    EXPECT_EQ(pack_gets(line, sizeof(line), f), 12);
    EXPECT_STREQ(line, "second line\n");
    // A blank line would still return at least 1 for its line feed, so 0 marks the end of the
    // file.
    EXPECT_EQ(pack_gets(line, sizeof(line), f), 0);
    EXPECT_STREQ(line, "");
}

// Reads clamp to the end whatever state the file is in: plain disk file, cached member,
// uncached enciphered member.
TEST_F(PackFileSystemTest, ReadClampsAtTheEnd) {
    WriteTree();
    dir_.WriteFile("ten.bin", "0123456789");
    struct Source {
        const char* name;
        std::string path;
        uint32_t threshold;
        bool keyed;
    };
    const Source sources[] = {
        {"disk file", "ten.bin", 0, false},
        {"cached member", "data03\\sub\\b.txt", 0xFFFFFFFFu, true},
        {"uncached member", "data03\\sub\\b.txt", 0, true},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.name);
        PackFileSystem* context = MakeContext(s.threshold);
        PackFile* f = s.keyed ? OpenKeyed(s.path, context) : Open(s.path, context);
        ASSERT_NE(f, nullptr);
        const int64_t size = f->state->size;
        uint32_t words[3] = {};
        // Whole elements only, from at most 10 bytes before the end.
        ASSERT_EQ(pack_seek(f, size - 10 < 0 ? 0 : size - 10, 0), 0);
        // ten.bin has 10 bytes left, enough for two whole words. b.txt has only 5 bytes, so the
        // seek above went to 0 and one word fits.
        const int64_t left = size - pack_tell(f);
        EXPECT_EQ(pack_read(words, 4, 3, f), left / 4);
        ASSERT_EQ(pack_seek(f, 0, 2), 0);
        EXPECT_EQ(pack_tell(f), size);
        EXPECT_EQ(pack_read(words, 4, 3, f), 0);
        EXPECT_EQ(pack_getc(f), -1);
        EXPECT_EQ(pack_read(words, 0, 3, f), 0);
        EXPECT_EQ(pack_read(words, 4, 0, f), 0);
        // Far beyond the end: a read gives nothing rather than bytes from elsewhere.
        if (pack_seek(f, 1000000, 0) == 0) {
            // Runs only if the seek was accepted; an enciphered member that is not cached refuses
            // to go past its stored bytes.
            EXPECT_EQ(pack_read(words, 1, 3, f), 0);
        }
        // Huge element counts do not wrap around.
        pack_rewind(f);
        std::vector<uint32_t> all(static_cast<std::size_t>(size / 4 + 1));
        // The product 4 * (SIZE_MAX / 2) does not fit in size_t. The count must be limited to what
        // the file holds without trusting that product.
        EXPECT_EQ(pack_read(all.data(), 4, SIZE_MAX / 2, f), size / 4);
        Close(f);
    }
}

TEST_F(PackFileSystemTest, ReadReturnsWholeElementsOfTenBytes) {
    dir_.WriteFile("ten.bin", "0123456789");
    PackFile* f = Open("ten.bin");
    ASSERT_NE(f, nullptr);
    uint32_t words[3];
    EXPECT_EQ(pack_read(words, 4, 3, f), 2);
    // Fewer than four bytes are left, and a partial element is not counted.
    EXPECT_EQ(pack_read(words, 4, 3, f), 0);
    // A null file gives -1, which keeps an error distinct from the 0 at the end of a file.
    EXPECT_EQ(pack_read(nullptr, 1, 1, nullptr), -1);
}

TEST_F(PackFileSystemTest, SeekRules) {
    WriteTree();
    // Threshold 0 keeps the member enciphered behind each seek, so the reads below show whether
    // the cipher follows the position.
    PackFileSystem* uncached = MakeContext(0);
    PackFile* f = OpenKeyed("data03\\big.txt", uncached);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->state->cached, nullptr);
    const int64_t size = f->state->size;
    struct Step {
        int64_t offset;
        int whence;
        int result;
        int64_t position;
    };
    // The steps run in order, because whence 1 counts from where the step before left off: from 5,
    // -3 leads to 2, and the next -3 would lead to -1, so it fails and the position stays at 2.
    // Whence 2 subtracts its offset from the end, so 10 means size - 10 and size + 50 is out of
    // range. Whence 7 is no valid mode.
    const Step steps[] =
        {
            {0, 2, 0, size},      {10, 2, 0, size - 10}, {70000, 0, 0, 70000}, {5, 0, 0, 5},
            {-3, 1, 0, 2},        {-3, 1, -1, 2},        {1, 7, -1, 2},        {size + 50, 2, -1, 2},
            {size + 1, 0, -1, 0}, // enciphered: cannot go past the stored bytes; rewound
        };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.offset) + "/" + std::to_string(s.whence));
        EXPECT_EQ(pack_seek(f, s.offset, s.whence), s.result);
        EXPECT_EQ(pack_tell(f), s.position);
        char got[8] = {};
        if (s.position + 8 <= size && s.result == 0) {
            ASSERT_EQ(pack_read(got, 1, 8, f), 8);
            EXPECT_EQ(std::string(got, 8), big_.substr(static_cast<std::size_t>(s.position), 8));
            // The check above moved on by 8 bytes; going back keeps the start of the next relative
            // step right.
            ASSERT_EQ(pack_seek(f, s.position, 0), 0);
        }
    }
    EXPECT_EQ(f->state->cached, nullptr);
    EXPECT_EQ(pack_seek(nullptr, 0, 0), -1);
}

TEST_F(PackFileSystemTest, CachingFollowsTheThresholdAndKeepsThePosition) {
    WriteTree();
    struct Case {
        uint32_t threshold;
        bool cachesBig;
        bool cachesSmall;
    };
    // a.txt has 19 bytes and big.txt 208,890: threshold 0 caches neither, 65,536 only the small
    // one and the maximum both.
    const Case cases[] = {{0, false, false}, {65536, false, true}, {0xFFFFFFFFu, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        PackFileSystem* context = MakeContext(c.threshold);
        PackFile* big = OpenKeyed("data03\\big.txt", context);
        PackFile* small = OpenKeyed("data03\\a.txt", context);
        ASSERT_NE(big, nullptr);
        ASSERT_NE(small, nullptr);
        // Loading the whole file makes no cached copy and leaves the first read to cache it.
        uint8_t* whole = pack_load_all(big);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(whole), big_.size()), big_);
        // The caller owns the buffer from pack_load_all and releases it with free.
        std::free(whole);
        EXPECT_EQ(big->state->cached, nullptr);
        char ch;
        ASSERT_EQ(pack_read(&ch, 1, 1, big), 1);
        ASSERT_EQ(pack_read(&ch, 1, 1, small), 1);
        EXPECT_EQ(big->state->cached != nullptr, c.cachesBig);
        EXPECT_EQ(small->state->cached != nullptr, c.cachesSmall);
        ASSERT_EQ(pack_seek(big, 1234, 0), 0);
        // An explicit request caches the member whatever the threshold is, even at 0, and must not
        // move the position.
        EXPECT_EQ(pack_cache(big), 1);
        EXPECT_EQ(pack_tell(big), 1234);
        EXPECT_EQ(ReadAll(big), big_.substr(1234));
        ASSERT_EQ(pack_seek(big, 999, 0), 0);
        // Without the copy, reads go back to the stored bytes, so deciphering has to resume at
        // offset 999 for the rest to match.
        pack_uncache(big);
        EXPECT_EQ(big->state->cached, nullptr);
        EXPECT_EQ(pack_tell(big), 999);
        EXPECT_EQ(ReadAll(big), big_.substr(999));
        Close(big);
        Close(small);
    }
}

TEST_F(PackFileSystemTest, RekeyingRebuildsTheCachedCopy) {
    WriteTree();
    PackFileSystem* context = MakeContext(0xFFFFFFFFu);
    PackFile* f = Open("data03\\a.txt", context);
    ASSERT_NE(f, nullptr);
    const std::string stored = ReadAll(f);
    // The copy made here holds the stored, still enciphered bytes. Setting a key has to discard
    // it, or the next read would return them again.
    ASSERT_NE(f->state->cached, nullptr);
    EXPECT_NE(stored, a_);
    ASSERT_EQ(pack_set_key(f, key_.data(), key_.size()), 1);
    EXPECT_EQ(ReadAll(f), a_);
    // The context keeps the last key's schedule for the next member: it must follow the key.
    std::vector<uint8_t> other = key_;
    // Same length, one byte changed: a kept schedule may be reused only if the key's content
    // matches, not just its length.
    other[0] ^= 0x5A;
    ASSERT_EQ(pack_set_key(f, other.data(), other.size()), 1);
    EXPECT_NE(ReadAll(f), a_);
    ASSERT_EQ(pack_set_key(f, key_.data(), key_.size()), 1);
    EXPECT_EQ(ReadAll(f), a_);
    // A null key switches the cipher off, which brings back the stored bytes.
    ASSERT_EQ(pack_set_key(f, nullptr, 0), 1);
    EXPECT_EQ(ReadAll(f), stored);
    uint8_t* whole = pack_load_all(f);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(whole), stored.size()), stored);
    std::free(whole);
    // A one-byte key cannot seed the cipher; the file keeps its setting.
    const uint8_t one = 7;
    EXPECT_EQ(pack_set_key(f, &one, 1), 0);
}

TEST_F(PackFileSystemTest, EmptyMemberReadsNothing) {
    WriteTree();
    PackFile* f = OpenKeyed("data03\\empty.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->state->size, 0u);
    // An empty member opens normally but gives null here and 0 from pack_cache, so a caller must
    // look at the size to tell it from a failure.
    EXPECT_EQ(pack_load_all(f), nullptr);
    EXPECT_EQ(pack_cache(f), 0);
    EXPECT_EQ(pack_getc(f), -1);
}

TEST_F(PackFileSystemTest, ContextLifetimeAndAutoFree) {
    WriteTree();
    // Created directly instead of through MakeContext, because the test destroys its contexts
    // itself and teardown would do it again.
    PackFileSystem* keep = pack_create_context();
    keep->autoFree = 0;
    PackFile* f = pack_open(keep, "data03\\a.txt", key_.data(), key_.size());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(pack_destroy_context(keep), 0); // in use
    ASSERT_EQ(pack_close(f), 1);
    EXPECT_NE(keep->topFirst, nullptr); // member and archive stay registered
    // Registered nodes do not block destruction; only open files do.
    EXPECT_EQ(pack_destroy_context(keep), 1);

    PackFileSystem* autoFree = pack_create_context();
    f = pack_open(autoFree, "data03\\sub\\b.txt", key_.data(), key_.size());
    ASSERT_NE(f, nullptr);
    // This context keeps its default autoFree. One close must therefore release the member, its
    // folder and the archive, and clear the index.
    ASSERT_EQ(pack_close(f), 1);
    EXPECT_EQ(autoFree->topFirst, nullptr);
    EXPECT_TRUE(autoFree->index.empty());
    EXPECT_EQ(pack_destroy_context(autoFree), 1);
}

TEST_F(PackFileSystemTest, NullContextMeansTheDefault) {
    dir_.WriteFile("d.txt", "default");
    PackFile* f = pack_open(nullptr, "d.txt", nullptr, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->context, pack_default_context());
    EXPECT_EQ(ReadAll(f), "default");
    // The file is not in open_ and the fixture does not own the default context, so nothing else
    // would close it.
    EXPECT_EQ(pack_close(f), 1);
}

// Opening and closing take the context lock, so threads may open and close their own members
// of one archive while others do the same; reads of cached members touch nothing shared.
TEST_F(PackFileSystemTest, ThreadsOpenAndCloseTheirOwnMembers) {
    constexpr int kThreads = 4;
    std::vector<ArchiveEntry> entries;
    ArchiveWriter w;
    for (int i = 0; i < kThreads; ++i) {
        entries.push_back({uint32_t(i + 1), 3000, std::string("m").append(std::to_string(i))});
    }
    w.Directory(0, kSalt, entries);
    for (int i = 0; i < kThreads; ++i) {
        // Member m0 is all "a", m1 all "b" and so on, so bytes that reach the wrong thread show as
        // wrong letters.
        w.Member(uint32_t(i + 1), kSalt, std::string(3000, char('a' + i)));
    }
    ASSERT_TRUE(w.Save("threads.qmb"));
    PackFileSystem* context = MakeContext(0xFFFFFFFFu);
    // Register the archive and cache every member first, as the archive set's loading does.
    for (int i = 0; i < kThreads; ++i) {
        PackFile* f = OpenKeyed(std::string("threads\\m").append(std::to_string(i)), context);
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(pack_cache(f), 1);
        // With autoFree off the member stays registered after this close, so the threads find the
        // archive already taken apart.
        Close(f);
    }
    // Each thread counts in its own slot, so no lock is needed, and the result is checked only
    // after the join.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it while the thread runs. The rest is
        // captured by reference, which holds because all threads are joined before those objects
        // go out of scope.
        threads.emplace_back([&, t] {
            const std::string name = std::string("threads\\m").append(std::to_string(t));
            for (int round = 0; round < 200; ++round) {
                // Bypasses the fixture's Open, since its list of open files is shared and has no
                // lock.
                PackFile* f = pack_open(context, name.c_str(), key_.data(), key_.size());
                if (f == nullptr || pack_set_key(f, key_.data(), key_.size()) != 1) {
                    ++failures[t];
                    continue;
                }
                if (ReadAll(f) != std::string(3000, char('a' + t))) {
                    ++failures[t];
                }
                pack_close(f);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
}

struct PathCase {
    const char* input;
    const char* expected; // relative to the current directory, or absolute when starting with '\'
    bool valid;
};

TEST_F(PackFileSystemTest, PathNormalisation) {
    std::string cwd;
    ASSERT_TRUE(plat::CurrentDirectory(cwd));
    // A doubled separator is kept while a trailing one is dropped. Climbing above the root is an
    // error rather than being clamped to it; the last row relies on the current directory having
    // fewer levels than the path climbs.
    const PathCase cases[] = {
        {"x\\..\\y", "y", true},
        {"x\\.\\y", "x\\y", true},
        {"x/y", "x\\y", true},
        {"x\\y\\", "x\\y", true},
        {"x\\\\y", "x\\\\y", true},
        {".\\y", "y", true},
        {"\\abs\\p\\..\\q", "\\abs\\q", true},
        {"\\a\\..\\..\\b", "", false},
        {"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..", "", false},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.input);
        std::string out;
        ASSERT_EQ(pack_full_path(c.input, out), c.valid);
        if (!c.valid) {
            continue;
        }
        const std::string expected =
            c.expected[0] == '\\' ? std::string(c.expected) : cwd + "\\" + c.expected;
        EXPECT_EQ(out, expected);
    }
    std::string out;
    EXPECT_FALSE(pack_full_path(nullptr, out));
    // A path that cannot be normalised fails at open as well.
    EXPECT_EQ(Open("..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\x"), nullptr);
}

} // namespace
