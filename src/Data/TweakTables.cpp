/*
 * Reads tuning files line by line and sorts their values into named sections of typed maps.
 * Construction only builds the file paths; ReloadAll empties the sections and then parses the
 * files in list order. The first definition of a key wins, so an earlier file overrides a later
 * one. Paths and suffixes come from Txt, so TextTable::Unscramble has to run before a TweakTables
 * is constructed.
 */
#include "Data/TweakTables.h"

#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

bool gTweakTablesLoaded = false;

namespace {

// The constructor and destructor keep this count. The loaded flag follows it, so the flag tells
// that an instance exists, not that ReloadAll has parsed anything.
int gLiveInstances = 0;
TweakTables::DifficultySource gDifficultySource = nullptr;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void LowerAscii(std::string& s) {
    // Bytes above 0x7F are left alone, so multi-byte characters pass unchanged.
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

// atoi without its undefined overflow: out-of-range values saturate.
int ParseInt(const char* p) {
    errno = 0;
    const long v = std::strtol(p, nullptr, 10);
    // strtol saturates to the range of long by itself; these checks matter where long is wider
    // than int. 3000000000 ends as INT_MAX either way.
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

// atof in the "C" notation whatever the process locale, so files read the same everywhere.
float ParseFloat(const char* p) {
    // from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
    while (IsBlank(*p)) {
        ++p;
    }
    if (*p == '+') {
        ++p;
    }
    double v = 0.0;
    const char* end = p + std::strlen(p);
    const auto result = std::from_chars(p, end, v);
    // Text that is no number, an empty rest of line included, reads as 0.
    if (result.ec != std::errc()) {
        return 0.0f;
    }
    return static_cast<float>(v);
}

// Moves past the current value, then past the blanks after it, stopping at a line feed.
const char* NextValue(const char* p) {
    while (*p && !IsBlank(*p)) {
        ++p;
    }
    while (*p && *p != '\n' && IsBlank(*p)) {
        ++p;
    }
    return p;
}

template <typename Map, typename Value>
void InsertFirst(Map& map, const std::string& key, const Value& value) {
    map.emplace(key, value); // keeps an existing entry: the first definition wins
}

enum class Kind { None, I, IL, F, FL, V2, V3, V4, S, C, CI };

} // namespace

void TweakTables::SetDifficultySource(DifficultySource source) {
    gDifficultySource = source;
}

int TweakTables::CurrentDifficulty() {
    // Without a source, -1 has no suffix, so GetIntForDifficulty falls back to the plain key.
    return gDifficultySource ? gDifficultySource() : -1;
}

// Null marks a difficulty outside 0..3. ParseLine appends the result without a null test, so
// kDifficulties must not exceed the cases handled here.
const char* TweakTables::DifficultySuffix(int difficulty) {
    switch (difficulty) {
    case 0:
        return Txt(txt::TweakDifficultySuffix0);
    case 1:
        return Txt(txt::TweakDifficultySuffix1);
    case 2:
        return Txt(txt::TweakDifficultySuffix2);
    case 3:
        return Txt(txt::TweakDifficultySuffix3);
    default:
        return nullptr;
    }
}

TweakTables::TweakTables() {
    const TextId names[] = {
        txt::TweakFileSystem, txt::TweakFilePlayer, txt::TweakFileAttack, txt::TweakFileEnemy,
        txt::TweakFileMiddle, txt::TweakFileBoss,   txt::TweakFileVisual, txt::TweakFileStage,
    };
    for (TextId name : names) {
        files_.push_back(std::string(Txt(txt::TweakFolderPrefix)) + Txt(name) + Txt(txt::TweakFileSuffix));
    }
    if (gLiveInstances++ == 0) {
        gTweakTablesLoaded = true;
    }
}

TweakTables::~TweakTables() {
    if (--gLiveInstances == 0) {
        gTweakTablesLoaded = false;
    }
}

bool TweakTables::IsLoaded() {
    return gTweakTablesLoaded;
}

// Reduces a path to its lowercased last component, so "src\Game/Boss.cpp" asks for section
// "boss.cpp". A section that does not exist yet is created empty.
TweakTable* TweakTables::ForSourceFile(const char* path) {
    if (!path) {
        return nullptr;
    }
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '\\' || *p == '/') {
            name = p + 1;
        }
    }
    std::string key(name);
    LowerAscii(key);
    return GetOrCreate(key);
}

TweakTable* TweakTables::DefaultTable() {
    if (!gTweakTablesLoaded || !gTweakDefaultName) {
        return nullptr;
    }
    return ForSourceFile(gTweakDefaultName);
}

TweakTable* TweakTables::GetOrCreate(const std::string& name) {
    return &sections_[name];
}

void TweakTables::ReloadAll() {
    // Clearing comes first because InsertFirst would otherwise keep the old values. The tables are
    // emptied rather than removed, so pointers from GetOrCreate stay valid across a reload.
    for (auto& [name, table] : sections_) {
        table.Clear();
    }
    for (const std::string& file : files_) {
        ParseFile(file.c_str());
    }
}

void TweakTables::ParseFile(const char* path) {
    PackFile* file = pack_open_data(path);
    if (!file) {
        return;
    }
    ParseStream(file);
    pack_close(file);
}

void TweakTables::ParseStream(PackFile* file) {
    // Lines ahead of the first header go to the default section. The name starts over for each
    // file, so a header never carries into the next one.
    std::string section = gTweakDefaultName ? gTweakDefaultName : "";
    char line[kLineBuffer];
    while (pack_gets(line, sizeof line, file) > 0) {
        ParseLine(line, section);
    }
}

// Handles one line: a bracketed header switches currentSection, a line with a known type tag
// stores a value, and anything else is ignored.
void TweakTables::ParseLine(const char* line, std::string& currentSection) {
    const size_t length = std::strlen(line);
    if (length == 0) {
        return;
    }
    if (line[0] == '[') {
        const char* close = std::strchr(line + 1, ']');
        if (!close) {
            return;
        }
        // Text after the bracket is dropped. Suffix and lowercasing give the name the same form as
        // the keys ForSourceFile builds. A header without a closing bracket leaves the section as
        // it was.
        currentSection.assign(line + 1, close);
        currentSection += Txt(txt::TweakSectionSuffix);
        LowerAscii(currentSection);
        return;
    }
    const char second = length > 1 ? line[1] : '\0';
    Kind kind = Kind::None;
    switch (line[0]) {
    case 'i':
        kind = second == 'l' ? Kind::IL : Kind::I;
        break;
    case 'f':
        kind = second == 'l' ? Kind::FL : Kind::F;
        break;
    case 'c':
        kind = second == 'i' ? Kind::CI : Kind::C;
        break;
    case 'v':
        kind = second == '2' ? Kind::V2 : second == '3' ? Kind::V3 : second == '4' ? Kind::V4 : Kind::None;
        break;
    case 's':
        kind = Kind::S;
        break;
    default:
        break;
    }
    if (kind == Kind::None) {
        return;
    }
    // A one-letter line ends before the key would start.
    const size_t start = kind == Kind::S ? 1 : 2;
    // For "i hp 5" the scan starts at the h, yields the key "hp" and leaves p at the 5.
    const char* p = line + (start < length ? start : length);
    while (*p && IsBlank(*p)) {
        ++p;
    }
    const char* keyBegin = p;
    while (*p && !IsBlank(*p)) {
        ++p;
    }
    const std::string key(keyBegin, p);
    while (*p && IsBlank(*p)) {
        ++p;
    }

    TweakTable& table = *GetOrCreate(currentSection);
    const auto readFloats = [&p](float* out, int count) {
        // On a short line p stays at the line feed, so the remaining values read as 0: "v3 pos 1
        // 2" stores 1, 2, 0.
        for (int i = 0; i < count; ++i) {
            out[i] = ParseFloat(p);
            p = NextValue(p);
        }
    };
    switch (kind) {
    case Kind::I:
        InsertFirst(table.ints, key, ParseInt(p));
        break;
    case Kind::IL:
        // One value per difficulty, each under its own suffixed key: "il hp 10 20" stores 10 for
        // difficulty 0, 20 for difficulty 1 and 0 for the rest. The plain key "hp" gets no entry.
        for (int d = 0; d < kDifficulties; ++d) {
            InsertFirst(table.ints, key + DifficultySuffix(d), ParseInt(p));
            p = NextValue(p);
        }
        break;
    case Kind::F:
        InsertFirst(table.floats, key, ParseFloat(p));
        break;
    case Kind::FL:
        for (int d = 0; d < kDifficulties; ++d) {
            InsertFirst(table.floats, key + DifficultySuffix(d), ParseFloat(p));
            p = NextValue(p);
        }
        break;
    case Kind::V2: {
        float v[2];
        readFloats(v, 2);
        InsertFirst(table.vec2s, key, plat::Vec2{v[0], v[1]});
        break;
    }
    case Kind::V3: {
        float v[3];
        readFloats(v, 3);
        InsertFirst(table.vec3s, key, plat::Vec3{v[0], v[1], v[2]});
        break;
    }
    case Kind::V4: {
        float v[4];
        readFloats(v, 4);
        InsertFirst(table.vec4s, key, plat::Vec4{v[0], v[1], v[2], v[3]});
        break;
    }
    case Kind::S: {
        // The text keeps its inner and trailing blanks and ends at the line feed, or at the end of
        // the buffer if there is none.
        const char* end = std::strchr(p, '\n');
        InsertFirst(table.strings, key, std::string(p, end ? end : p + std::strlen(p)));
        break;
    }
    case Kind::C: {
        float v[4];
        readFloats(v, 4);
        InsertFirst(table.colors, key, TweakColor{v[0], v[1], v[2], v[3]});
        break;
    }
    case Kind::CI: {
        // Alpha is preset to 255 and not read from the line, so these colours are always opaque.
        uint32_t argb = 0xFF000000u;
        for (int i = 0; i < 3; ++i) {
            uint32_t c = static_cast<uint32_t>(ParseInt(p));
            // A negative number wraps to a large unsigned value and so becomes 255 too, not 0.
            c = c > 255u ? 255u : c;
            // Red lands at bit 16, green at 8, blue at 0: "255 128 0" packs to 0xFFFF8000 and is
            // stored as 1, about 0.502, 0 with alpha 1.
            argb |= c << (16 - 8 * i);
            p = NextValue(p);
        }
        const auto channel = [argb](int shift) {
            return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f;
        };
        InsertFirst(table.intColors, key, TweakColor{channel(16), channel(8), channel(0), channel(24)});
        break;
    }
    case Kind::None:
        break;
    }
}
