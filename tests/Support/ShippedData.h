#pragma once
// The default archives beside the test programs, for tests of the shipped data.

#include <gtest/gtest.h>

// What a shipped-data test needs besides the archives.
enum class ShippedNeeds { Archives, ArchivesAndWindow };

// Why the test cannot run here (archives not built, no window), or nullptr once the archives
// are open. Archives that exist but do not open fail the calling test.
const char* OpenShippedData(ShippedNeeds needs);

// Skips the calling test (or fixture set-up) unless the shipped data can be used; opens it.
#define SKIP_WITHOUT_SHIPPED_DATA(needs)                                                                     \
    do {                                                                                                     \
        if (const char* whyNot = OpenShippedData(needs))                                                     \
            GTEST_SKIP() << whyNot;                                                                          \
    } while (0)
