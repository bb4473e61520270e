/*
 * Reads script text into a map of events keyed by (time, sequence) and hands them out one query at
 * a time. ParseLine cuts a line into tokens: time markers move the load's current time, labels
 * record it, and the other keywords become events at it. NextEventAt walks a cursor over the
 * queried time and stamps what it returns with the pass number, which is how a repeat is
 * recognised. InsertCommand and RemoveInserted change the map between queries and have to keep
 * that cursor valid.
 */
#include "Game/StageScript.h"

#include "Data/LoadAbort.h"
#include "Data/PackArchiveSet.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// pack_gets reads at most 510 characters into it; a longer line goes on as the next line.
constexpr int kLineBuffer = 512;
constexpr double kFramesPerSecond = 60.0;

// An entry's position is the command kind that ParseLine switches on and that events carry, so the
// order must match the kScript constants.
constexpr TextId kKeywords[kScriptCommandCount] = {
    txt::ScriptKeywordAt,
    txt::ScriptKeywordAtFlagged,
    txt::ScriptKeywordLabel,
    txt::ScriptKeywordSpawn,
    txt::ScriptKeywordSpawnAlways,
    txt::ScriptKeywordModel,
    txt::ScriptKeywordMusicDefine,
    txt::ScriptKeywordMusicPlay,
    txt::ScriptKeywordStopMusic,
    txt::ScriptKeywordMusicFade,
    txt::ScriptKeywordMusicLoop,
    txt::ScriptKeywordSoundPlay,
    txt::ScriptKeywordVisualCreate,
    txt::ScriptKeywordVisualRemove,
    txt::ScriptKeywordVisualCommand,
    txt::ScriptKeywordVisualSetOrder,
    txt::ScriptKeywordNextStage,
    txt::ScriptKeywordPlayerPosition,
    txt::ScriptKeywordFadeToPass,
    txt::ScriptKeywordSetGamePass,
    txt::ScriptKeywordEndGame,
    txt::ScriptKeywordKillEnemies,
    txt::ScriptKeywordCancelEnemyObjects,
    txt::ScriptKeywordJump,
    txt::ScriptKeywordSetCounter,
    txt::ScriptKeywordNop,
    txt::ScriptKeywordPreloadTexture,
};

// Runs of characters between spaces; other blanks belong to the tokens.
std::vector<std::string> SplitAtSpaces(const char* line) {
    std::vector<std::string> tokens;
    const char* p = line;
    while (*p != '\0') {
        while (*p == ' ') {
            ++p;
        }
        const char* start = p;
        while (*p != '\0' && *p != ' ') {
            ++p;
        }
        if (p != start) {
            tokens.emplace_back(start, p);
        }
    }
    return tokens;
}

} // namespace

StageScript::StageScript() {
    TextTable::Unscramble();
    for (std::int32_t i = 0; i < kScriptCommandCount; ++i) {
        keywords_[i] = Txt(kKeywords[i]);
    }
}

bool StageScript::ParseInt(const std::string& token, std::int32_t* value) {
    const char* start = token.c_str();
    char* end = nullptr;
    // strtoll saturates beyond 64 bits and the clamp below brings that to the 32-bit end:
    // "99999999999" gives 2147483647. On failure *value is left as it was.
    const long long parsed = std::strtoll(start, &end, 10);
    if (end == start) {
        return false;
    }
    constexpr long long kLow = std::numeric_limits<std::int32_t>::min();
    constexpr long long kHigh = std::numeric_limits<std::int32_t>::max();
    *value = static_cast<std::int32_t>(std::clamp(parsed, kLow, kHigh));
    return true;
}

bool StageScript::ParseNumber(const std::string& token, double* value) {
    const char* start = token.c_str();
    char* end = nullptr;
    const double parsed = std::strtod(start, &end);
    // strtod also accepts "inf" and "nan" and turns "1e999" into infinity; the finite test refuses
    // all three.
    if (end == start || !std::isfinite(parsed)) {
        return false;
    }
    *value = parsed;
    return true;
}

std::int32_t StageScript::TruncateTime(double time) {
    // The clock only counts up from 0 and a time beyond the longest stage is never reached; held
    // to that range, no time from a script can carry the clock past 32 bits.
    if (!(time > -1.0)) {
        // The test is negated so that not-a-number, which compares false with everything, lands
        // here too and never reaches the cast.
        return 0;
    }
    if (time >= kMaxScriptTime) {
        return kMaxScriptTime;
    }
    return static_cast<std::int32_t>(time);
}

bool StageScript::TimeInRange(double time) {
    // The bounds are open by one because truncation comes later: -0.5 becomes 0 and kMaxScriptTime
    // + 0.5 becomes kMaxScriptTime, so neither is reported.
    return time > -1.0 && time < kMaxScriptTime + 1.0;
}

std::int32_t StageScript::KeywordIndex(const std::string& token) const {
    for (std::int32_t i = 0; i < kScriptCommandCount; ++i) {
        if (token == keywords_[i]) {
            return i;
        }
    }
    return -1;
}

const std::string& StageScript::Keyword(std::int32_t kind) const {
    // Static because a reference to it is returned.
    static const std::string kNone;
    return kind >= 0 && kind < kScriptCommandCount ? keywords_[kind] : kNone;
}

bool StageScript::Load(const std::string& fileName, std::uint8_t insertedMarker, bool abortable) {
    PackFile* file = pack_open_data(fileName.c_str());
    if (file == nullptr) {
        return false;
    }
    LoadState state;
    state.file = fileName;
    state.marker = insertedMarker;
    // A load in the middle of a stage counts from the time last queried: commands above the first
    // marker, and a first relative marker, use it as their base.
    state.currentTime = lastQueriedTime_;
    char line[kLineBuffer];
    bool aborted = false;
    // The abort flag is looked at before each line. The result is kept so that an aborted file is
    // not reported as empty; the lines read until then stay in the timeline, and the load still
    // returns true.
    while (!(aborted = abortable && gLoadAbort.load(std::memory_order_acquire)) &&
           pack_gets(line, sizeof line, file) > 0) {
        ParseLine(line, state);
    }
    pack_close(file);
    // A file without a line of text is a file that went wrong (a comment says that a file sets
    // nothing up on purpose); it runs as if it were missing, so it is said.
    if (!state.anyText && !aborted) {
        log_warning(Txt(txt::ScriptErrorFileEmpty), fileName.c_str());
    }
    // New events may sort ahead of the cursor, so the next query scans its time from the start,
    // and events already handed out for it come again.
    StartPass();
    return true;
}

bool StageScript::LoadText(const std::string& text, const std::string& name, std::uint8_t insertedMarker) {
    LoadState state;
    state.file = name;
    state.marker = insertedMarker;
    state.currentTime = lastQueriedTime_;
    // Cut into lines as the archive's line reader cuts a file.
    char line[kLineBuffer];
    std::size_t at = 0;
    while (at < text.size()) {
        int stored = 0;
        // Two places stay free in the buffer, so a piece holds at most 510 characters: a line of
        // 600 is parsed as 510 and then 90, and each piece adds one to the line count.
        while (stored < kLineBuffer - 2 && at < text.size()) {
            char c = text[at++];
            // A CR LF pair is stored as LF alone; a lone CR is kept, and ParseLine ends the line
            // there.
            if (c == '\r' && at < text.size() && text[at] == '\n') {
                c = text[at++];
            }
            line[stored++] = c;
            if (c == '\n') {
                break;
            }
        }
        line[stored] = '\0';
        ParseLine(line, state);
    }
    StartPass();
    return true;
}

void StageScript::ParseLine(char* line, LoadState& state) {
    ++state.line;
    if (char* cr = std::strchr(line, '\r')) {
        *cr = '\0';
    }
    if (char* lf = std::strchr(line, '\n')) {
        *lf = '\0';
    }
    const std::vector<std::string> tokens = SplitAtSpaces(line);
    state.anyText = state.anyText || !tokens.empty();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (tokens.empty() || tokens[0].rfind(Txt(txt::ScriptCommentMarker), 0) == 0) {
        return;
    }
    bool known = false;
    for (std::int32_t kind = 0; kind < kScriptCommandCount; ++kind) {
        if (tokens[0] != keywords_[kind]) {
            continue;
        }
        known = true;
        switch (kind) {
        case kScriptAt:
        case kScriptAtFlagged:
            ParseTimeMarker(tokens, state);
            break;
        case kScriptLabel:
            if (tokens.size() < 2) {
                log_warning(Txt(txt::ScriptErrorMissingArgument), state.file.c_str(), state.line,
                            tokens[0].c_str(), 0);
                break;
            }
            // emplace leaves an existing entry alone, so the first definition of a name wins, also
            // over one from a later load.
            labels_.emplace(tokens[1], TruncateTime(state.currentTime));
            break;
        default: {
            ScriptEvent event;
            event.time = TruncateTime(state.currentTime);
            // Numbering starts at 0 in each load. Two files that both open with two events at time
            // 120 therefore interleave: event 0 of the first, 0 of the second, then 1 and 1.
            event.sequence = state.sequence++;
            event.inserted = state.marker;
            event.kind = kind;
            event.arguments.assign(tokens.begin() + 1, tokens.end());
            event.file = state.file;
            event.line = state.line;
            const EventKey key(event.time, event.sequence);
            events_.emplace(key, std::move(event));
            break;
        }
        }
    }
    if (!known) {
        log_warning(Txt(txt::ScriptErrorUnknownKeyword), state.file.c_str(), state.line, tokens[0].c_str());
    }
}

// Moves the load's current time. The two early returns leave it as it was, so commands under a
// marker that cannot be read join those of the marker before it.
void StageScript::ParseTimeMarker(const std::vector<std::string>& tokens, LoadState& state) {
    if (tokens.size() < 2) {
        log_warning(Txt(txt::ScriptErrorMissingArgument), state.file.c_str(), state.line, tokens[0].c_str(),
                    0);
        return;
    }
    const std::string& timeToken = tokens[1];
    double number = 0.0;
    if (!ParseNumber(timeToken, &number)) {
        log_warning(Txt(txt::ScriptErrorMalformedArgument), state.file.c_str(), state.line, tokens[0].c_str(),
                    0, timeToken.c_str());
        return;
    }
    double time = state.currentTime;
    if (tokens.size() >= 3) {
        if (const auto label = labels_.find(tokens[2]); label != labels_.end()) {
            time = label->second;
        } else {
            // Measured from the previous marker then, as the format says; a misspelt label or
            // one defined further down would otherwise shift the timeline unnoticed.
            log_warning(Txt(txt::ScriptErrorUnknownLabel), state.file.c_str(), state.line, tokens[0].c_str(),
                        tokens[2].c_str());
        }
    }
    // Only a leading sign makes the time relative; without one the number replaces the base, even
    // a base taken from a label.
    if (timeToken[0] == '+' || timeToken[0] == '-') {
        time += number;
    } else {
        time = number;
    }
    // The whole time, a relative base included, is in seconds then.
    if (timeToken.find(Txt(txt::ScriptSecondsMarker)) != std::string::npos) {
        // From a base of 120, "+2" with the seconds marker gives (120 + 2) * 60 = 7320, not 240.
        time *= kFramesPerSecond;
    }
    // The marker keeps its own time, so that later relative markers measure from it; the events
    // and labels under it get the time held to the clock's range.
    if (!TimeInRange(time)) {
        log_warning(Txt(txt::ScriptErrorTimeOutOfRange), state.file.c_str(), state.line, tokens[0].c_str(),
                    timeToken.c_str(), static_cast<int>(kMaxScriptTime), static_cast<int>(TruncateTime(time)));
    }
    // After a marker at -50, whose events are put at 0, a "+80" leads to 30 and not to 80.
    state.currentTime = time;
}

void StageScript::StartPass() {
    // Raising the number makes the stamps of the earlier pass stale at once, with no need to visit
    // the events.
    ++pass_;
    cursorSet_ = false;
}

void StageScript::Reset() {
    events_.clear();
    labels_.clear();
    lastQueriedTime_ = 0;
    // Clearing the map has invalidated cursor_, and this marks it unset before a query could use
    // it.
    StartPass();
}

std::vector<ScriptEvent> StageScript::Events() const {
    std::vector<ScriptEvent> out;
    out.reserve(events_.size());
    for (const auto& [key, event] : events_) {
        out.push_back(event);
    }
    return out;
}

// With index -1, repeated calls for one time walk through its events. Another index, or another
// time, starts a new pass first.
ScriptEvent StageScript::NextEventAt(std::int32_t time, std::int32_t index) {
    if (time != lastQueriedTime_ || index != -1) {
        StartPass();
    }
    lastQueriedTime_ = time;
    ScriptEvent none;
    none.time = time;
    // The lowest possible sequence makes lower_bound stop at the first event of the time, whatever
    // its own sequence is.
    const EventKey first(time, std::numeric_limits<std::int32_t>::min());
    // An indexed look neither stamps the event nor sets the cursor; a negative index other than -1
    // finds nothing.
    if (index != -1) {
        auto it = events_.lower_bound(first);
        for (std::int32_t k = 0; k < index && it != events_.end() && it->second.time == time; ++k) {
            ++it;
        }
        return index >= 0 && it != events_.end() && it->second.time == time ? it->second : none;
    }
    if (!cursorSet_) {
        cursor_ = events_.lower_bound(first);
        cursorSet_ = true;
    }
    for (; cursor_ != events_.end() && cursor_->second.time <= time; ++cursor_) {
        ScriptEvent& event = cursor_->second;
        // InsertCommand may have set the cursor back, so events of this pass can be met again;
        // their stamp equals pass_ and they are passed over.
        if (event.time == time && event.pass != pass_) {
            event.pass = pass_;
            ++cursor_;
            return event;
        }
    }
    return none;
}

std::int32_t StageScript::FindLabel(const std::string& name) const {
    const auto it = labels_.find(name);
    return it == labels_.end() ? -1 : it->second;
}

bool StageScript::InsertCommand(std::int32_t delay, const std::vector<std::string>& tokens,
                                std::uint8_t insertedMarker) {
    if (tokens.empty()) {
        return true;
    }
    // Starting at the spawn command leaves out time markers and labels, which have a meaning only
    // while a file is read. Such a token schedules nothing, as an unknown word does.
    for (std::int32_t kind = kScriptSpawn; kind < kScriptCommandCount; ++kind) {
        if (tokens[0] != keywords_[kind]) {
            continue;
        }
        ScriptEvent event;
        // The sum is made in double, so a large delay cannot overflow 32 bits before it is held to
        // the range.
        event.time = TruncateTime(static_cast<double>(lastQueriedTime_) + delay);
        event.sequence = 0;
        event.inserted = insertedMarker;
        event.kind = kind;
        event.arguments.assign(tokens.begin() + 1, tokens.end());
        event.file = Txt(txt::ScriptInsertedSource);
        const EventKey key(event.time, event.sequence);
        // After every event of an equal key, where a stable sort of the appended event puts it.
        const Timeline::iterator added = events_.emplace(key, std::move(event));
        // The running pass keeps its place; an event for the time it runs, placed behind its
        // cursor, is still handed out in it.
        if (cursorSet_ && key.first == lastQueriedTime_ &&
            (cursor_ == events_.end() || key < cursor_->first)) {
            // With file events 5 and 6 at the running time and the cursor on 6, the new event with
            // sequence 0 sorts before both. The cursor goes back to it, then passes over 5 by its
            // stamp and goes on to 6.
            cursor_ = added;
        }
    }
    return true;
}

// Drops events with a nonzero marker, whether they came from InsertCommand or from a load given
// such a marker. Labels stay.
void StageScript::RemoveInserted() {
    for (auto it = events_.begin(); it != events_.end();) {
        if (it->second.inserted == 0) {
            ++it;
            continue;
        }
        // Compared before the erase, which invalidates this iterator. Iterators to other events
        // survive it, so only a cursor on the erased event has to move to the next.
        const bool atCursor = cursorSet_ && it == cursor_;
        it = events_.erase(it);
        if (atCursor) {
            cursor_ = it;
        }
    }
}
