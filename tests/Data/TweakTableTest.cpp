/*
 * Feeds tweak text to TweakTables and reads the values back through the TweakTable of a section.
 * Single lines go through ParseLine, which takes the current section name by reference and changes
 * it on a section line, so the order of lines decides where a value lands. Whole files go through
 * a pack context and ParseStream, from a temporary directory or from the built archives. The
 * difficulty source is static and shared by the tests, so the fixture clears it after each one.
 */
#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/TweakTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class TweakTableTest : public ::testing::Test {
protected:
    // The source is static and outlives the tables member, so one left set would choose the
    // difficulty in a later test.
    void TearDown() override { TweakTables::SetDifficultySource(nullptr); }

    // Parses the lines into the default section of a fresh set and returns that section.
    TweakTable& Parse(std::initializer_list<const char*> lines) {
        std::string section = gTweakDefaultName;
        for (const char* line : lines) {
            tables.ParseLine(line, section);
        }
        return *tables.GetOrCreate(gTweakDefaultName);
    }

    TweakTables tables;
};

TEST_F(TweakTableTest, IntegerPerDifficultyLine) {
    // The il line stores four keys, hits plus the suffix of difficulties 0 to 3. The i line stores
    // the bare key beside them, so its 9 is not a second definition of any of the four.
    TweakTable& t = Parse({"il hits 1 2 3 4\n", "i hits 9\n"});
    EXPECT_EQ(t.GetInt(std::string("hits") + TweakTables::DifficultySuffix(0)), 1);
    EXPECT_EQ(t.GetInt(std::string("hits") + TweakTables::DifficultySuffix(3)), 4);
    EXPECT_EQ(t.GetIntForDifficulty("hits", 2), 3);
    EXPECT_EQ(t.GetIntForDifficulty("hits", 7), 9); // no such difficulty: the key itself
    EXPECT_EQ(t.GetIntForDifficulty("hits", -1), 9);

    TweakTables::SetDifficultySource([] { return 1; });
    // Without an argument the source chooses: 1 picks the second value, 2. With no source the bare
    // key is read.
    EXPECT_EQ(t.GetIntForDifficulty("hits"), 2);
    TweakTables::SetDifficultySource(nullptr);
    EXPECT_EQ(t.GetIntForDifficulty("hits"), 9);
}

TEST_F(TweakTableTest, MissingValuesReadAsZero) {
    TweakTable& t = Parse({"il hits 7\n", "fl speed 1.5\n", "v3 pos 1 2\n", "i\n", "f"});
    EXPECT_EQ(t.GetIntForDifficulty("hits", 0), 7);
    for (int d = 1; d < 4; ++d) {
        EXPECT_EQ(t.GetIntForDifficulty("hits", d), 0);
        // Counting the key shows that a zero was really stored for the absent value; GetFloat
        // gives 0 for a missing key too.
        EXPECT_EQ(t.floats.count(std::string("speed") + TweakTables::DifficultySuffix(d)), 1u);
    }
    const plat::Vec3 pos = t.GetVec3("pos");
    EXPECT_EQ(pos.x, 1.0f);
    EXPECT_EQ(pos.y, 2.0f);
    EXPECT_EQ(pos.z, 0.0f);
    EXPECT_EQ(t.GetInt("nothing"), 0);
    EXPECT_EQ(t.GetFloat("nothing"), 0.0f);
    EXPECT_EQ(t.GetString("nothing"), "");
}

TEST_F(TweakTableTest, FirstDefinitionWins) {
    TweakTable& t = Parse({"i speed 5\n", "i speed 9\n", "s name first\n", "s name second\n"});
    EXPECT_EQ(t.GetInt("speed"), 5);
    EXPECT_EQ(t.GetString("name"), "first");
}

TEST_F(TweakTableTest, KindsAndValues) {
    TweakTable& t = Parse({
        "s title  Hello world \n",
        "f ratio -0.25\n",
        "v2 size 3.5   -4\n",
        "v4 quad 1 2 3 4\n",
        "c tint 0.5 0.25 1 0.75\n",
        "ci tint2 300 -1 16\n",
        "i count -12xyz\n",
        "iq odd 4\n", // the second character belongs to the kind even when it is not 'l'
        "f\tnum\t\t2.5e1\n",
    });
    EXPECT_EQ(t.GetString("title"), "Hello world ");
    EXPECT_EQ(t.GetFloat("ratio"), -0.25f);
    EXPECT_EQ(t.GetVec2("size").x, 3.5f);
    EXPECT_EQ(t.GetVec2("size").y, -4.0f);
    EXPECT_EQ(t.vec4s.at("quad").w, 4.0f);
    EXPECT_EQ(t.colors.at("tint"), (TweakColor{0.5f, 0.25f, 1.0f, 0.75f}));
    // Integer colours are scaled by 1/255: 16 becomes 16/255, while 300 and -1 both end at 1.0.
    // The absent fourth component reads as 1.0, not as the zero that absent vector components get.
    EXPECT_EQ(t.intColors.at("tint2"), (TweakColor{1.0f, 1.0f, 16.0f / 255.0f, 1.0f}));
    EXPECT_EQ(t.GetInt("count"), -12);
    EXPECT_EQ(t.GetInt("odd"), 4);
    EXPECT_EQ(t.GetFloat("num"), 25.0f);
    EXPECT_EQ(t.GetFloat("count"), 0.0f); // an integer is not a float
}

TEST_F(TweakTableTest, IgnoredLinesLeaveSectionAndTablesAlone) {
    // A line stored by mistake would land in a section named keep, which the count at the end
    // would show. The last sample is refused for its leading blank alone.
    std::string section = "keep";
    for (const char* line :
         {"x anything\n", "# comment\n", "v5 k 1 2\n", "\n", "", "[Broken\n", "v\n", " i a 1\n"}) {
        tables.ParseLine(line, section);
        EXPECT_EQ(section, "keep") << line;
    }
    EXPECT_EQ(tables.Sections().count("keep"), 0u);
}

TEST_F(TweakTableTest, SectionLineNamesSectionBySourceFile) {
    std::string section = gTweakDefaultName;
    tables.ParseLine("[VisualS1Back] anything after is ignored\n", section);
    tables.ParseLine("i depth 12\n", section);
    // The lookup drops directories with either slash and ignores case, so these three paths share
    // one table. The extension counts: the .h name gets a table without depth.
    TweakTable* bySlash = tables.ForSourceFile("/work/src/Visual/visuals1back.cpp");
    TweakTable* byBackslash = tables.ForSourceFile("C:\\Src\\Visual\\VISUALS1BACK.CPP");
    TweakTable* bare = tables.ForSourceFile("VisualS1Back.cpp");
    EXPECT_EQ(bySlash, byBackslash);
    EXPECT_EQ(bySlash, bare);
    EXPECT_EQ(bySlash->GetInt("depth"), 12);
    EXPECT_EQ(tables.ForSourceFile("VisualS1Back.h")->GetInt("depth"), 0);
}

TEST_F(TweakTableTest, DefaultTableIsTheSectionBeforeAnySectionLine) {
    ASSERT_TRUE(TweakTables::IsLoaded());
    Parse({"i ranking 0\n", "i other 5\n"});
    TweakTable* defaults = tables.DefaultTable();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->GetInt("other"), 5);
    // GetInt would read 0 for a missing ranking as well, so only the count proves that the line
    // was stored.
    EXPECT_EQ(defaults->ints.count("ranking"), 1u);
}

TEST_F(TweakTableTest, FileListHasEightDistinctDataPaths) {
    ASSERT_EQ(tables.Files().size(), 8u);
    for (const std::string& f : tables.Files()) {
        EXPECT_EQ(f.rfind("data\\", 0), 0u) << f;
        EXPECT_EQ(std::count(tables.Files().begin(), tables.Files().end(), f), 1);
    }
}

class TweakFileTest : public TweakTableTest {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a literal pointer.
        char pattern[] = "/tmp/qf-tweak-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_NE(::getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
        context_ = pack_create_context();
    }
    void TearDown() override {
        pack_destroy_context(context_);
        // The process leaves the temporary directory before it is removed, or later tests would
        // run in a working directory that no longer exists.
        [[maybe_unused]] const int rc = ::chdir(oldCwd_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
        TweakTableTest::TearDown();
    }
    void ParseDiskFile(const char* name, const std::string& text) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before pack_open reads it.
        std::ofstream(name, std::ios::binary) << text;
        PackFile* file = pack_open(context_, name, nullptr, 0);
        ASSERT_NE(file, nullptr);
        tables.ParseStream(file);
        pack_close(file);
    }

    std::string dir_;
    char oldCwd_[PATH_MAX];
    PackFileSystem* context_ = nullptr;
};

TEST_F(TweakFileTest, EarlierFileWinsAndCrLfLinesParse) {
    ParseDiskFile("a.twk", "i shared 1\r\n[Boss]\r\ns title  Boss one \r\nf rate 0.5\r\n");
    // The first file ended inside [Boss], yet these opening lines go to the default section: each
    // stream starts there afresh. [boss] then joins the existing section, whose title stays as
    // first defined.
    ParseDiskFile("b.twk", "i shared 2\ni onlyb 3\n[boss]\ns title other\n");
    EXPECT_EQ(tables.DefaultTable()->GetInt("shared"), 1);
    EXPECT_EQ(tables.DefaultTable()->GetInt("onlyb"), 3);
    TweakTable* boss = tables.ForSourceFile("src/Game/Boss.cpp");
    EXPECT_EQ(boss->GetString("title"), "Boss one ");
    EXPECT_EQ(boss->GetFloat("rate"), 0.5f);
}

TEST_F(TweakFileTest, LongLineIsReadInPiecesWithoutOverrun) {
    std::string longLine = "s long " + std::string(3000, 'x') + "\ni after 4\n";
    ParseDiskFile("c.twk", longLine);
    TweakTable* t = tables.DefaultTable();
    // A piece holds 1022 characters and the kind and key take 7, so 1015 of the 3000 are kept. The
    // other 1985 arrive as further pieces that begin with x, which is no known kind, and are
    // ignored.
    EXPECT_EQ(t->GetString("long").size(), 1022u - 7u);
    EXPECT_EQ(t->GetInt("after"), 4);
}

TEST_F(TweakFileTest, ReloadEmptiesSectionsButKeepsThem) {
    ParseDiskFile("d.twk", "[Foo]\ni x 1\n");
    TweakTable* foo = tables.ForSourceFile("foo.cpp");
    ASSERT_EQ(foo->GetInt("x"), 1);
    // Tables are emptied in place, so a TweakTable pointer taken before a reload stays valid.
    tables.ReloadAll(); // the listed files do not exist here: skipped silently
    EXPECT_EQ(tables.ForSourceFile("FOO.cpp"), foo);
    EXPECT_EQ(foo->GetInt("x"), 0);
}

// The shipped data set: the default section holds the ranking switch, set to 0.
TEST(TweakDefaultDataTest, ShippedDefaultSectionDisablesRanking) {
    const char* bin = std::getenv("QF_BIN_DIR");
    if (!bin || !fs::exists(fs::path(bin) / "data00.qmb")) {
        GTEST_SKIP() << "default archives not built";
    }
    char oldCwd[PATH_MAX];
    ASSERT_NE(::getcwd(oldCwd, sizeof oldCwd), nullptr);
    ASSERT_EQ(::chdir(bin), 0);
    {
        PackArchiveSet set;
        ASSERT_TRUE(set.Init(4));
        TweakTables tables;
        // Files are parsed in list order, and since the first definition of a key wins, earlier
        // files take precedence over later ones.
        for (const std::string& path : tables.Files()) {
            if (PackFile* file = set.Open(path.c_str())) {
                tables.ParseStream(file);
                pack_close(file);
            }
        }
        TweakTable* defaults = tables.DefaultTable();
        ASSERT_NE(defaults, nullptr);
        EXPECT_EQ(defaults->ints.count("ranking"), 1u);
        EXPECT_EQ(defaults->GetInt("ranking"), 0);
    }
    ASSERT_EQ(::chdir(oldCwd), 0);
}

} // namespace
