#pragma once
// A stage timeline: labels and timed events read from a script file, sorted by (time, sequence).
// Constructing it makes the text table readable, which is how the table is ready before any later
// global object is constructed.
//
// Each query of a new time starts a pass over that time's events; an event is handed out once per
// pass. Commands scheduled while a pass runs (an enemy's spawn request during a spawn or a kill)
// therefore never make the pass hand out its earlier events again, and one scheduled for the time
// being run is still handed out in that pass.
#include "Game/ScriptEvent.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class StageScript {
public:
    StageScript();
    virtual ~StageScript() = default;

    // Appends the file's events and labels; false when it cannot be opened.
    bool Load(const std::string& fileName, std::uint8_t insertedMarker, bool abortable);
    // The same from text in memory (tests and tools); `name` labels error reports.
    bool LoadText(const std::string& text, const std::string& name, std::uint8_t insertedMarker);
    void Reset();
    // The next event due at the time (kind 0 when none); an index picks the k-th event of the time.
    ScriptEvent NextEventAt(std::int32_t time, std::int32_t index);
    // The label's time, -1 when there is none.
    std::int32_t FindLabel(const std::string& name) const;
    // Schedules a command at the last queried time + delay; true also when token 0 is no keyword.
    bool InsertCommand(std::int32_t delay, const std::vector<std::string>& tokens,
                       std::uint8_t insertedMarker);
    void RemoveInserted();

    std::int32_t LastQueriedTime() const { return lastQueriedTime_; }
    // The timeline in order (a copy).
    std::vector<ScriptEvent> Events() const;
    std::size_t EventCount() const { return events_.size(); }
    // The time of the timeline's last event, -1 when it has none.
    std::int32_t LastEventTime() const { return events_.empty() ? -1 : events_.rbegin()->first.first; }
    // The keyword index of a token, or -1.
    std::int32_t KeywordIndex(const std::string& token) const;
    // The keyword text of a command kind (empty outside 0..26).
    const std::string& Keyword(std::int32_t kind) const;

    // Script numbers read as atoi and atof read them (a leading number, the rest ignored), but
    // false when the token starts with no number; integers are clamped to 32 bits and numbers
    // must be finite.
    static bool ParseInt(const std::string& token, std::int32_t* value);
    static bool ParseNumber(const std::string& token, double* value);
    // Truncated towards zero and held to 0..kMaxScriptTime.
    static std::int32_t TruncateTime(double time);
    // Whether a time lies in 0..kMaxScriptTime once truncated.
    static bool TimeInRange(double time);

private:
    // What a load carries from line to line.
    struct LoadState {
        std::string file;
        std::uint8_t marker = 0;
        double currentTime = 0.0;
        std::int32_t sequence = 0;
        std::int32_t line = 0;
        // A line with a token (a command or a comment) was read.
        bool anyText = false;
    };

    void ParseLine(char* line, LoadState& state);
    void ParseTimeMarker(const std::vector<std::string>& tokens, LoadState& state);
    // Forgets what the running pass handed out: the next query scans its time from the start.
    void StartPass();

    // (time, sequence); events of equal keys stay in the order they were added, as a stable sort
    // of the appended events would leave them.
    using EventKey = std::pair<std::int32_t, std::int32_t>;
    using Timeline = std::multimap<EventKey, ScriptEvent>;

    std::map<std::string, std::int32_t> labels_;
    Timeline events_;
    // Where the running pass goes on scanning, when cursorSet_; else at the first event of the time.
    Timeline::iterator cursor_;
    bool cursorSet_ = false;
    std::int32_t lastQueriedTime_ = 0;
    std::string keywords_[kScriptCommandCount];
    std::uint32_t pass_ = 1;
};
