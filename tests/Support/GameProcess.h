#pragma once
// Runs the built game (QF_BIN_DIR/quillfire) in the current directory, headless, its standard
// error read through a pipe.
#include <sys/types.h>

#include <string>

class GameProcess {
public:
    explicit GameProcess(const std::string& language, const std::string& videoDriver = "offscreen",
                         const std::string& audioDriver = "dummy");
    // Kills a game that is still running.
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // Reads the output until the text appears; false when the output ended first.
    bool ReadUntil(const std::string& text);
    // Reads what the game writes for up to `milliseconds`; false once its output has ended.
    bool ReadFor(int milliseconds);
    // Reads all output, then returns the exit status (-1000 when not a normal exit).
    int Finish();
    // The quit request of the system (SDL turns it into a quit message).
    void Terminate();
    const std::string& Output() const { return output_; }
    // User and system CPU time the game (all its threads) has used so far; -1 when unknown.
    double CpuSeconds() const;
    // The same for the game's main thread alone.
    double MainThreadCpuSeconds() const;
    // The most resident memory the game has had so far, in kilobytes; -1 when unknown.
    long PeakResidentKb() const;

private:
    bool ReadSome();
    int Wait();

    pid_t pid_ = -1;
    int readFd_ = -1;
    std::string output_;
};
