#pragma once

#include "App/Settings.h"

#include <climits>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

// A fresh temporary folder made the current directory for the test's lifetime, where the
// settings and system data files are read and written.
class SettingsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qf-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_NE(::getcwd(oldCwd_, sizeof oldCwd_), nullptr);
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        [[maybe_unused]] const int rc = ::chdir(oldCwd_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) {
            names.push_back(e.path().filename().string());
        }
        return names;
    }

    std::string dir_;
    char oldCwd_[PATH_MAX];
};

// Records the announcements instead of showing them.
class RecordingSettings : public Settings {
public:
    std::vector<int> announced;

protected:
    void Announce(int announcement) override { announced.push_back(announcement); }
};
