#include "Game/CharacterFactory.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Game/ModelTable.h"
#include "Game/StageScript.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

SpawnParameters gSeen;
Character* Recording(const SpawnParameters& params) {
    gSeen = params;
    return new Enemy;
}

TEST(CharacterFactory, SixtySevenDistinctKindKeys) {
    const StageScript readable; // makes the text table readable
    const auto& entries = CharacterFactory::Entries();
    ASSERT_EQ(entries.size(), 67u);
    std::set<std::string> keys;
    for (const CharacterFactory::Entry& entry : entries) {
        EXPECT_TRUE(keys.insert(Txt(entry.key)).second) << Txt(entry.key);
    }
    // The darkness layer is found under the light orb's key.
    EXPECT_STREQ(Txt(txt::KindLightOrb), Txt(txt::VisualTypeDarkness));
}

TEST(CharacterFactory, TheCreatorGetsTheModelNodeAndTheWholeCommand) {
    const std::string key = Txt(txt::KindDarter);
    const CreatorFunction previous = CharacterFactory::ReplaceCreator(key, Recording);
    ModelTable models;
    ASSERT_TRUE(models.Register(key, Txt(txt::ScriptNoFile), Txt(txt::ScriptNoFile)));
    Character* created = CharacterFactory::Create({key, "name", "1", "tag"}, models);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(gSeen.modelIndex, models.Find(key));
    EXPECT_EQ(gSeen.tokens, (std::vector<std::string>{key, "name", "1", "tag"}));
    delete created;
    // A key with a creator but no model alias creates nothing.
    models.ReleaseAll();
    gSeen = SpawnParameters();
    EXPECT_EQ(CharacterFactory::Create({key, "name"}, models), nullptr);
    EXPECT_TRUE(gSeen.tokens.empty());
    EXPECT_EQ(CharacterFactory::ReplaceCreator(key, previous), Recording);
    EXPECT_EQ(CharacterFactory::ReplaceCreator("no such kind", Recording), nullptr);
}

} // namespace
