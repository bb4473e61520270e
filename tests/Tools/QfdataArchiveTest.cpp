/*
 * Runs the qfdata command-line tool on small folders and archives and checks its exit code, its
 * output and the files it leaves behind. Archives come from two sources: the tool's own pack
 * command, fed by WriteSources, and ArchiveWriter, which builds by hand those whose entries have
 * to be unusual or wrong. Packed members are also read through PackFileSystem, which holds the
 * tool and the game's reader to one format. The tests, the fixture's WriteFile and the tool share
 * relative paths, so the fixture's folder has to be the working directory of all three.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Data/PackFileSystem.h"
#include "Support/ArchiveWriter.h"
#include "Support/ToolRunner.h"

namespace fs = std::filesystem;

namespace {

using RunResult = ToolRun;

std::string Slurp(const fs::path& path) {
    return ReadWholeFile(path.string());
}

RunResult RunTool(const std::vector<std::string>& args) {
    return RunQfdata(args);
}

std::string ToolPath() {
    return QfdataPath();
}

// GoogleTest builds a new fixture object for each test, so no test may count on archives or
// folders another one made.
class QfdataArchiveTest : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so a build without the tool reports
    // skipped tests instead of failures.
    void SetUp() override {
        if (!fs::exists(ToolPath())) {
            GTEST_SKIP() << "qfdata not built at " << ToolPath();
        }
    }

    void WriteSources() {
        for (const auto& [name, bytes] : files_) {
            dir_.WriteFile("data01/" + name, bytes);
        }
    }

    ArchiveTestDir dir_;
    // The reproducibility test freezes a digest of the archive packed from these files, so
    // changing a name or a byte here changes that digest too. The binary entry passes its length,
    // 13, because it starts with a NUL that would otherwise end the string at once. The long text
    // is 70003 bytes.
    const std::map<std::string, std::string> files_ = {
        {"PL", "01.0001\n"},
        {"empty.bin", ""},
        {"sub/deeper/bytes.bin", std::string("\0\x01\xff\r\n\x80 binary", 13)},
        {"sub/text.txt", std::string(70000, 'q') + "end"},
    };
};

TEST_F(QfdataArchiveTest, PackListExtractRoundTrip) {
    WriteSources();
    // Pack does not create the folder its archive goes into: the same command fails here and
    // succeeds once out exists.
    const RunResult pack = RunTool({"pack", "data01", "out/data01.qmb"});
    ASSERT_NE(pack.exitCode, 0); // the output folder does not exist yet
    EXPECT_NE(pack.err.find("qfdata pack:"), std::string::npos);
    fs::create_directory("out");
    ASSERT_EQ(RunTool({"pack", "data01", "out/data01.qmb"}).exitCode, 0);
    EXPECT_FALSE(fs::exists("out/data01.qmb.tmp"));

    const RunResult list = RunTool({"list", "out/data01.qmb"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    for (const auto& [name, bytes] : files_) {
        std::string internal = name;
        std::replace(internal.begin(), internal.end(), '/', '\\');
        // A listing line is the size, two spaces and the stored name with backslashes, so
        // sub/text.txt must show as "70003  sub\text.txt".
        EXPECT_NE(list.out.find(std::to_string(bytes.size()) + "  " + internal + "\n"), std::string::npos)
            << internal << " in\n"
            << list.out;
    }

    // Unlike pack, extract makes its destination folder. The backslashes in stored names become
    // folders again, so sub\deeper\bytes.bin lands in copy/sub/deeper/bytes.bin.
    ASSERT_EQ(RunTool({"extract", "out/data01.qmb", "copy"}).exitCode, 0);
    for (const auto& [name, bytes] : files_) {
        EXPECT_EQ(Slurp(fs::path("copy") / name), bytes) << name;
    }

    // Names after the destination limit the extraction to those members, and they may be written
    // with forward slashes although the archive stores backslashes.
    ASSERT_EQ(RunTool({"extract", "out/data01.qmb", "some", "sub/text.txt", "PL"}).exitCode, 0);
    EXPECT_EQ(Slurp("some/PL"), files_.at("PL"));
    EXPECT_TRUE(fs::exists("some/sub/text.txt"));
    EXPECT_FALSE(fs::exists("some/empty.bin"));
}

// What the packer writes is what the game's reader expects: the archive key, one salt, members
// named dataNN\<relative path>.
TEST_F(QfdataArchiveTest, GameReaderOpensPackedMembers) {
    WriteSources();
    ASSERT_EQ(RunTool({"pack", "data01", "data01.qmb"}).exitCode, 0);
    // With the source folder renamed, opening data01\PL cannot be answered from a loose file; the
    // bytes have to come out of data01.qmb.
    fs::rename("data01", "sources");
    const std::vector<uint8_t> key = ArchiveWriter::GameKey();
    PackFileSystem* context = pack_create_context();
    context->autoFree = 0;
    for (const auto& [name, bytes] : files_) {
        SCOPED_TRACE(name);
        std::string path = "data01\\" + name;
        std::replace(path.begin(), path.end(), '/', '\\');
        PackFile* f = pack_open(context, path.c_str(), key.data(), key.size());
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(pack_set_key(f, key.data(), key.size()), 1);
        std::string got(bytes.size(), '\0');
        // With an item size of 1 the returned count is a byte count. For empty.bin this asks for 0
        // bytes and expects 0, so an empty member must still open and take the key.
        EXPECT_EQ(pack_read(got.data(), 1, got.size(), f), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(got, bytes);
        pack_close(f);
    }
    EXPECT_EQ(pack_destroy_context(context), 1);
}

TEST_F(QfdataArchiveTest, PackingIsReproducible) {
    WriteSources();
    ASSERT_EQ(RunTool({"pack", "data01", "a.qmb"}).exitCode, 0);
    // Both runs write to the same archive name, so a difference between the results cannot come
    // from the command line. A salt drawn at random or from the clock would fail the comparison
    // below.
    fs::rename("a.qmb", "first.qmb");
    ASSERT_EQ(RunTool({"pack", "data01", "a.qmb"}).exitCode, 0);
    EXPECT_EQ(Slurp("a.qmb"), Slurp("first.qmb"));
    // Frozen: the archive bytes, cipher included, stay what earlier builds wrote and read.
    uint64_t digest = 1469598103934665603ull;
    for (const char c : Slurp("a.qmb")) {
        // The cast keeps a byte such as 0xFF at 255; a signed char would widen to a value with all
        // the upper bits set and give another digest. The product wraps modulo 2^64, and the order
        // of the bytes matters.
        digest = (digest ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    }
    EXPECT_EQ(digest, 0x17ca432b54da565dull) << std::hex << digest;
}

TEST_F(QfdataArchiveTest, BadInputGivesAClearErrorAndNonZeroExit) {
    // The two names differ only in case, so this pair needs a file system that tells them apart;
    // elsewhere the second write would replace the first file.
    dir_.WriteFile("clash/A.txt", "1");
    dir_.WriteFile("clash/a.txt", "2");
    dir_.WriteFile("junk.qmb", "not an archive at all, just text");
    dir_.WriteFile("plain.txt", "x");
    WriteSources();
    ASSERT_EQ(RunTool({"pack", "data01", "good.qmb"}).exitCode, 0);
    // Exit code 2 stands for a command line of the wrong shape, 1 for a well-formed command that
    // its files or names make fail.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {"no command", {}, 2, "usage"},
        {"unknown command", {"frobnicate"}, 2, "unknown command"},
        {"pack arity", {"pack", "data01"}, 2, "usage: qfdata pack"},
        {"pack missing folder", {"pack", "nowhere", "x.qmb"}, 1, "is not a folder"},
        {"pack case clash", {"pack", "clash", "x.qmb"}, 1, "differ only in case"},
        {"list arity", {"list"}, 2, "usage: qfdata list"},
        {"list missing", {"list", "missing.qmb"}, 1, "is not a file"},
        {"list junk", {"list", "junk.qmb"}, 1, "not a readable archive"},
        {"list other extension", {"list", "plain.txt"}, 1, "*.qmb"},
        {"extract unknown member", {"extract", "good.qmb", "o", "nope.txt"}, 1, "no member"},
        {"extract arity", {"extract", "good.qmb"}, 2, "usage: qfdata extract"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = RunTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Two of the cases name x.qmb as their output; a pack that fails must not leave an archive
    // there.
    EXPECT_FALSE(fs::exists("x.qmb"));
}

TEST_F(QfdataArchiveTest, HelpListsTheCommands) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"help"}}) {
        // Help that was asked for goes to standard output with exit code 0, while the usage text
        // for a wrong command line is looked for on standard error with code 2.
        const RunResult r = RunTool(args);
        EXPECT_EQ(r.exitCode, 0);
        for (const char* command : {"pack", "list", "extract"}) {
            EXPECT_NE(r.out.find(command), std::string::npos) << command;
        }
    }
    const RunResult one = RunTool({"pack", "--help"});
    EXPECT_EQ(one.exitCode, 0);
    EXPECT_NE(one.out.find("pack FOLDER ARCHIVE"), std::string::npos);
}

TEST_F(QfdataArchiveTest, ExtractRefusesNamesThatLeaveTheFolder) {
    const Salt salt = {1, 2};
    for (const char* evil : {"..\\escape.txt", "a\\..\\..\\escape.txt", "\\abs.txt"}) {
        SCOPED_TRACE(evil);
        ArchiveWriter w;
        // An entry holds the member's number, its size and its name; the size 3 matches the body
        // "bad", so the name alone is the reason to refuse.
        w.Directory(0, salt, {{1, 3, evil}}).Member(1, salt, "bad");
        ASSERT_TRUE(w.Save("evil.qmb"));
        // The destination lies two levels down so that a name climbing out still lands inside the
        // test's folder, where it can be looked for: a\..\..\escape.txt under inside/out would
        // resolve to inside/escape.txt.
        const RunResult r = RunTool({"extract", "evil.qmb", "inside/out"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("refusing"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists("inside/escape.txt"));
        EXPECT_FALSE(fs::exists("escape.txt"));
    }
}

// Damage the format can show: blocks that stop before the end of the file, an entry without its
// body, a body shorter than its entry claims (also a claim of 4 GiB, which must be refused
// before anything is allocated for it).
TEST_F(QfdataArchiveTest, DamagedArchivesAreReportedWithANonZeroExit) {
    WriteSources();
    ASSERT_EQ(RunTool({"pack", "data01", "good.qmb"}).exitCode, 0);
    const std::string good = Slurp("good.qmb");
    const Salt salt = {1, 2};
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"one byte cut", good.substr(0, good.size() - 1)},
        {"cut after the directory", good.substr(0, 200)},
        {"a member without its body",
         [&] {
             // The directory lists members 1 and 2, but a body follows for member 1 alone.
             ArchiveWriter w;
             w.Directory(0, salt, {{1, 1, "a"}, {2, 1, "b"}}).Member(1, salt, "a");
             return std::string(w.Bytes().begin(), w.Bytes().end());
         }()},
        {"a body shorter than its entry",
         [&] {
             // The entry claims 10 bytes and the body brings 3.
             ArchiveWriter w;
             w.Directory(0, salt, {{1, 10, "a"}}).Member(1, salt, "abc");
             return std::string(w.Bytes().begin(), w.Bytes().end());
         }()},
        {"a 4 GiB claim",
         [&] {
             ArchiveWriter w;
             w.Directory(0, salt, {{1, 0xFFFFFFFFu, "huge"}}).Member(1, salt, std::string(200, 'h'));
             return std::string(w.Bytes().begin(), w.Bytes().end());
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.WriteFile("damaged.qmb", c.bytes);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"list", "damaged.qmb"}, {"extract", "damaged.qmb", "out"}}) {
            const RunResult r = RunTool(args);
            EXPECT_EQ(r.exitCode, 1) << args[0];
            EXPECT_NE(r.err.find("is damaged"), std::string::npos) << args[0] << ": " << r.err;
            // The empty output means list has to find the damage before it prints its first line,
            // even when the leading entries are readable.
            EXPECT_TRUE(r.out.empty()) << r.out;
        }
        // Extract must notice the damage before it creates the destination. The folder is shared
        // by the cases, so one that left it behind would fail the later ones as well.
        EXPECT_FALSE(fs::exists("out"));
    }
}

// Empty files are ordinary members, first or not.
TEST_F(QfdataArchiveTest, EmptyMembersPackAndExtract) {
    // The digits place the empty files before and after the full one in name order.
    dir_.WriteFile("src/0empty", "");
    dir_.WriteFile("src/1full", "full");
    dir_.WriteFile("src/2empty", "");
    const RunResult pack = RunTool({"pack", "src", "e.qmb"});
    ASSERT_EQ(pack.exitCode, 0) << pack.err;
    EXPECT_FALSE(fs::exists("e.qmb.tmp"));
    const RunResult extract = RunTool({"extract", "e.qmb", "copy"});
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    EXPECT_EQ(Slurp("copy/0empty"), "");
    EXPECT_EQ(Slurp("copy/1full"), "full");
    EXPECT_EQ(Slurp("copy/2empty"), "");
    ASSERT_EQ(RunTool({"extract", "e.qmb", "one", "0empty"}).exitCode, 0);
    EXPECT_TRUE(fs::exists("one/0empty"));
}

TEST_F(QfdataArchiveTest, ExtractNeverWritesThroughALinkInTheFolder) {
    const Salt salt = {1, 2};
    ArchiveWriter w;
    // One archive serves both cases: file.txt meets a link to a file, and sub\inner.txt has to
    // pass through a link to a folder.
    w.Directory(0, salt, {{1, 3, "file.txt"}, {2, 3, "sub\\inner.txt"}}).Member(1, salt, "new").Member(2, salt, "new");
    ASSERT_TRUE(w.Save("links.qmb"));
    dir_.WriteFile("elsewhere/file.txt", "old");
    dir_.WriteFile("elsewhere/inner.txt", "old");
    // The link targets must be absolute, because a relative target is resolved from the folder
    // that holds the link, here out, and not from the working directory.
    const fs::path elsewhere = fs::absolute("elsewhere");
    for (const char* planted : {"file.txt", "sub"}) {
        SCOPED_TRACE(planted);
        // remove_all deletes a link itself and does not follow it, so clearing out after the first
        // case leaves the files in elsewhere alone.
        fs::remove_all("out");
        fs::create_directory("out");
        if (std::string(planted) == "sub") {
            fs::create_directory_symlink(elsewhere, "out/sub");
        } else {
            fs::create_symlink(elsewhere / "file.txt", "out/file.txt");
        }
        const RunResult r = RunTool({"extract", "links.qmb", "out"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("qfdata extract:"), std::string::npos) << r.err;
        EXPECT_EQ(Slurp("elsewhere/file.txt"), "old");
        EXPECT_EQ(Slurp("elsewhere/inner.txt"), "old");
    }
}

TEST_F(QfdataArchiveTest, NamesDifferingInCaseAreRefusedAndControlBytesEscaped) {
    const Salt salt = {1, 2};
    ArchiveWriter clash;
    clash.Directory(0, salt, {{1, 5, "Name"}, {2, 5, "name"}}).Member(1, salt, "upper").Member(2, salt, "lower");
    ASSERT_TRUE(clash.Save("clash.qmb"));
    const RunResult extract = RunTool({"extract", "clash.qmb", "out"});
    EXPECT_EQ(extract.exitCode, 1);
    EXPECT_NE(extract.err.find("differ only in case"), std::string::npos) << extract.err;
    // The clash must be found before the first member is written; where case is ignored, "lower"
    // would overwrite "upper".
    EXPECT_FALSE(fs::exists("out/Name"));

    ArchiveWriter odd;
    odd.Directory(0, salt, {{1, 1, "bell\a\x1b[2Jname\x7f"}}).Member(1, salt, "x");
    ASSERT_TRUE(odd.Save("odd.qmb"));
    const RunResult list = RunTool({"list", "odd.qmb"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // Control bytes do not make list fail. Each is printed as \x and two uppercase hex digits, so
    // byte 0x1B becomes the four characters \x1B, and a terminal showing the listing does not act
    // on the sequence it would have begun.
    EXPECT_NE(list.out.find("bell\\x07\\x1B[2Jname\\x7F\n"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
}

} // namespace
