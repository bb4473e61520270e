#pragma once
// Runs the data tool (bin/qfdata, found through QF_BIN_DIR) as a child process and captures what
// it prints.
#include <string>
#include <vector>

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Output goes through two files in captureDir (the current directory when empty).
ToolRun RunQfdata(const std::vector<std::string>& args, const std::string& captureDir = "");

std::string ReadWholeFile(const std::string& path);
std::string QfdataPath();
