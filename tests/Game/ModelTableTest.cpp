/*
 * Registers model aliases and checks that each maps to a graphics node until the table releases
 * it.
 */
#include "Game/ModelTable.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/StageScript.h"
#include "Graphics/GraphicsDevice.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelTable, AnAliasIsRegisteredOnceAndReleasedWithItsNode) {
    const StageScript readable; // makes the text table readable
    const std::string none = Txt(txt::ScriptNoFile);
    ModelTable models;
    EXPECT_EQ(models.Find("a"), -1);
    ASSERT_TRUE(models.Register("b", none, none));
    ASSERT_TRUE(models.Register("a", none, none));
    const std::int32_t a = models.Find("a");
    ASSERT_NE(gGraphicsDevice.GetNode(a), nullptr);
    // A repeated alias is refused and keeps its first node.
    EXPECT_FALSE(models.Register("a", none, none));
    EXPECT_EQ(models.Find("a"), a);
    // A model that cannot be loaded registers nothing.
    EXPECT_FALSE(models.Register("c", "data\\model\\missing.lwo", none));
    EXPECT_EQ(models.Find("c"), -1);
    const std::int32_t b = models.Find("b");
    // The node numbers are saved before this, because the aliases can no longer be looked up
    // afterwards.
    models.ReleaseAll();
    EXPECT_EQ(gGraphicsDevice.GetNode(a), nullptr);
    EXPECT_EQ(gGraphicsDevice.GetNode(b), nullptr);
    EXPECT_TRUE(models.entries.empty());
    // Releasing the table frees the name for use again.
    EXPECT_TRUE(models.Register("a", none, none));
    models.ReleaseAll();
}

} // namespace
