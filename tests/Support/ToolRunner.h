#pragma once
// Runs the project's tools (bin/qfdata, bin/qfdemo, found through QF_BIN_DIR) as child processes
// in the current folder and captures what they print.
#include <string>
#include <vector>

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Output goes through two files in captureDir (the current directory when empty).
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& captureDir = "");
ToolRun RunQfdata(const std::vector<std::string>& args, const std::string& captureDir = "");

std::string ReadWholeFile(const std::string& path);
std::string QfdataPath();
std::string QfdemoPath();
