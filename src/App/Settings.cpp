/*
 * Holds the player's options and progress in one record and moves them between memory and two
 * files: a text settings file and a binary system data file. The constructor fills in defaults,
 * ReadIni and LoadSystemData overlay what the files hold, and each of those two also arms its own
 * save in the destructor. A file that cannot be read is renamed before a new one takes its place,
 * and if that fails nothing is written. During play the update methods raise the progress values
 * and queue an announcement when a milestone is passed.
 */
#include "App/Settings.h"

#include "App/SystemDataFile.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Game/ScoreCounter.h"
#include "Platform/Log.h"
#include "Platform/IniFile.h"
#include "Platform/Locale.h"
#include "Platform/Path.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualMessageBox.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <unistd.h>

namespace {

// Expects lo <= hi; both bounds are allowed results.
int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Cuts to at most max bytes without leaving a partial UTF-8 character at the end.
std::string CutUtf8(const std::string& text, std::size_t max) {
    if (text.size() <= max) {
        return text;
    }
    // text[end] is the first byte dropped. While it is a continuation byte the cut lies inside a
    // character and moves back: with max 3, the bytes 61 62 E3 81 82 are cut at 2, before E3,
    // leaving "ab".
    std::size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) {
        --end;
    }
    return text.substr(0, end);
}

// Far above any real settings file: a larger one is not read (and is kept aside when the settings
// are written), so a huge file cannot stall start-up.
constexpr std::size_t kMaxIniBytes = 1u << 20;

// A settings file in an encoding other than ASCII or UTF-8 (UTF-16 or UTF-32, with or without a
// byte-order mark) would read as no keys and take UTF-8 sections appended to it.
bool IsForeignEncoding(const std::string& text) {
    if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'))) {
        return true;
    }
    // ASCII characters in UTF-16 or UTF-32 carry zero bytes, which plain settings text does not,
    // so this finds such files without a byte-order mark.
    return text.find('\0') != std::string::npos;
}

// Renames a file that cannot be used out of the way, never over an earlier backup. True when
// nothing is left at the path.
bool BackUpUnreadable(const std::string& path) {
    if (!plat::file_exists(path)) {
        return true;
    }
    // Tries the numbers 1 to 99 and takes the first free name; with all of them in use the file
    // stays where it is and the caller gets false.
    for (int n = 1; n < 100; ++n) {
        char backup[600];
        std::snprintf(backup, sizeof backup, Txt(txt::SystemDataBackupFormat), path.c_str(), n);
        if (plat::file_exists(backup)) {
            continue;
        }
        if (std::rename(path.c_str(), backup) != 0) {
            return false;
        }
        log_warning("unreadable file kept as %s", backup);
        return true;
    }
    return false;
}

std::string Format(TextId format, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, Txt(format), value);
    return buffer;
}

} // namespace

// Both exit flags start false, so a record that never went through ReadIni or LoadSystemData
// writes no file when it is destroyed.
Settings::Settings()
    : rankingName(Txt(txt::SettingsDefaultRankingName)), replayFolder(Txt(txt::ReplayFolder)) {
    saveSystemDataAtExit = false;
    writeIniAtExit = false;
    SetDefaults();
}

Settings::~Settings() {
    if (writeIniAtExit) {
        WriteIni();
    }
    if (saveSystemDataAtExit) {
        const int result = SaveSystemData();
        if (result != SystemDataFile::kSaved) {
            log_warning("system data file not saved (%d)", result);
        }
    }
    // The files made at start-up are on the disk before the program goes.
    plat::wait_for_background_flushes();
}

void Settings::SetDefaults() {
    fullScreen = true;
    color16 = false;
    screenSizeIndex = 1;
    noVsync = false;
    highQuality = false;
    optimised = false;
    softwareVertexShader = false;
    musicVolume = 100;
    effectsVolume = 100;
    useGamepad = true;
    gamepadIndex = 0;
    static constexpr int kPadDefaults[kActions] = {1, 2, 0, 0, 3, 0};
    static constexpr int kKeyDefaults[kActions] = {0x58, 0x5A, -1, -1, 0x43, 0};
    for (int i = 0; i < kActions; ++i) {
        // The default arrays are kept beside the live ones because ReadIni falls back on them for
        // each key missing from the file.
        padButtons[i] = defaultPadButtons[i] = kPadDefaults[i];
        keys[i] = defaultKeys[i] = kKeyDefaults[i];
    }
    rankingAllowed = false;
    rankingName = Txt(txt::SettingsDefaultRankingName);
    english = !plat::PrefersJapanese();
    ResetProgress();
    keySlot = 0;
    fileVersion = 4;
}

void Settings::ResetProgress() {
    gameMode = 1;
    playPoints = 1;
    level = 1;
    musicHeard = 1;
    secondSwitch = true;
    practiceStage = 0;
    playCount = 0;
    demoCounter = 0;
    runTime = 0;
    playTime = 0;
    endingsSeen = 0;
    for (int m = 0; m < kModes; ++m) {
        bestStage[m] = 0;
        bestScoreA[m] = 0;
        bestScoreB[m] = 0;
    }
    ResetHighScores();
    optionBits = 0;
    startHitPoints = 300000;
}

// Sets the option values and their references to the same numbers, which is the state
// UpdateHighScores demands before it records a score. The best scores themselves are not touched
// here; ResetProgress clears those.
void Settings::ResetHighScores() {
    static constexpr int kOptionA[kModes] = {10000, 10000, 15000, 25000};
    static constexpr int kOptionB[kModes] = {20000, 10000, 7000, 4000};
    for (int m = 0; m < kModes; ++m) {
        optionA[m] = optionARef[m] = kOptionA[m];
        optionB[m] = optionBRef[m] = kOptionB[m];
    }
}

// If the working directory cannot be obtained, the bare file name is returned and resolves
// relative to it. The slash test keeps a root directory from yielding a double slash.
std::string Settings::IniPath() {
    char cwd[512];
    std::string path;
    if (::getcwd(cwd, sizeof cwd)) {
        path = cwd;
        if (path.empty() || path.back() != '/') {
            path += '/';
        }
    }
    return path + Txt(txt::SettingsIniName);
}

// Needs the defaults in place first, as several keys fall back on current members. A missing,
// unusable or foreign file leaves the text empty, so every key takes its default through the same
// path as a normal read.
void Settings::ReadIni() {
    writeIniAtExit = true;
    const std::string path = IniPath();
    std::string text;
    switch (plat::file_read_regular(path, text, kMaxIniBytes)) {
    case plat::RegularRead::Read:
        if (IsForeignEncoding(text)) {
            log_warning("settings file %s is not in UTF-8; defaults used, the file is left alone", path.c_str());
            text.clear();
        }
        break;
    case plat::RegularRead::Missing:
        break;
    case plat::RegularRead::Unusable:
        log_warning("settings file %s is not a readable file; defaults used", path.c_str());
        break;
    }
    const char* screen = Txt(txt::SettingsSectionScreen);
    const char* sound = Txt(txt::SettingsSectionSound);
    const char* controls = Txt(txt::SettingsSectionControls);
    const char* ranking = Txt(txt::SettingsSectionRanking);
    const auto readInt = [&text](const char* section, TextId key, int defaultValue) {
        return plat::IniFile::IntFromText(text, section, Txt(key), defaultValue);
    };

    fullScreen = readInt(screen, txt::SettingsKeyFullScreen, 1) != 0;
    color16 = readInt(screen, txt::SettingsKeyColor16, 0) != 0;
    screenSizeIndex = readInt(screen, txt::SettingsKeyScreenSize, 1);
    noVsync = readInt(screen, txt::SettingsKeyNoVsync, 0) != 0;
    highQuality = readInt(screen, txt::SettingsKeyHighQuality, 0) != 0;
    softwareVertexShader = readInt(screen, txt::SettingsKeySoftwareVs, 0) != 0;
    // Falls back on the value already in the record, so one set before this call survives when the
    // key is absent.
    secondSwitch = readInt(screen, txt::SettingsKeyOldSwitch, secondSwitch ? 1 : 0) != 0;
    english = readInt(screen, txt::SettingsKeyEnglish, plat::PrefersJapanese() ? 0 : 1) != 0;
    musicVolume = Clamp(readInt(sound, txt::SettingsKeyMusicVolume, 100), 0, 100);
    effectsVolume = Clamp(readInt(sound, txt::SettingsKeyEffectsVolume, 100), 0, 100);
    useGamepad = readInt(controls, txt::SettingsKeyUseGamepad, 1) != 0;
    gamepadIndex = readInt(controls, txt::SettingsKeyGamepadIndex, 0);
    for (int i = 0; i < kStoredActions; ++i) {
        const std::string key = Format(txt::SettingsKeyPadFormat, i + 1);
        // Key names count from 1 while the arrays count from 0. Hand-edited numbers are forced
        // into 0..32 here and -1..255 for the keyboard below, where -1 is a legal entry.
        padButtons[i] =
            Clamp(plat::IniFile::IntFromText(text, controls, key.c_str(), defaultPadButtons[i]), 0, 32);
    }
    for (int i = 0; i < kStoredActions; ++i) {
        const std::string key = Format(txt::SettingsKeyKeyFormat, i + 1);
        keys[i] = Clamp(plat::IniFile::IntFromText(text, controls, key.c_str(), defaultKeys[i]), -1, 255);
    }
    rankingAllowed = readInt(ranking, txt::SettingsKeyRankingAllowed, 0) != 0;
    // At most 19 bytes are kept, never part of a UTF-8 character.
    rankingName = CutUtf8(plat::IniFile::StringFromText(text, ranking, Txt(txt::SettingsKeyRankingName),
                                                        Txt(txt::SettingsDefaultRankingName)),
                          kRankingNameMax - 1);
    gSoundManager.ApplySettings(effectsOn, musicOn, effectsVolume, musicVolume);
}

// Edits the values into the file's present text instead of composing a new file. Every way out
// hands the volumes to the sound manager, so changed volumes take effect even when the file cannot
// be written.
void Settings::WriteIni() {
    const std::string path = IniPath();
    std::string text;
    switch (plat::file_read_regular(path, text, kMaxIniBytes)) {
    case plat::RegularRead::Read:
        if (IsForeignEncoding(text)) {
            gSoundManager.ApplySettings(effectsOn, musicOn, effectsVolume, musicVolume);
            return;
        }
        break;
    case plat::RegularRead::Missing:
        break;
    case plat::RegularRead::Unusable:
        // Kept under a backup name, as an unreadable system data file is; a folder stays.
        if (plat::PathGetKind(path) == plat::PathKind::Directory || !BackUpUnreadable(path)) {
            log_warning("settings file %s cannot be read; not rewritten", path.c_str());
            gSoundManager.ApplySettings(effectsOn, musicOn, effectsVolume, musicVolume);
            return;
        }
        text.clear();
        break;
    }
    // Kept for the comparison at the end: if no edit changed the text, an existing file is not
    // rewritten.
    const std::string original = text;
    const char* screen = Txt(txt::SettingsSectionScreen);
    const char* sound = Txt(txt::SettingsSectionSound);
    const char* controls = Txt(txt::SettingsSectionControls);
    const char* ranking = Txt(txt::SettingsSectionRanking);
    const auto put = [&text](const char* section, const char* key, const char* value) {
        text = plat::IniFile::Edit(text, section, key, value);
    };
    const auto putInt = [&put](const char* section, const char* key, int value) {
        put(section, key, Format(txt::SettingsIntFormat, value).c_str());
    };

    putInt(screen, Txt(txt::SettingsKeyFullScreen), fullScreen ? 1 : 0);
    putInt(screen, Txt(txt::SettingsKeyColor16), color16 ? 1 : 0);
    putInt(screen, Txt(txt::SettingsKeyScreenSize), screenSizeIndex);
    putInt(screen, Txt(txt::SettingsKeyNoVsync), noVsync ? 1 : 0);
    putInt(screen, Txt(txt::SettingsKeyHighQuality), highQuality ? 1 : 0);
    putInt(screen, Txt(txt::SettingsKeySoftwareVs), softwareVertexShader ? 1 : 0);
    putInt(screen, Txt(txt::SettingsKeyEnglish), english ? 1 : 0);
    // The switch is passed with a null value, so its current setting is not stored in this file.
    put(screen, Txt(txt::SettingsKeyOldSwitch), nullptr);
    putInt(sound, Txt(txt::SettingsKeyMusicVolume), musicVolume);
    putInt(sound, Txt(txt::SettingsKeyEffectsVolume), effectsVolume);
    putInt(controls, Txt(txt::SettingsKeyUseGamepad), useGamepad ? 1 : 0);
    putInt(controls, Txt(txt::SettingsKeyGamepadIndex), gamepadIndex);
    for (int i = 0; i < kStoredActions; ++i) {
        putInt(controls, Format(txt::SettingsKeyPadFormat, i + 1).c_str(), padButtons[i]);
    }
    for (int i = 0; i < kStoredActions; ++i) {
        putInt(controls, Format(txt::SettingsKeyKeyFormat, i + 1).c_str(), keys[i]);
    }
    gSoundManager.ApplySettings(effectsOn, musicOn, effectsVolume, musicVolume);
    const TweakTable* defaults = gTweakTables.DefaultTable();
    // Without a default table, or with 0 under this key, both ranking entries stay as the file had
    // them.
    if (defaults && defaults->GetInt(Txt(txt::TweakRankingKey)) != 0) {
        putInt(ranking, Txt(txt::SettingsKeyRankingAllowed), rankingAllowed ? 1 : 0);
        put(ranking, Txt(txt::SettingsKeyRankingName), CutUtf8(rankingName, kRankingNameMax).c_str());
    }
    // One replacement of the whole file instead of one per key: the same result, and a failure
    // leaves the previous file complete. A file made new has no previous one to keep, and the
    // launch menu makes it on the way to the title: it does not wait there for the disk.
    const bool fresh = !plat::file_exists(path);
    if (text != original || fresh) {
        bool written = false;
        if (fresh) {
            written = plat::file_create_new_flush_later(path, text.data(), text.size()) == plat::NewFile::Created;
        }
        // Also serves a new file whose creation failed, as written is still false then.
        if (!written && !plat::file_replace(path, text.data(), text.size())) {
            log_warning("settings file %s not written", path.c_str());
        }
    }
}

// The old file name is tried only when the current file does not exist; a damaged current file is
// reported, not replaced by older data. path follows the attempt, so the file remembered for
// backup is the one that was really read.
int Settings::LoadSystemData() {
    saveSystemDataAtExit = true;
    unreadableSystemData_.clear();
    std::vector<uint8_t> body;
    std::string path = Txt(txt::SystemDataFileName);
    int result = SystemDataFile::ReadBody(path, keySlot, body);
    if (result == SystemDataFile::kNoFile) {
        path = Txt(txt::SystemDataOldFileName);
        result = SystemDataFile::ReadBody(path, keySlot, body);
    }
    if (result == SystemDataFile::kLoaded) {
        std::size_t consumed = 0;
        result = SystemDataFile::ParseRecords(*this, body.data(), body.size(), consumed);
        // Records must use up the body exactly; leftover bytes count as damage even though every
        // record parsed.
        if (result == SystemDataFile::kLoaded && consumed != body.size()) {
            result = SystemDataFile::kDamaged;
        }
    }
    // Runs whatever the result, because parsing works directly on this record and later code uses
    // these values as indexes and ranges.
    ClampLoadedValues();
    if (result == SystemDataFile::kLoaded && optionB[2] == 6666) {
        ResetHighScores();
    }
    // A missing file needs no backup; any other failure is remembered so that the next save moves
    // the file aside before writing.
    if (result != SystemDataFile::kLoaded && result != SystemDataFile::kNoFile) {
        unreadableSystemData_ = path;
    }
    return result;
}

bool Settings::BackUpUnreadableSystemData() {
    return BackUpUnreadable(unreadableSystemData_);
}

// The backup comes before the write. If it fails, the remembered path is kept, nothing is written,
// and a later save tries again.
int Settings::SaveSystemData() {
    if (!unreadableSystemData_.empty()) {
        if (!BackUpUnreadableSystemData()) {
            return SystemDataFile::kCannotWrite;
        }
        // Without this, the next save would take the good file written below for the unreadable
        // one and rename it.
        unreadableSystemData_.clear();
    }
    std::vector<uint8_t> records;
    try {
        records = SystemDataFile::BuildRecords(*this);
    } catch (const std::bad_alloc&) {
        // Turned into a result code because the destructor saves too, and an exception leaving a
        // destructor ends the program.
        return SystemDataFile::kDeflateFailed;
    }
    return SystemDataFile::WriteBody(Txt(txt::SystemDataFileName), keySlot, records);
}

// Does not look at unreadableSystemData_, so a backup still due remains for SaveSystemData.
int Settings::CreateSystemData() {
    std::vector<uint8_t> records;
    try {
        records = SystemDataFile::BuildRecords(*this);
    } catch (const std::bad_alloc&) {
        return SystemDataFile::kDeflateFailed;
    }
    return SystemDataFile::CreateBody(Txt(txt::SystemDataFileName), keySlot, records);
}

void Settings::ClampLoadedValues() {
    for (int m = 0; m < kModes; ++m) {
        bestStage[m] = Clamp(bestStage[m], 0, kMaxStage);
    }
    // The remainder keeps the sign of a negative counter, so one cycle is added: -3 becomes the
    // cycle length minus 3.
    demoCounter %= kDemoCounterCycle;
    if (demoCounter < 0) {
        demoCounter += kDemoCounterCycle;
    }
    menuChoice = Clamp(menuChoice, 0, kMenuChoices - 1);
}

// The level is the whole part of the square root of 2 * points + 1: 3 points give 7 and level 2, 4
// points give 9 and level 3, and 10000 points give 20001 and level 141. Negative points give 0.
int Settings::LevelForPoints(int points) {
    const long long n = 2LL * points + 1;
    if (n <= 0) {
        return 0;
    }
    long long r = static_cast<long long>(std::sqrt(static_cast<double>(n)));
    // The floating-point root may land one off near a perfect square; these two loops settle it in
    // integers so that r * r <= n < (r + 1) * (r + 1).
    while (r * r > n) {
        --r;
    }
    while ((r + 1) * (r + 1) <= n) {
        ++r;
    }
    return static_cast<int>(r);
}

void Settings::AddTime(int milliseconds, bool play) {
    // A step that is negative or longer than a second is dropped whole, not shortened, so a stall
    // or a clock jump adds nothing.
    if (milliseconds < 0 || milliseconds > 1000) {
        return;
    }
    (play ? playTime : runTime) += milliseconds;
}

void Settings::MarkMusicPlayed(int n) {
    // One bit per number, taken modulo 32, so 32 shares the bit of 0. ResetProgress starts with
    // bit 0 set, which makes number 0 count as played from the beginning.
    musicHeard |= 1u << (static_cast<unsigned>(n) & 31u);
}

bool Settings::WasMusicPlayed(int n) const {
    return (musicHeard >> (static_cast<unsigned>(n) & 31u)) & 1u;
}

void Settings::UpdateHighScores(const ScoreCounter& counterA, const ScoreCounter& counterB) {
    const int m = gameMode;
    if (m < 0 || m >= kModes) {
        return;
    }
    // Scores count only while both options of the mode equal their reference values; a change to
    // either one leaves the bests alone.
    if (optionA[m] != optionARef[m] || optionB[m] != optionBRef[m]) {
        return;
    }
    const auto higher = [](int64_t best, int64_t total) {
        // Compared as unsigned 64-bit numbers, so a total with the top bit set ranks above one
        // without it. A tie keeps the old best.
        return static_cast<uint64_t>(total) > static_cast<uint64_t>(best) ? total : best;
    };
    bestScoreB[m] = higher(bestScoreB[m], counterB.total);
    bestScoreA[m] = higher(bestScoreA[m], counterA.total);
}

void Settings::AddPlayPoints(int points) {
    const int old = playPoints;
    // Summed in 64 bits so that a large award cannot overflow before the limit applies: 9990 + 20
    // becomes 10000.
    long long sum = static_cast<long long>(old) + points;
    // Never below 1: a record outside 1..10000 would make the next load reject the whole file.
    sum = sum > kMaxPlayPoints ? kMaxPlayPoints : sum < 1 ? 1 : sum;
    playPoints = static_cast<int>(sum);
    level = LevelForPoints(playPoints);
    // Compares levels worked out from the points before and after, not the stored level. Going
    // from 3 points to 4 raises level 2 to 3 and announces; a drop in level announces as well.
    if (level != LevelForPoints(old)) {
        Announce(0);
    }
}

void Settings::UpdateBestStage(int stage) {
    const int m = gameMode;
    if (m < 0 || m >= kModes) {
        return;
    }
    // Limited before the comparison, so a stage above kMaxStage cannot be stored or announced
    // again on each call.
    stage = Clamp(stage, 0, kMaxStage);
    if (stage > bestStage[m]) {
        bestStage[m] = stage;
        // Number 0 belongs to level changes, so mode 0 announces 1 and later modes follow; endings
        // use 5 and 6.
        Announce(m + 1);
    }
}

void Settings::MarkEndingSeen(bool second) {
    const uint32_t bit = second ? 2u : 1u;
    // Each ending has its own bit, so it is announced once, until ResetProgress clears the bits.
    if ((endingsSeen & bit) == 0) {
        endingsSeen |= bit;
        Announce(second ? 6 : 5);
    }
}

// With no message box visual present the announcement is dropped; the callers have already updated
// the record, so no progress depends on it.
void Settings::Announce(int announcement) {
    if (auto* box = dynamic_cast<VisualMessageBox*>(gVisualManager.Find(Txt(txt::SettingsMessageBoxVisual)))) {
        box->QueueAnnouncement(announcement);
    }
}
