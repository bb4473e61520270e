#pragma once
// A fixture for the tests of the data tool's recipe commands (model, scene).
#include "Support/ArchiveWriter.h"
#include "Support/ToolRunner.h"

#include <gtest/gtest.h>

#include <vector>

// Runs in a temporary folder with no archive mounted, since mounted archives would hide the loose
// files the tool writes; skips when the tool is not built.
class QfdataRecipeTest : public ::testing::Test {
protected:
    struct BadRecipe {
        const char* name;
        const char* recipe;
        const char* expected; // a part of the message
    };

    void SetUp() override;
    void TearDown() override;

    // Each recipe makes `qfdata COMMAND bad.recipe OUT` fail with its message and write nothing.
    void ExpectRecipesFail(const char* command, const char* out, const std::vector<BadRecipe>& cases);
    // Extracts the built archive of that name (in QF_BIN_DIR) into `folder`; skips the test when
    // it was not built. Callers return when IsSkipped() or HasFatalFailure().
    void ExtractBuiltArchive(const char* name, const char* folder);

    ArchiveTestDir dir_;
};
