/*
 * Starts the game as a child with an adjusted environment and follows it through a pipe and /proc.
 * The constructor spawns it, ReadUntil, ReadFor and Finish gather its standard error into output_,
 * and Wait collects the exit status. pid_ is above 0 just while there is a child not yet waited
 * for, and the signals and measurements depend on that; a failed start leaves it at -1.
 */
#include "Support/GameProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

GameProcess::GameProcess(const std::string& language, const std::string& videoDriver,
                         const std::string& audioDriver) {
    const char* binDir = std::getenv("QF_BIN_DIR");
    const std::string exe = std::string(binDir ? binDir : ".") + "/quillfire";
    std::vector<std::string> env;
    // The variables filtered out here are set anew below; with two entries of one name it would be
    // open which of them the game sees.
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("LANG=", 0) != 0 && entry.rfind("LC_ALL=", 0) != 0 &&
            entry.rfind("ASAN_OPTIONS=", 0) != 0 && entry.rfind("LC_MESSAGES=", 0) != 0 &&
            entry.rfind("SDL_VIDEODRIVER=", 0) != 0 && entry.rfind("SDL_AUDIODRIVER=", 0) != 0) {
            env.push_back(entry);
        }
    }
    env.push_back("LANG=" + language);
    env.push_back("QF_HEADLESS=1");
    env.push_back("SDL_VIDEODRIVER=" + videoDriver);
    env.push_back("SDL_AUDIODRIVER=" + audioDriver);
    // The game's own leak report is all Mesa's (its GL dispatch names, its EGL display and the
    // driver blocks hanging off it, which the fast unwinder files under the wrong module); the
    // test programs themselves run with the leak checker on.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0");
    std::vector<char*> envp;
    for (std::string& s : env) {
        envp.push_back(s.data());
    }
    envp.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end, or read would never report the end of the
    // output after the game has gone.
    close(fds[1]);
    readFd_ = fds[0];
}

GameProcess::~GameProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait();
    }
    if (readFd_ >= 0) {
        close(readFd_);
    }
}

bool GameProcess::ReadUntil(const std::string& text) {
    // Searches everything read so far, so text that came earlier counts at once and text split
    // over two reads is still found.
    while (output_.find(text) == std::string::npos) {
        if (!ReadSome()) {
            return false;
        }
    }
    return true;
}

bool GameProcess::ReadFor(int milliseconds) {
    pollfd waiting{readFd_, POLLIN, 0};
    const int ready = poll(&waiting, 1, milliseconds);
    if (ready < 0) {
        return false;
    }
    // A quiet spell is no failure: a timeout gives true, and a ready pipe is read just once.
    return ready == 0 || ReadSome();
}

int GameProcess::Finish() {
    while (ReadSome()) {
    }
    return Wait();
}

void GameProcess::Terminate() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
    }
}

namespace {

// User and system CPU time from a /proc stat file; -1 when unknown.
double StatCpuSeconds(const std::string& path) {
    std::ifstream stat(path);
    std::string line;
    if (!std::getline(stat, line)) {
        return -1.0;
    }
    // The command name may hold spaces; the fields are counted from after its closing bracket.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return -1.0;
    }
    // Skips the bracket and the space, so the first field read is number 3, the state; 14 and 15
    // are user and system time in clock ticks. With 150 and 50 ticks at 100 a second the result is
    // 2.0.
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) {
            ticks += std::atol(field.c_str());
        }
    }
    const long perSecond = sysconf(_SC_CLK_TCK);
    return perSecond > 0 ? static_cast<double>(ticks) / static_cast<double>(perSecond) : -1.0;
}

} // namespace

double GameProcess::CpuSeconds() const {
    if (pid_ <= 0) {
        return -1.0;
    }
    return StatCpuSeconds("/proc/" + std::to_string(pid_) + "/stat");
}

double GameProcess::MainThreadCpuSeconds() const {
    if (pid_ <= 0) {
        return -1.0;
    }
    const std::string pid = std::to_string(pid_);
    return StatCpuSeconds("/proc/" + pid + "/task/" + pid + "/stat");
}

long GameProcess::PeakResidentKb() const {
    if (pid_ <= 0) {
        return -1;
    }
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            // Steps over the 6 characters of the label; atol skips the blanks and stops at the
            // unit.
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

bool GameProcess::ReadSome() {
    char buffer[4096];
    const ssize_t n = read(readFd_, buffer, sizeof buffer);
    if (n <= 0) {
        return false;
    }
    output_.append(buffer, static_cast<size_t>(n));
    return true;
}

int GameProcess::Wait() {
    int status = 0;
    const pid_t pid = pid_;
    // Cleared before the wait, so the destructor neither kills nor waits for a child already
    // collected.
    pid_ = -1;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1000;
    }
    // The status arrives as 0 to 255 and is read as signed: 255 becomes -1. That range ends at
    // -128, so -1000 cannot be mistaken for an exit status.
    return static_cast<signed char>(WEXITSTATUS(status));
}
