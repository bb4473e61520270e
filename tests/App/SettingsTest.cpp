/*
 * Checks how the settings record is read from and written to its INI file, and how it counts time,
 * points, scores and credits. Each test works in a temporary folder of its own, writes raw file
 * text with PutIni, and looks at the result through the record, GetIni or IniFile. A record that
 * has read the file writes it again when it is destroyed, so many tests clear writeIniAtExit to
 * leave the file as the test made it. The ranking switch lives in the global tweak tables and is
 * removed after each test.
 */
#include "App/Settings.h"
#include "App/SettingsTestSupport.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Game/ScoreCounter.h"
#include "Platform/IniFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <chrono>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

using plat::IniFile;

class SettingsTest : public SettingsFolderTest {
protected:
    void TearDown() override {
        // The tweak tables outlive the test, so a ranking key left here would make later tests
        // write the ranking section. Erasing a key that was never set does nothing.
        gTweakTables.GetOrCreate(gTweakDefaultName)->ints.erase(Txt(txt::TweakRankingKey));
        SettingsFolderTest::TearDown();
    }
    std::string Ini() const { return Settings::IniPath(); }
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before a test reads it.
    void PutIni(const std::string& text) { std::ofstream(Ini(), std::ios::binary) << text; }
    std::string GetIni() const {
        // Binary mode keeps the bytes exact, which the comparison of an untouched file relies on.
        std::ifstream in(Ini(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    const char* Sec(TextId id) const { return Txt(id); }
};

TEST_F(SettingsTest, DefaultsOfTheRecord) {
    RecordingSettings s;
    EXPECT_TRUE(s.fullScreen);
    EXPECT_EQ(s.screenSizeIndex, 1);
    EXPECT_EQ(s.padButtons[4], 3);
    EXPECT_EQ(s.keys[0], 0x58);
    EXPECT_EQ(s.keys[2], -1);
    EXPECT_EQ(s.gameMode, 1);
    EXPECT_EQ(s.optionB[3], 4000);
    EXPECT_EQ(s.startHitPoints, 300000);
    EXPECT_EQ(s.playPoints, 1);
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(s.musicHeard, 1u);
    EXPECT_TRUE(s.secondSwitch);
    EXPECT_EQ(s.fileVersion, 4);
    EXPECT_FALSE(s.writeIniAtExit);
    EXPECT_FALSE(s.saveSystemDataAtExit);
}

TEST_F(SettingsTest, MissingSettingsFileGivesDefaults) {
    {
        RecordingSettings s;
        // These are moved off their defaults first, to show that reading a missing file resets
        // fields and does not just leave them alone.
        s.musicVolume = 5;
        s.keys[1] = 7;
        s.ReadIni();
        EXPECT_EQ(s.musicVolume, 100);
        EXPECT_EQ(s.keys[1], 0x5A);
        EXPECT_EQ(s.rankingName, Txt(txt::SettingsDefaultRankingName));
        EXPECT_TRUE(s.writeIniAtExit);
    }
    // Having been read, the file is written at exit.
    EXPECT_EQ(IniFile::ReadInt(Ini(), Sec(txt::SettingsSectionSound), Txt(txt::SettingsKeyMusicVolume), -1),
              100);
}

struct IniCase {
    TextId section;
    std::string key;
    const char* value;
    // A pointer to the member under test, so that one loop can check different fields.
    int Settings::*field;
    int expected;
};

// Volumes are held to 0 to 100, while the screen size index and gamepad index come through
// unchanged, even as 9 and -4.
TEST_F(SettingsTest, ReadIniClampsOutOfRangeValues) {
    const std::string pad1 = "Pad1";
    const std::string key1 = "Key1";
    const IniCase cases[] = {
        {txt::SettingsSectionSound, Txt(txt::SettingsKeyMusicVolume), "150", &Settings::musicVolume, 100},
        {txt::SettingsSectionSound, Txt(txt::SettingsKeyMusicVolume), "-3", &Settings::musicVolume, 0},
        {txt::SettingsSectionSound, Txt(txt::SettingsKeyEffectsVolume), "-3", &Settings::effectsVolume, 0},
        {txt::SettingsSectionSound, Txt(txt::SettingsKeyEffectsVolume), "55", &Settings::effectsVolume, 55},
        {txt::SettingsSectionScreen, Txt(txt::SettingsKeyScreenSize), "9", &Settings::screenSizeIndex, 9},
        {txt::SettingsSectionControls, Txt(txt::SettingsKeyGamepadIndex), "-4", &Settings::gamepadIndex, -4},
    };
    for (const IniCase& c : cases) {
        PutIni(std::string("[") + Sec(c.section) + "]\n" + c.key + "=" + c.value + "\n");
        RecordingSettings s;
        s.ReadIni();
        EXPECT_EQ(s.*c.field, c.expected) << c.key << "=" << c.value;
        // Otherwise the record would write its file when this pass of the loop ends.
        s.writeIniAtExit = false;
    }

    PutIni(std::string("[") + Sec(txt::SettingsSectionControls) +
           "]\nPad1=40\nPad2=-1\nKey1=-7\nKey5=300\nKey3=12\n");
    RecordingSettings s;
    s.ReadIni();
    // Names in the file count from 1 and the arrays from 0, so Pad1 is entry 0. Pad buttons are
    // held to 0 to 32 and keys to -1 to 255: Pad1=40 gives 32 and Key5=300 gives 255.
    EXPECT_EQ(s.padButtons[0], 32);
    EXPECT_EQ(s.padButtons[1], 0);
    EXPECT_EQ(s.keys[0], -1);
    EXPECT_EQ(s.keys[4], 255);
    EXPECT_EQ(s.keys[2], 12);
    EXPECT_EQ(s.keys[1], 0x5A); // missing: the default key
    s.writeIniAtExit = false;
}

TEST_F(SettingsTest, RankingNameIsReadAs19AndWrittenAs20Characters) {
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    PutIni(std::string("[") + Sec(txt::SettingsSectionRanking) + "]\n" + Txt(txt::SettingsKeyRankingName) +
           "=" + thirty + "\n");
    RecordingSettings s;
    s.ReadIni();
    EXPECT_EQ(s.rankingName, thirty.substr(0, 19));

    // The ranking section is written only while this tweak is on, so it is needed before the
    // written length can be checked.
    gTweakTables.GetOrCreate(gTweakDefaultName)->ints[Txt(txt::TweakRankingKey)] = 1;
    // Set again in full because reading has already cut the name to 19, which would hide the limit
    // for writing.
    s.rankingName = thirty;
    s.WriteIni();
    char back[64];
    IniFile::ReadString(Ini(), Sec(txt::SettingsSectionRanking), Txt(txt::SettingsKeyRankingName), "", back,
                        sizeof back);
    EXPECT_EQ(std::string(back), thirty.substr(0, 20));
    s.writeIniAtExit = false;
}

TEST_F(SettingsTest, RankingNameLimitNeverSplitsAUtf8Character) {
    const std::string name = "ABCDEFGHIJKLMNOPQR\xC3\xA9XYZ"; // 'é' straddles the 19-byte limit
    PutIni(std::string("[") + Sec(txt::SettingsSectionRanking) + "]\n" + Txt(txt::SettingsKeyRankingName) +
           "=" + name + "\n");
    RecordingSettings s;
    s.ReadIni();
    // Eighteen letters come first, so the two-byte character fills bytes 19 and 20. Cutting at 19
    // would keep half of it, so the name stops at 18.
    EXPECT_EQ(s.rankingName, name.substr(0, 18));

    gTweakTables.GetOrCreate(gTweakDefaultName)->ints[Txt(txt::TweakRankingKey)] = 1;
    s.rankingName = "ABCDEFGHIJKLMNOPQRS\xE3\x81\x82"; // a 3-byte character across the 20-byte limit
    s.WriteIni();
    char back[64];
    IniFile::ReadString(Ini(), Sec(txt::SettingsSectionRanking), Txt(txt::SettingsKeyRankingName), "", back,
                        sizeof back);
    // Nineteen letters fit, and the next character needs bytes 20 to 22, so it is dropped whole
    // and the name ends one byte under the limit.
    EXPECT_EQ(std::string(back), "ABCDEFGHIJKLMNOPQRS");
    s.writeIniAtExit = false;
}

TEST_F(SettingsTest, WriteIniDropsOldSwitchAndWritesRankingOnlyWhenSwitchedOn) {
    PutIni(std::string("; mine\n[") + Sec(txt::SettingsSectionScreen) + "]\n" +
           Txt(txt::SettingsKeyOldSwitch) + "=0\n");
    RecordingSettings s;
    s.ReadIni();
    EXPECT_FALSE(s.secondSwitch); // read from the old key
    s.rankingAllowed = true;
    s.WriteIni();
    const std::string text = GetIni();
    // Searching backwards from position 0 can match only at the very start, so the user's own
    // comment must still be the first line.
    EXPECT_EQ(text.rfind("; mine\n", 0), 0u);
    EXPECT_EQ(text.find(Txt(txt::SettingsKeyOldSwitch)), std::string::npos);
    // The ranking is allowed in the record, but without the tweak the section stays out of the
    // file.
    EXPECT_EQ(text.find(std::string("[") + Sec(txt::SettingsSectionRanking) + "]"), std::string::npos);

    gTweakTables.GetOrCreate(gTweakDefaultName)->ints[Txt(txt::TweakRankingKey)] = 1;
    s.WriteIni();
    EXPECT_EQ(
        IniFile::ReadInt(Ini(), Sec(txt::SettingsSectionRanking), Txt(txt::SettingsKeyRankingAllowed), -1),
        1);
    s.writeIniAtExit = false;
}

// The pad values 10 to 14 and key values 40 to 44 lie inside the limits for reading, so clamping
// cannot change them on the way back.
TEST_F(SettingsTest, WriteThenReadRoundTrip) {
    {
        RecordingSettings s;
        s.fullScreen = false;
        s.color16 = true;
        s.screenSizeIndex = 4;
        s.noVsync = true;
        s.highQuality = true;
        s.softwareVertexShader = true;
        s.english = false;
        s.musicVolume = 30;
        s.effectsVolume = 70;
        s.useGamepad = false;
        s.gamepadIndex = 2;
        for (int i = 0; i < 5; ++i) {
            s.padButtons[i] = 10 + i;
            s.keys[i] = 40 + i;
        }
        s.WriteIni();
    }
    RecordingSettings r;
    r.ReadIni();
    EXPECT_FALSE(r.fullScreen);
    EXPECT_TRUE(r.color16);
    EXPECT_EQ(r.screenSizeIndex, 4);
    EXPECT_TRUE(r.noVsync);
    EXPECT_TRUE(r.highQuality);
    EXPECT_TRUE(r.softwareVertexShader);
    EXPECT_FALSE(r.english);
    EXPECT_EQ(r.musicVolume, 30);
    EXPECT_EQ(r.effectsVolume, 70);
    EXPECT_FALSE(r.useGamepad);
    EXPECT_EQ(r.gamepadIndex, 2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.padButtons[i], 10 + i);
        EXPECT_EQ(r.keys[i], 40 + i);
    }
    r.writeIniAtExit = false;
}

TEST_F(SettingsTest, UnwritableSettingsFileKeepsFolderClean) {
    // A folder with something in it stands at the file's path, so it can be neither opened as a
    // file nor replaced by one.
    std::filesystem::create_directories(Ini() + "/inside");
    RecordingSettings s;
    s.ReadIni();
    s.WriteIni(); // logged, not fatal
    // The blocking folder is the single entry; a temporary file left by the failed write would be
    // a second.
    EXPECT_EQ(Entries().size(), 1u);
    s.writeIniAtExit = false;
}

// Only a regular file of sane size is read, and opening never waits: a FIFO would block start-up
// until some writer came. A file that cannot be used is kept as a backup when the settings are
// written; a file in another encoding is left alone.
TEST_F(SettingsTest, HugeAndSpecialSettingsFilesGiveDefaultsWithoutWaiting) {
    const std::string musicKey = Txt(txt::SettingsKeyMusicVolume);
    // The text holds a usable volume of 40, so getting 100 later shows that the oversized file was
    // refused as a whole and not read up to some limit.
    const std::string valid = std::string("[") + Sec(txt::SettingsSectionSound) + "]\n" + musicKey + "=40\n";
    struct Case {
        const char* name;
        std::function<void()> make;
        bool backedUp;
    };
    const Case cases[] = {
        {"a 2 MiB file", [&] { PutIni(valid + std::string(2u << 20, ';')); }, true},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(Ini().c_str(), 0600), 0); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Ini());
        // Clears the backup of the case before, so that the next one is again numbered 1. The
        // names are relative, which works because the test folder is the current directory.
        for (const std::string& e : Entries()) {
            std::filesystem::remove(e);
        }
        c.make();
        RecordingSettings s;
        // Runs on another thread so that a blocked open shows up as a timeout.
        auto reading = std::async(std::launch::async, [&] {
            s.ReadIni();
            s.WriteIni();
        });
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Let the blocked open go on so that the test can end, then fail.
            const int fd = ::open(Ini().c_str(), O_WRONLY | O_NONBLOCK);
            // A future from std::async waits in its destructor, so leaving the test with the
            // thread still blocked would hang it.
            reading.wait();
            if (fd >= 0) {
                ::close(fd);
            }
            FAIL() << "reading the settings file blocked";
        }
        EXPECT_EQ(s.musicVolume, 100);
        // A regular file now stands at the path, so the FIFO was moved aside and not written into.
        EXPECT_EQ(std::filesystem::is_regular_file(Ini()), c.backedUp);
        EXPECT_TRUE(std::filesystem::exists(Ini() + ".1.bak"));
        s.writeIniAtExit = false;
    }
}

TEST_F(SettingsTest, SettingsFileInAnotherEncodingIsLeftAlone) {
    // A UTF-16 little-endian byte order mark; the loop then follows each ASCII character with a
    // zero byte.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string("[Sound]\r\nMusic=40\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    PutIni(utf16);
    RecordingSettings s;
    s.ReadIni();
    EXPECT_EQ(s.musicVolume, 100);
    // Gives the record something new to save, so that identical bytes afterwards mean the write
    // was held back.
    s.musicVolume = 30;
    s.WriteIni();
    EXPECT_EQ(GetIni(), utf16);
    s.writeIniAtExit = false;
}

struct TimeCase {
    int milliseconds;
    bool play;
    int64_t playTime;
    int64_t runTime;
};

// A step counts towards play time or run time depending on the flag. Both ends of the range count,
// so 1000 is added in full, while 1001 and -1 add nothing.
TEST_F(SettingsTest, AddTimeAcceptsZeroToOneSecond) {
    const TimeCase cases[] = {
        {1001, true, 0, 0}, {-1, true, 0, 0},   {1000, true, 1000, 0},
        {0, true, 0, 0},    {16, false, 0, 16}, {1001, false, 0, 0},
    };
    for (const TimeCase& c : cases) {
        RecordingSettings s;
        s.AddTime(c.milliseconds, c.play);
        EXPECT_EQ(s.playTime, c.playTime) << c.milliseconds;
        EXPECT_EQ(s.runTime, c.runTime) << c.milliseconds;
    }
}

struct PointsCase {
    int start;
    int add;
    int points;
    int level;
    bool announced;
};

// Points stay within 1 and 5000, so 4990 plus 100 ends at 5000 and 5 minus 100 ends at 1. Adding
// the largest int to 1 must reach the cap without wrapping. Going from 3 to 4 points lifts the
// level from 2 to 3 and announces it, and the drop from 5 points to 1 is announced as well.
TEST_F(SettingsTest, AddPlayPointsLevelsAndAnnouncements) {
    const PointsCase cases[] = {
        {2, 1, 3, 2, false},          {3, 1, 4, 3, true},          {1, 0, 1, 1, false},
        {4990, 100, 5000, 100, true}, {5000, 1, 5000, 100, false}, {1, 2147483647, 5000, 100, true},
        {5, -100, 1, 1, true},
    };
    for (const PointsCase& c : cases) {
        RecordingSettings s;
        s.playPoints = c.start;
        // The level is stored beside the points, so it has to match the starting points before any
        // are added.
        s.level = Settings::LevelForPoints(c.start);
        s.AddPlayPoints(c.add);
        EXPECT_EQ(s.playPoints, c.points) << c.start << "+" << c.add;
        EXPECT_EQ(s.level, c.level) << c.start << "+" << c.add;
        EXPECT_EQ(s.announced, c.announced ? std::vector<int>{0} : std::vector<int>{})
            << c.start << "+" << c.add;
    }
}

// Each ending has its own bit and announcement. The repeated false call adds nothing, so the
// announcements are 5 and 6 once each, and both bits together make 3.
TEST_F(SettingsTest, EndingsAnnounceOnlyTheFirstTime) {
    RecordingSettings s;
    s.MarkEndingSeen(false);
    s.MarkEndingSeen(false);
    s.MarkEndingSeen(true);
    EXPECT_EQ(s.endingsSeen, 3u);
    EXPECT_EQ(s.announced, (std::vector<int>{5, 6}));
}

TEST_F(SettingsTest, BestStageRisesAndAnnouncesMode) {
    RecordingSettings s;
    s.gameMode = 2;
    s.UpdateBestStage(3);
    s.UpdateBestStage(2);
    // Of the three calls, 2 is below the best of 3 and is ignored, while 40 is cut to kMaxStage
    // and still counts as a rise. That leaves two announcements.
    s.UpdateBestStage(40);
    EXPECT_EQ(s.bestStage[2], Settings::kMaxStage);
    EXPECT_EQ(s.announced, (std::vector<int>{3, 3}));
    s.gameMode = 9; // no such mode: nothing recorded, nothing indexed
    s.UpdateBestStage(5);
    EXPECT_EQ(s.announced.size(), 2u);
}

// Scores are recorded only while both options of the current mode equal their reference values.
TEST_F(SettingsTest, HighScoresOnlyWithReferenceOptionsAndUnsignedComparison) {
    RecordingSettings s;
    s.gameMode = 1;
    ScoreCounter a;
    ScoreCounter b;
    a.total = 500;
    b.total = 700;
    s.optionA[1] += 1000;
    s.UpdateHighScores(a, b);
    EXPECT_EQ(s.bestScoreA[1], 0);
    EXPECT_EQ(s.bestScoreB[1], 0);

    s.optionA[1] = s.optionARef[1];
    // The first option matches again but the second is off by one, which alone is enough to keep
    // the scores out.
    s.optionB[1] = s.optionBRef[1] + 1;
    s.UpdateHighScores(a, b);
    EXPECT_EQ(s.bestScoreA[1], 0);

    s.optionB[1] = s.optionBRef[1];
    s.UpdateHighScores(a, b);
    EXPECT_EQ(s.bestScoreA[1], 500);
    EXPECT_EQ(s.bestScoreB[1], 700);

    // The two scores are judged separately: 400 does not beat 500, while the other counter's total
    // replaces 700.
    a.total = 400;
    b.total = INT64_MIN; // 2^63 as unsigned: higher than any positive score
    s.UpdateHighScores(a, b);
    EXPECT_EQ(s.bestScoreA[1], 500);
    EXPECT_EQ(s.bestScoreB[1], INT64_MIN);
}

// A song number picks one of 32 bits by its remainder, so 33 lands on bit 1 and -1 on bit 31. Bit
// 0 is set in a new record, which makes the final value 0x80000003.
TEST_F(SettingsTest, MusicBitsWrapModulo32) {
    RecordingSettings s;
    EXPECT_TRUE(s.WasMusicPlayed(0));
    s.MarkMusicPlayed(33);
    EXPECT_TRUE(s.WasMusicPlayed(1));
    s.MarkMusicPlayed(-1);
    EXPECT_TRUE(s.WasMusicPlayed(31));
    EXPECT_EQ(s.musicHeard, 0x80000003u);
}

// The expected levels equal the square root of twice the points, rounded to the nearest whole
// number: 4 points give 2.83, so level 3, and 12 give 4.90, so level 5.
TEST_F(SettingsTest, LevelFormula) {
    const int points[] = {1, 3, 4, 12, 5000, 10000};
    const int levels[] = {1, 2, 3, 5, 100, 141};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Settings::LevelForPoints(points[i]), levels[i]) << points[i];
    }
}

TEST_F(SettingsTest, RunStartValuesAreTheRecordsThatKeepThem) {
    RecordingSettings s;
    // Three points are level 2, and the one added next makes level 3, the continue count expected
    // below.
    s.playPoints = 3;
    s.level = Settings::LevelForPoints(3);
    s.AddPlayPoints(1);
    EXPECT_EQ(s.ContinueCount(), 3) << "the continue count follows the level";
    s.playSwitch = true;
    EXPECT_TRUE(s.NoRecord());
    s.playSwitch = false;
    EXPECT_FALSE(s.NoRecord());

    // Credits used are the play count of the system data file.
    s.playCount = 41;
    s.CountCreditUsed();
    EXPECT_EQ(s.playCount, 42);
    EXPECT_EQ(s.SaveSystemData(), 0);
    RecordingSettings loaded;
    ASSERT_EQ(loaded.LoadSystemData(), 0);
    // Keeps this second record from saving the system data again when it is destroyed.
    loaded.saveSystemDataAtExit = false;
    EXPECT_EQ(loaded.playCount, 42);

    // At the largest int the count stays where it is, since one more would overflow.
    s.playCount = std::numeric_limits<int>::max();
    s.CountCreditUsed();
    EXPECT_EQ(s.playCount, std::numeric_limits<int>::max());
}

} // namespace
