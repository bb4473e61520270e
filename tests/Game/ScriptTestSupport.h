#pragma once
// Shared pieces of the stage-script tests: the log captured as text, script files packed into a
// one-archive data set in a fresh folder, and a session of the test's own put in place of the
// process's session.
#include "Game/GameSession.h"
#include "Platform/Log.h"
#include "Support/ArchiveWriter.h"

#include <map>
#include <memory>
#include <string>

// Everything logged while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& Text() const;
    void Clear();

private:
    LogSink previous_ = nullptr;
};

// data00.qmb holding the members (names relative to "data\", '\' separated) in a fresh current
// folder; the archive set reads it while the object lives.
class ScriptArchive {
public:
    explicit ScriptArchive(const std::map<std::string, std::string>& members);
    ~ScriptArchive();
    ScriptArchive(const ScriptArchive&) = delete;
    ScriptArchive& operator=(const ScriptArchive&) = delete;

    bool Ready() const { return ready_; }

private:
    ArchiveTestDir dir_;
    bool ready_ = false;
};

// A session of the test's own, reached through gGameSession while the object lives. The enemies
// left in its list are deleted with it.
class TestSession {
public:
    TestSession();
    ~TestSession();
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

    GameSession& operator*() { return *session_; }
    GameSession* operator->() { return session_.get(); }

    // Loads the text as the session's timeline (as LoadScriptFile would load a file).
    void Load(const std::string& text, const std::string& name = "test.txt");

private:
    GameSession* previous_ = nullptr;
    std::unique_ptr<GameSession> session_;
};
