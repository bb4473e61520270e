// The files read from outside the source tree (fonts) must come from packages that
// scripts/setup.sh installs; one installed by hand on the CI machine would keep it green while a
// fresh machine builds a data set without them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Support/ArchiveWriter.h"
#include "Support/ToolRunner.h"

namespace fs = std::filesystem;

namespace {

// The test setup sets it; without it the table cannot be found and every check fails loudly.
fs::path SourceDir() {
    const char* dir = std::getenv("QF_SOURCE_DIR");
    return dir ? fs::path(dir) : fs::path();
}

// path -> package, as the table lists them.
std::map<std::string, std::string> ReadTable() {
    std::map<std::string, std::string> table;
    std::ifstream in(SourceDir() / "scripts" / "system-files.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string path, package;
        if (!(fields >> path >> package) || path[0] == '#')
            continue;
        table[path] = package;
    }
    return table;
}

std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.insert(line);
    return lines;
}

// Owners of `path` from `dpkg -S` ("pkg1, pkg2:amd64: /path"), without architecture qualifiers.
std::set<std::string> Owners(const std::string& dpkgOutput, const std::string& path) {
    std::set<std::string> owners;
    const std::string tail = ": " + path;
    std::istringstream in(dpkgOutput);
    for (std::string line; std::getline(in, line);) {
        if (line.size() <= tail.size() || line.compare(line.size() - tail.size(), tail.size(), tail) != 0 ||
            line.rfind("diversion ", 0) == 0)
            continue;
        std::istringstream names(line.substr(0, line.size() - tail.size()));
        for (std::string name; std::getline(names, name, ',');) {
            name.erase(0, name.find_first_not_of(' '));
            owners.insert(name.substr(0, name.find(':')));
        }
    }
    return owners;
}

TEST(SystemFiles, OwnersGiveTheirPackagesWithoutArchitectureOrDiversions) {
    const std::string path = "/opt/x/y.ttf";
    const struct {
        const char* output;
        std::set<std::string> owners;
    } cases[] = {
        {"fonts-x: /opt/x/y.ttf\n", {"fonts-x"}},
        {"libx:amd64, liby:i386: /opt/x/y.ttf\n", {"libx", "liby"}},
        {"diversion by fonts-z from: /opt/x/y.ttf\nfonts-x: /opt/x/y.ttf\n", {"fonts-x"}},
        {"fonts-x: /opt/x/y.ttf.old\n", {}},
        {"dpkg-query: no path found matching pattern /opt/x/y.ttf\n", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.owners, Owners(c.output, path)) << c.output;
}

// Asks dpkg who owns each listed file, so a wrong or hand-installed package shows here. Outside
// Debian neither the table nor scripts/setup.sh applies, and the test says so.
TEST(SystemFiles, EveryListedFileBelongsToAPackageThatSetupInstalls) {
    const bool debian = fs::exists("/etc/debian_version");
    const fs::path dpkg = "/usr/bin/dpkg";
    if (!fs::exists(dpkg)) {
        ASSERT_FALSE(debian) << "a Debian system without " << dpkg << ": the owners of the build's files cannot be checked";
        GTEST_SKIP() << "not a Debian system: the package table cannot be checked here";
    }
    const auto table = ReadTable();
    ASSERT_FALSE(table.empty()) << "scripts/system-files.txt lists no files";

    ArchiveTestDir dir;
    const ToolRun list = RunProgram("/bin/bash", {(SourceDir() / "scripts" / "setup.sh").string(), "--list"});
    ASSERT_EQ(0, list.exitCode) << list.err;
    const std::set<std::string> installed = Lines(list.out);

    for (const auto& [path, package] : table) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(fs::exists(path)) << "missing: bash scripts/setup.sh installs " << package;
        EXPECT_TRUE(installed.count(package)) << package << " is not among scripts/setup.sh's packages";
        const ToolRun owner = RunProgram(dpkg.string(), {"-S", path});
        const std::set<std::string> owners = Owners(owner.out, path);
        EXPECT_TRUE(owners.count(package)) << "the table says " << package << ", dpkg -S says: " << owner.out
                                            << owner.err;
        for (const std::string& o : owners)
            EXPECT_TRUE(installed.count(o)) << o << " owns it but scripts/setup.sh does not install it";
    }
}

// Every absolute system path a source, recipe or build script names must be in the table (or be a
// folder of files that are): the configure step checks the names it composes, this the literals.
TEST(SystemFiles, EverySystemPathTheSourcesNameIsListed) {
    const auto table = ReadTable();
    const auto listed = [&](const std::string& path) {
        for (const auto& [file, package] : table)
            if (file == path || file.rfind(path + "/", 0) == 0)
                return true;
        return false;
    };
    const std::regex pattern(R"(/usr/share/[A-Za-z0-9._+/-]+)");
    const std::set<std::string> extensions = {".cpp", ".h", ".recipe", ".cmake", ".txt", ".sh"};
    std::set<std::string> unlisted;
    int scanned = 0;
    for (const char* top : {"src", "tests", "tools", "bench", "fuzz", "assets", "cmake", "scripts"}) {
        const fs::path root = SourceDir() / top;
        if (!fs::exists(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || !extensions.count(entry.path().extension().string()) ||
                entry.path().filename() == "system-files.txt")
                continue;
            ++scanned;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator m(text.begin(), text.end(), pattern), end; m != end; ++m) {
                std::string path = m->str();
                while (!path.empty() && (path.back() == '.' || path.back() == '/'))
                    path.pop_back();
                if (!listed(path))
                    unlisted.insert(fs::relative(entry.path(), SourceDir()).string() + ": " + path);
            }
        }
    }
    ASSERT_GT(scanned, 0) << "no sources found under " << SourceDir();
    for (const std::string& u : unlisted)
        ADD_FAILURE() << u << " is not in scripts/system-files.txt";
}

}  // namespace
