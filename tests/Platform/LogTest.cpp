/*
 * Checks the pieces that the log functions hand to a replaceable sink. The fixture installs a sink
 * that collects them in a shared vector, and afterwards restores the previous sink and the enabled
 * flag.
 */
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gPieces;
void Capture(const char* piece) { gPieces.emplace_back(piece); }

struct LogCapture : ::testing::Test {
    void SetUp() override {
        gPieces.clear();
        previous = log_set_sink(Capture);
    }
    void TearDown() override {
        log_set_sink(previous);
        gLogEnabled = 1;
    }
    LogSink previous = nullptr;
};

} // namespace

TEST_F(LogCapture, WritesPrefixBlankTextAndLineEnd) {
    log_fatal("reset failed %d", 7);
    EXPECT_EQ(gPieces, (std::vector<std::string>{"***   FATAL   ***", " ", "reset failed 7", "\n"}));
    gPieces.clear();
    log_alert("x");
    log_notice("y");
    // Each message arrives as four pieces, so the second one starts at index 4.
    ASSERT_EQ(gPieces.size(), 8u);
    EXPECT_EQ(gPieces[0], "***   ALERT   ***");
    EXPECT_EQ(gPieces[4], "notice\t :");
}

TEST_F(LogCapture, LongMessageIsCutTo4095Characters) {
    const std::string text(5000, 'a');
    log_fatal("%s", text.c_str());
    // Cutting shortens only the text piece; the line end still follows.
    ASSERT_EQ(gPieces.size(), 4u);
    EXPECT_EQ(gPieces[2], std::string(4095, 'a'));
}

TEST_F(LogCapture, DisabledWritesNothing) {
    gLogEnabled = 0;
    log_fatal("hidden");
    EXPECT_TRUE(gPieces.empty());
}
