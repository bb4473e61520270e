/*
 * Starts a program as a child process, waits for it to end and returns its exit code with
 * everything it wrote to standard output and standard error. The two streams pass through files in
 * a capture folder, which are read back once the child has gone.
 */
#include "Support/ToolRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// POSIX leaves this declaration to the program; it hands the child the parent's environment.
extern char** environ;

// A file that cannot be opened gives an empty string.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

namespace {

std::string ToolPath(const char* name) {
    const char* bin = std::getenv("QF_BIN_DIR");
    return (std::filesystem::path(bin != nullptr ? bin : ".") / name).string();
}

} // namespace

std::string QfdataPath() {
    return ToolPath("qfdata");
}

std::string QfdemoPath() {
    return ToolPath("qfdemo");
}

ToolRun RunQfdata(const std::vector<std::string>& args, const std::string& captureDir) {
    return RunProgram(QfdataPath(), args, captureDir);
}

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& captureDir) {
    namespace fs = std::filesystem;
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    // Holds pointers into the strings of `all`, which must stay unchanged until the spawn; the
    // list ends with a null.
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const fs::path dir = captureDir.empty() ? fs::path(".") : fs::path(captureDir);
    const std::string outPath = (dir / "tool.out").string();
    const std::string errPath = (dir / "tool.err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncated at each run, so runs that overlap need capture folders of their own.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ToolRun run;
    pid_t pid = 0;
    // Does not search PATH, so the program must be given as a path.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The exit code stays -1 here, and the message takes the place of the child's error output.
    if (spawned != 0) {
        run.err = "cannot start " + all[0];
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and also reports -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadWholeFile(outPath);
    run.err = ReadWholeFile(errPath);
    return run;
}
