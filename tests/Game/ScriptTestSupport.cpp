/*
 * Swaps process-wide state for a test and puts it back or resets it in the destructors: the log
 * sink, the archive set and the current session. The captured text is one shared string, so a
 * nested LogCapture empties the outer one's text.
 */
#include "Game/ScriptTestSupport.h"

#include "Data/ArchiveVersions.h"
#include "Data/PackArchiveSet.h"
#include "Game/Character/Enemy.h"

#include <cstdio>
#include <vector>

namespace {

std::string gCaptured;

void Capture(const char* piece) {
    gCaptured += piece;
}

} // namespace

LogCapture::LogCapture() {
    gCaptured.clear();
    previous_ = log_set_sink(Capture);
}

LogCapture::~LogCapture() {
    log_set_sink(previous_);
}

const std::string& LogCapture::Text() const {
    return gCaptured;
}

void LogCapture::Clear() {
    gCaptured.clear();
}

ScriptArchive::ScriptArchive(const std::map<std::string, std::string>& members) {
    ResetArchiveSet(gPackArchiveSet);
    char version[16];
    std::snprintf(version, sizeof version, "00.%04d", kArchiveVersionMinor[0]);
    std::map<std::string, std::string> all = members;
    // A PL member passed by the test is kept, as emplace never overwrites; otherwise a minor
    // number of 7 gives 00.0007.
    all.emplace("PL", version);
    std::vector<ArchiveEntry> entries;
    std::uint32_t id = 1;
    for (const auto& [name, bytes] : all) {
        entries.push_back({id++, static_cast<std::uint32_t>(bytes.size()), name});
    }
    const Salt salt = {0x21, 0x43};
    ArchiveWriter writer;
    writer.Directory(0, salt, entries);
    // Ids restart at 1 over the same sorted map, so each member's bytes match its directory entry.
    id = 1;
    for (const auto& [name, bytes] : all) {
        writer.Member(id++, salt, bytes);
    }
    ready_ = writer.Save("data00.qmb") && gPackArchiveSet.Init(1);
}

ScriptArchive::~ScriptArchive() {
    ResetArchiveSet(gPackArchiveSet);
}

TestSession::TestSession() : previous_(gGameSession), session_(std::make_unique<GameSession>()) {
    gGameSession = session_.get();
}

TestSession::~TestSession() {
    // Enemies go first, while gGameSession still points at this session, so cleanup that uses the
    // global finds it.
    for (Enemy* enemy : session_->enemies) {
        delete enemy;
    }
    session_->enemies.clear();
    session_->models->ReleaseAll();
    session_.reset();
    gGameSession = previous_;
}

void TestSession::Load(const std::string& text, const std::string& name) {
    session_->script.Reset();
    session_->script.LoadText(text, name, 0);
}
