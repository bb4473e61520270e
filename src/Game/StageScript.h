#pragma once
// A stage timeline: labels and timed events read from a script file, sorted by (time, sequence).
// Constructing it makes the text table readable, which is how the table is ready before any later
// global object is constructed.
#include "Game/ScriptEvent.h"

#include <cstdint>
#include <map>
#include <string>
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
    bool InsertCommand(std::int32_t delay, const std::vector<std::string>& tokens, std::uint8_t insertedMarker);
    void RemoveInserted();

    std::int32_t LastQueriedTime() const { return lastQueriedTime_; }
    const std::vector<ScriptEvent>& Events() const { return events_; }
    // The keyword index of a token, or -1.
    std::int32_t KeywordIndex(const std::string& token) const;

private:
    void SortEvents();

    std::map<std::string, std::int32_t> labels_;
    std::vector<ScriptEvent> events_;
    std::size_t cursor_ = 0;
    std::int32_t lastQueriedTime_ = 0;
    std::string keywords_[kScriptCommandCount];
};
