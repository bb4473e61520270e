/*
 * Checks that a CachedVisual answers with the visual now registered under its name in the manager
 * it is given, and with null when there is none or it is of another type. Each test fills its own
 * local VisualManager through Add, keeps a raw pointer to compare identity and ends with Shutdown.
 */
#include "Visual/CachedVisual.h"

#include "Visual/VisualFader.h"
#include "Visual/VisualStatus.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<Visual> Status() {
    auto visual = std::make_unique<VisualStatus>();
    visual->name = Txt(txt::VisualNameStatus);
    return visual;
}

TEST(CachedVisual, FollowsTheRegistryAsVisualsComeAndGo) {
    VisualManager manager;
    CachedVisual<VisualStatus> status(txt::VisualNameStatus);
    EXPECT_EQ(status.Get(manager), nullptr);

    auto first = Status();
    // Taken before the move, because first must not be used once its visual has been passed to
    // Add.
    VisualStatus* firstSeen = static_cast<VisualStatus*>(first.get());
    ASSERT_TRUE(manager.Add(std::move(first)));
    EXPECT_EQ(status.Get(manager), firstSeen);

    // Removed and made again under the same name: the old one is never handed out.
    ASSERT_TRUE(manager.Remove(Txt(txt::VisualNameStatus)));
    EXPECT_EQ(status.Get(manager), nullptr);
    auto second = Status();
    VisualStatus* secondSeen = static_cast<VisualStatus*>(second.get());
    ASSERT_TRUE(manager.Add(std::move(second)));
    EXPECT_EQ(status.Get(manager), secondSeen);

    manager.Shutdown();
    EXPECT_EQ(status.Get(manager), nullptr);
}

TEST(CachedVisual, AVisualOfAnotherKindUnderTheNameIsNotTaken) {
    VisualManager manager;
    auto fader = std::make_unique<VisualFader>();
    fader->name = Txt(txt::VisualNameStatus);
    ASSERT_TRUE(manager.Add(std::move(fader)));
    CachedVisual<VisualStatus> status(txt::VisualNameStatus);
    EXPECT_EQ(status.Get(manager), nullptr);
    manager.Shutdown();
}

TEST(CachedVisual, EachManagerIsAskedForItsOwn) {
    VisualManager one;
    VisualManager two;
    auto visual = Status();
    Visual* inOne = visual.get();
    ASSERT_TRUE(one.Add(std::move(visual)));
    CachedVisual<VisualStatus> status(txt::VisualNameStatus);
    EXPECT_EQ(status.Get(one), inOne);
    // One cache object serves both managers here, so an answer kept from one must not come back
    // for two.
    EXPECT_EQ(status.Get(two), nullptr);
    one.Shutdown();
}

} // namespace
