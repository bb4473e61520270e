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

class QfdataArchiveTest : public ::testing::Test {
protected:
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
    const std::map<std::string, std::string> files_ = {
        {"PL", "01.0001\n"},
        {"empty.bin", ""},
        {"sub/deeper/bytes.bin", std::string("\0\x01\xff\r\n\x80 binary", 13)},
        {"sub/text.txt", std::string(70000, 'q') + "end"},
    };
};

TEST_F(QfdataArchiveTest, PackListExtractRoundTrip) {
    WriteSources();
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
        EXPECT_NE(list.out.find(std::to_string(bytes.size()) + "  " + internal + "\n"), std::string::npos)
            << internal << " in\n"
            << list.out;
    }

    ASSERT_EQ(RunTool({"extract", "out/data01.qmb", "copy"}).exitCode, 0);
    for (const auto& [name, bytes] : files_) {
        EXPECT_EQ(Slurp(fs::path("copy") / name), bytes) << name;
    }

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
        EXPECT_EQ(pack_read(got.data(), 1, got.size(), f), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(got, bytes);
        pack_close(f);
    }
    EXPECT_EQ(pack_destroy_context(context), 1);
}

TEST_F(QfdataArchiveTest, PackingIsReproducible) {
    WriteSources();
    ASSERT_EQ(RunTool({"pack", "data01", "a.qmb"}).exitCode, 0);
    fs::rename("a.qmb", "first.qmb");
    ASSERT_EQ(RunTool({"pack", "data01", "a.qmb"}).exitCode, 0);
    EXPECT_EQ(Slurp("a.qmb"), Slurp("first.qmb"));
}

TEST_F(QfdataArchiveTest, BadInputGivesAClearErrorAndNonZeroExit) {
    dir_.WriteFile("clash/A.txt", "1");
    dir_.WriteFile("clash/a.txt", "2");
    dir_.WriteFile("junk.qmb", "not an archive at all, just text");
    dir_.WriteFile("plain.txt", "x");
    WriteSources();
    ASSERT_EQ(RunTool({"pack", "data01", "good.qmb"}).exitCode, 0);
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
    EXPECT_FALSE(fs::exists("x.qmb"));
}

TEST_F(QfdataArchiveTest, HelpListsTheCommands) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"help"}}) {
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
        w.Directory(0, salt, {{1, 3, evil}}).Member(1, salt, "bad");
        ASSERT_TRUE(w.Save("evil.qmb"));
        const RunResult r = RunTool({"extract", "evil.qmb", "inside/out"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("refusing"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists("inside/escape.txt"));
        EXPECT_FALSE(fs::exists("escape.txt"));
    }
}

} // namespace
