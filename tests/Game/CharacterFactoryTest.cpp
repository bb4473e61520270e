#include "Game/CharacterFactory.h"

#include "Data/KindNotBuilt.h"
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
std::vector<std::string> gNotBuilt;

void HearNotBuilt(const std::string& key) {
    gNotBuilt.push_back(key);
}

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

// The log says a kind is not built once; the report comes with every request, so that a tool that
// starts listening late still hears of it.
TEST(CharacterFactory, AKindNotBuiltIsReportedEachTimeItIsAskedFor) {
    const std::string key = Txt(txt::KindDarter);
    const CreatorFunction previous = CharacterFactory::ReplaceCreator(key, nullptr);
    const kinds::NotBuiltListener before = kinds::SetNotBuiltListener(HearNotBuilt);
    gNotBuilt.clear();
    ModelTable models;
    EXPECT_EQ(CharacterFactory::Create({key, "name"}, models), nullptr);
    EXPECT_TRUE(gNotBuilt.empty()) << "a kind without a model alias is not asked for";
    ASSERT_TRUE(models.Register(key, Txt(txt::ScriptNoFile), Txt(txt::ScriptNoFile)));
    EXPECT_EQ(CharacterFactory::Create({key, "a"}, models), nullptr);
    EXPECT_EQ(CharacterFactory::Create({key, "b"}, models), nullptr);
    EXPECT_EQ(gNotBuilt, (std::vector<std::string>{key, key}));
    EXPECT_EQ(kinds::SetNotBuiltListener(before), HearNotBuilt);
    CharacterFactory::ReplaceCreator(key, previous);
}

} // namespace
