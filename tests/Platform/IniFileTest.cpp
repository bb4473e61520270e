/*
 * Exercises the INI reader and writer, and the plat helpers that replace, create and clean up
 * files, against real files in a temporary directory. The fixture makes a new directory for each
 * test and names one INI path inside it without creating the file, so the file is missing until
 * Put or a write makes it. Tests then compare parsed values, the exact bytes left on disk and the
 * number of directory entries, which reveals a temporary file left behind.
 */
#include "Platform/IniFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using plat::IniFile;

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array, and dir_
        // can be taken from it only after the call.
        char pattern[] = "/tmp/qf-ini-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/test.ini";
    }
    void TearDown() override {
        std::error_code ec;
        // A test may have taken write permission off the directory, and its entries cannot be
        // removed without it. The error_code overloads keep cleanup from throwing.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    // The unnamed stream is closed at the end of the statement, so the text is on disk before
    // IniFile opens the path. Binary mode keeps \r\n as given.
    void Put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string Get() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string ReadStr(const char* section, const char* key, const char* def, size_t size = 64) {
        // Filled with a non-zero byte so that, for a length below size, the terminator check
        // passes only if ReadString wrote the null itself.
        std::string buffer(size, '\x7f');
        const size_t n = IniFile::ReadString(path_, section, key, def, buffer.data(), size);
        EXPECT_EQ(buffer[n], '\0');
        return std::string(buffer.data(), n);
    }
    // Counts direct entries only; a subdirectory counts as one whatever it holds.
    int Entries() const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) {
            ++n;
        }
        return n;
    }

    std::string dir_;
    std::string path_;
};

struct IntCase {
    const char* value;
    int expected;
};

TEST_F(IniFileTest, IntegersParseOptionalMinusAndStopAtFirstNonDigit) {
    // Blanks around the value are dropped, then digits are taken up to the first other character:
    // "12ab" gives 12 and "0x10" stops at the x with 0. A plus sign is not accepted, so "+5" gives
    // 0. The smallest int is spelled -2147483647 - 1 because 2147483648 does not fit in an int
    // before the minus applies.
    const IntCase cases[] = {
        {"150", 150},
        {"-7", -7},
        {"  42  ", 42},
        {"12ab", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"+5", 0},
        {"0x10", 0},
        {"007", 7},
        {"-0", 0},
        {"3 4", 3},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const IntCase& c : cases) {
        Put(std::string("[S]\nk=") + c.value + "\n");
        // The default 99 is no case's expected value, so a 0 shows that a key with an empty or
        // non-numeric value counts as found.
        EXPECT_EQ(IniFile::ReadInt(path_, "S", "k", 99), c.expected) << "'" << c.value << "'";
    }
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesDefault) {
    EXPECT_EQ(IniFile::ReadInt(path_, "S", "k", -3), -3);
    EXPECT_EQ(ReadStr("S", "k", "dflt"), "dflt");
    // A null default reads as an empty string.
    EXPECT_EQ(ReadStr("S", "k", nullptr), "");
    // k exists only under [T], so looking it up in S must stop at the next section header and give
    // the default.
    Put("[S]\nother=1\n[T]\nk=5\n");
    EXPECT_EQ(IniFile::ReadInt(path_, "S", "k", 77), 77);
    EXPECT_EQ(IniFile::ReadInt(path_, "U", "k", 78), 78);
    EXPECT_EQ(IniFile::ReadInt(path_, "T", "k", 78), 5);
}

TEST_F(IniFileTest, NamesAreCaseInsensitiveAndBlanksTrimmed) {
    // Mixes \r\n line ends, blanks inside the brackets and tabs around the equals sign. Only outer
    // blanks go; the one inside "Alice Smith" stays.
    Put("; comment\r\n  [ Screen ]  \r\nFullScreen = 0 \r\n\tName\t=\t  Alice Smith  \r\n");
    EXPECT_EQ(IniFile::ReadInt(path_, "screen", "FULLSCREEN", 1), 0);
    EXPECT_EQ(ReadStr("SCREEN", "name", ""), "Alice Smith");
}

TEST_F(IniFileTest, ByteOrderMarkBeforeFirstSectionIsIgnoredAndKept) {
    Put("\xEF\xBB\xBF[A]\nx=4\n");
    EXPECT_EQ(IniFile::ReadInt(path_, "A", "x", 0), 4);
    ASSERT_TRUE(IniFile::WriteString(path_, "A", "x", "5"));
    // The three mark bytes must survive the rewrite, while the header right behind them is still
    // recognized as section A.
    EXPECT_EQ(Get(), "\xEF\xBB\xBF[A]\nx=5\n");
}

TEST_F(IniFileTest, StringsLoseSurroundingQuotesAndAreCutToBuffer) {
    // Only a matching pair of quotes is removed, so c keeps its single leading quote. d is present
    // but empty, which must give "" and not the default.
    Put("[R]\na=\"quoted value\"\nb='single'\nc=\"unbalanced\nd=\"\"\ne=abcdefghijklmnopqrstuvwxyz0123\n");
    EXPECT_EQ(ReadStr("R", "a", ""), "quoted value");
    EXPECT_EQ(ReadStr("R", "b", ""), "single");
    EXPECT_EQ(ReadStr("R", "c", ""), "\"unbalanced");
    EXPECT_EQ(ReadStr("R", "d", "x"), "");
    // The size includes the terminator: 20 bytes hold the 19 letters a to s. The default is cut
    // the same way, so 4 bytes hold "012".
    EXPECT_EQ(ReadStr("R", "e", "", 20), "abcdefghijklmnopqrs");
    EXPECT_EQ(ReadStr("R", "missing", "0123456789", 4), "012");
    // One byte has room for the terminator alone, so the returned length is 0.
    char one[1] = {'z'};
    EXPECT_EQ(IniFile::ReadString(path_, "R", "e", "", one, 1), 0u);
    EXPECT_EQ(one[0], '\0');
}

TEST_F(IniFileTest, FirstOfDuplicateSectionsAndKeysWins) {
    // [s] names the same section as [S], so the expected 1 covers both a repeated key and a
    // repeated section.
    Put("[S]\nk=1\nk=2\n[s]\nk=3\n");
    EXPECT_EQ(IniFile::ReadInt(path_, "S", "k", 0), 1);
}

TEST_F(IniFileTest, WriteCreatesFileSectionAndKey) {
    ASSERT_TRUE(IniFile::WriteString(path_, "Screen", "Full", "1"));
    ASSERT_TRUE(IniFile::WriteString(path_, "Screen", "Size", "3"));
    ASSERT_TRUE(IniFile::WriteString(path_, "Sound", "Music", "80"));
    // A blank line is put before a section added to existing text, but not at the start of a new
    // file.
    EXPECT_EQ(Get(), "[Screen]\nFull=1\nSize=3\n\n[Sound]\nMusic=80\n");
    EXPECT_EQ(IniFile::ReadInt(path_, "sound", "music", 0), 80);
    EXPECT_EQ(Entries(), 1); // no temporary file left behind
}

TEST_F(IniFileTest, WriteReplacesValueAndKeepsOtherLines) {
    Put("; keep me\n[A]\nx=1\n# odd line\ny=2\n\n[B]\nz=3\n");
    // The key is matched without regard to case, but the line is rewritten with the caller's
    // spelling: x=1 becomes X=10.
    ASSERT_TRUE(IniFile::WriteString(path_, "a", "X", "10"));
    // A new key goes after the section's last non-blank line, so the blank line before [B] keeps
    // separating the two sections.
    ASSERT_TRUE(IniFile::WriteString(path_, "A", "new", "n"));
    EXPECT_EQ(Get(), "; keep me\n[A]\nX=10\n# odd line\ny=2\nnew=n\n\n[B]\nz=3\n");
}

TEST_F(IniFileTest, NullValueDeletesKeyOnly) {
    Put("[A]\nx=1\ny=2\n[B]\nx=3\n");
    ASSERT_TRUE(IniFile::WriteString(path_, "A", "x", nullptr));
    EXPECT_EQ(Get(), "[A]\ny=2\n[B]\nx=3\n");
    EXPECT_EQ(IniFile::ReadInt(path_, "A", "x", -1), -1);
    ASSERT_TRUE(IniFile::WriteString(path_, "C", "x", nullptr)); // nothing to delete
    EXPECT_EQ(Get(), "[A]\ny=2\n[B]\nx=3\n");
}

TEST_F(IniFileTest, DeletingFromMissingFileCreatesNothing) {
    // Deleting what is not there counts as success, and it must not create an empty file as a side
    // effect.
    ASSERT_TRUE(IniFile::WriteString(path_, "A", "x", nullptr));
    EXPECT_EQ(Entries(), 0);
}

TEST_F(IniFileTest, ValueCannotInjectLines) {
    // The value is cut at its first line break. The default of 1 below differs from the 0 in the
    // text, so it would show if the rest had been stored as a section.
    ASSERT_TRUE(IniFile::WriteString(path_, "R", "name", "evil\n[Screen]\nFull=0"));
    EXPECT_EQ(ReadStr("R", "name", ""), "evil");
    EXPECT_EQ(IniFile::ReadInt(path_, "Screen", "Full", 1), 1);
}

TEST_F(IniFileTest, WriteFailureIsReportedAndOldFileKept) {
    if (::geteuid() == 0) {
        // root ignores directory permissions; the path-is-a-directory case below still runs
    } else {
        Put("[A]\nx=1\n");
        ASSERT_EQ(::chmod(dir_.c_str(), 0500), 0);
        // Mode 0500 leaves the file itself writable and only forbids adding or renaming entries in
        // its directory. A failure here therefore means that the write goes through a new entry
        // and not in place.
        EXPECT_FALSE(IniFile::WriteString(path_, "A", "x", "2"));
        ::chmod(dir_.c_str(), 0700);
        EXPECT_EQ(Get(), "[A]\nx=1\n");
    }
    const std::string asDir = dir_ + "/folder.ini";
    ASSERT_EQ(::mkdir(asDir.c_str(), 0700), 0);
    EXPECT_FALSE(IniFile::WriteString(asDir, "A", "x", "2"));
    EXPECT_TRUE(fs::is_directory(asDir));
    // A directory in place of the file reads like a missing file and gives the default.
    EXPECT_EQ(IniFile::ReadInt(asDir, "A", "x", 5), 5);
    EXPECT_FALSE(IniFile::WriteString(dir_ + "/no/such/dir.ini", "A", "x", "2"));
}

TEST_F(IniFileTest, FileReplaceLeavesNoTemporaryOnFailure) {
    const std::string target = dir_ + "/d";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((target + "/x").c_str(), 0700), 0); // a non-empty directory cannot be renamed over
    EXPECT_FALSE(plat::file_replace(target, "abc", 3));
    // Only d itself is counted, as Entries does not look inside it; a second entry would be a
    // leftover temporary.
    EXPECT_EQ(Entries(), 1);
    EXPECT_TRUE(plat::file_replace(dir_ + "/f", "abc", 3));
    std::string back;
    ASSERT_TRUE(plat::file_read_all(dir_ + "/f", back));
    EXPECT_EQ(back, "abc");
}

// Both ways of making a new file: flushed before it appears, or flushed by a worker after.
TEST_F(IniFileTest, FileCreateNewNeverTouchesAnExistingEntry) {
    using Create = plat::NewFile (*)(const std::string&, const void*, size_t);
    const struct {
        const char* label;
        Create create;
    } ways[] = {{"flushed first", &plat::file_create_new}, {"flushed later", &plat::file_create_new_flush_later}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.label);
        // The label doubles as a folder name, so each way starts in an empty folder and its
        // entries can be counted separately.
        const std::string folder = dir_ + "/" + way.label;
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        const std::string path = folder + "/new";
        EXPECT_EQ(way.create(path, "abc", 3), plat::NewFile::Created);
        // Complete as soon as it is there, before any flush has run.
        std::string back;
        ASSERT_TRUE(plat::file_read_all(path, back));
        EXPECT_EQ(back, "abc");
        // The second text differs in content and length, so the final read would show any
        // overwrite of "abc".
        EXPECT_EQ(way.create(path, "xyz!", 4), plat::NewFile::Exists);
        const std::string inner = folder + "/folder";
        ASSERT_EQ(::mkdir(inner.c_str(), 0700), 0);
        EXPECT_EQ(way.create(inner, "abc", 3), plat::NewFile::Exists);
        EXPECT_EQ(way.create(folder + "/no/such/file", "abc", 3), plat::NewFile::Failed);
        EXPECT_EQ(way.create("", "abc", 3), plat::NewFile::Failed);
        plat::wait_for_background_flushes();
        ASSERT_TRUE(plat::file_read_all(path, back));
        EXPECT_EQ(back, "abc");
        // Counted after the wait, when background work is done. The two entries are the file "new"
        // and the directory "folder".
        int entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
            ++entries;
        EXPECT_EQ(entries, 2) << "no temporary file is left behind";
    }
}

// A writer killed between writing its temporary file and renaming it leaves "NAME.PID.N.tmp" for
// ever; the next user of the folder removes those of processes that no longer run.
TEST_F(IniFileTest, StaleTemporariesOfDeadProcessesAreRemoved) {
    // The id of a process that has ended (until the system gives it out again).
    const pid_t child = ::fork();
    // _exit ends the child without running exit handlers or flushing the output buffers copied
    // from the test process.
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // Until it is reaped, an ended child still holds its id and would count as an existing
    // process.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string dead = std::to_string(child);
    const std::string self = std::to_string(::getpid());
    const struct {
        std::string name;
        bool stale;
    } files[] = {
        {"2024-01-01.qfrep." + dead + ".0.tmp", true},
        {"2024-01-01-2.qfrep." + dead + ".17.tmp", true},
        // The process that runs, other kinds of files, names that only look alike.
        {"2024-01-01.qfrep." + self + ".3.tmp", false},
        {"QUILLFIRE#.ini." + dead + ".0.tmp", false},
        {"2024-01-01.qfrep." + dead + ".x.tmp", false},
        {"2024-01-01.qfrep." + dead + ".0.tmp.bak", false},
        {"2024-01-01.qfrep", false},
        {".qfrep..0.tmp", false},
    };
    for (const auto& f : files) {
        std::ofstream(dir_ + "/" + f.name) << "partial";
    }
    // A link with a stale name is not a file of ours.
    const std::string link = "linked.qfrep." + dead + ".1.tmp";
    ASSERT_EQ(::symlink((dir_ + "/2024-01-01.qfrep").c_str(), (dir_ + "/" + link).c_str()), 0);

    // The result is the number of files removed, here the two entries marked stale.
    EXPECT_EQ(plat::remove_stale_temporaries(dir_, ".qfrep"), 2);
    for (const auto& f : files) {
        EXPECT_EQ(std::filesystem::exists(dir_ + "/" + f.name), !f.stale) << f.name;
    }
    // is_symlink examines the link itself. Its target is one of the files that must stay, so
    // neither of them may be removed.
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/" + link));
    EXPECT_EQ(plat::remove_stale_temporaries(dir_ + "/missing", ".qfrep"), 0);
}

TEST_F(IniFileTest, EditRoundTripOnText) {
    // Edit works on text in memory and returns the changed text, so the calls are chained and no
    // file is involved. The quotes given for b are stored as they are and dropped by FindValue.
    std::string text;
    text = IniFile::Edit(text, "S", "a", "1");
    text = IniFile::Edit(text, "S", "b", "\"two words\"");
    std::string value;
    ASSERT_TRUE(IniFile::FindValue(text, "s", "B", value));
    EXPECT_EQ(value, "two words");
    EXPECT_FALSE(IniFile::FindValue(text, "S", "c", value));
    EXPECT_FALSE(IniFile::FindValue("k=1\n", "", "k", value)); // keys before any section belong to none
}

} // namespace
