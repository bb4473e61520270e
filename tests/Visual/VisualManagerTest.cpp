#include "Visual/VisualManager.h"
#include "Visual/VisualStatus.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<Visual> Named(const char* name) {
    auto visual = std::make_unique<VisualStatus>();
    visual->name = name;
    return visual;
}

TEST(VisualManager, FindsRegisteredVisualsByExactName) {
    VisualManager manager;
    ASSERT_TRUE(manager.Add(Named("status")));
    EXPECT_NE(manager.Find("status"), nullptr);
    EXPECT_EQ(manager.Find("Status"), nullptr);
    EXPECT_EQ(manager.Find("stat"), nullptr);
}

TEST(VisualManager, RefusesATakenNameAndKeepsTheFirst) {
    VisualManager manager;
    ASSERT_TRUE(manager.Add(Named("status")));
    Visual* first = manager.Find("status");
    EXPECT_FALSE(manager.Add(Named("status")));
    EXPECT_FALSE(manager.Add(nullptr));
    EXPECT_EQ(manager.Find("status"), first);
    EXPECT_EQ(manager.visuals.size(), 1u);
}

TEST(VisualManager, FadeToPassOverNoFramesSwitchesAtOnce) {
    VisualManager manager;
    manager.FadeToPass(1, 0);
    EXPECT_EQ(manager.shownPass, 1);
    EXPECT_FALSE(manager.fading);

    manager.FadeToPass(0, 100);
    EXPECT_EQ(manager.shownPass, 1);
    EXPECT_EQ(manager.targetPass, 0);
    EXPECT_EQ(manager.fadeFrames, 100);
    EXPECT_EQ(manager.fadeFrame, 0);
    EXPECT_TRUE(manager.fading);
}

TEST(VisualManager, ShutdownDestroysEveryVisual) {
    VisualManager manager;
    manager.Add(Named("a"));
    manager.Add(Named("b"));
    EXPECT_TRUE(manager.Shutdown());
    EXPECT_EQ(manager.Find("a"), nullptr);
    EXPECT_TRUE(manager.visuals.empty());
}

} // namespace
