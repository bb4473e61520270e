#include "Game/CharacterFactory.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Game/ModelTable.h"
#include "Game/StageScript.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlTexture.h"
#include "Support/GlTestContext.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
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

// Two enemy classes a kind's creator may choose between, and a creator that declines.
class TallyFirst : public Enemy {};
class TallySecond : public TallyFirst {};
int gTallyChoice = 0;
Character* Choosing(const SpawnParameters&) {
    if (gTallyChoice == 0)
        return nullptr;
    return gTallyChoice == 1 ? new TallyFirst : new TallySecond;
}

// The tally counts each enemy by the class it really is, and each kind key asked for with what it
// made: a request that was declined, or whose key has no model, made nothing.
TEST(CharacterFactory, TheTallyCountsEnemiesByTheirClassAndKindsByWhatTheyMade) {
    const StageScript readable;
    const std::string key = Txt(txt::KindDarter);
    const std::string other = Txt(txt::KindStriker);
    const CreatorFunction previous = CharacterFactory::ReplaceCreator(key, Choosing);
    ModelTable models;
    ASSERT_TRUE(models.Register(key, Txt(txt::ScriptNoFile), Txt(txt::ScriptNoFile)));
    CharacterFactory::ClearTally();
    for (const int choice : {1, 2, 2, 0}) {
        gTallyChoice = choice;
        delete CharacterFactory::Create({key, "name"}, models);
    }
    EXPECT_EQ(CharacterFactory::Create({other, "name"}, models), nullptr);

    const CharacterFactory::Tally tally = CharacterFactory::MadeSoFar();
    const std::map<std::string, std::int64_t> classes = {{"(anonymous namespace)::TallyFirst", 1},
                                                         {"(anonymous namespace)::TallySecond", 2}};
    EXPECT_EQ(tally.enemyClasses, classes);
    const std::map<std::string, std::int64_t> kinds = {{key, 3}, {other, 0}};
    EXPECT_EQ(tally.kindsMade, kinds);
    CharacterFactory::ClearTally();
    EXPECT_TRUE(CharacterFactory::MadeSoFar().enemyClasses.empty());
    EXPECT_TRUE(CharacterFactory::MadeSoFar().kindsMade.empty());
    CharacterFactory::ReplaceCreator(key, previous);
}

// A stage that gives a kind its model has the pictures its objects load decoded at its setup, in
// the format they load them in (the cache holds one texture per name, whatever the format asked):
// a stage set's laser picture uncompressed, a slow trap's compressible. A kind the stage leaves
// out costs no read.
TEST(CharacterFactory, PicturesOfTheKindsWithModelsAreDecodedAheadInTheirObjectsFormat) {
    if (GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no window";
    const StageScript readable;
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
    auto files = std::make_unique<MemoryFileOpener>();
    std::vector<std::string> asked;
    files->asked = &asked;
    const std::string plain = "data\\plain.dds";
    const std::string packed = "data\\packed.dds";
    const std::string pictures[] = {Txt(txt::BendingLaserTexture), Txt(txt::SlowTrapTexture),
                                    Txt(txt::HomingShotGlowTexture), plain, packed};
    for (const std::string& name : pictures)
        files->AddTexture(name, TestDds(8, 8, 1, false));
    gGraphicsDevice.SetTextureFileOpener(std::move(files));
    const auto formatOf = [](const std::string& name, bool compressed) {
        const TextureSlot slot = gGraphicsDevice.LoadTexture(name, compressed);
        const TextureRef texture = gGraphicsDevice.GetTexture(slot);
        gGraphicsDevice.ReleaseTexture(slot);
        return texture.texture != nullptr ? texture.texture->GetFormat() : plat::GlFormat::Unknown;
    };

    ModelTable models;
    for (const TextId kind : {txt::KindStageSet, txt::KindSlowTrap})
        ASSERT_TRUE(models.Register(Txt(kind), Txt(txt::ScriptNoFile), Txt(txt::ScriptNoFile)));
    CharacterFactory::PreloadPictures(models);
    for (const std::string& path : asked)
        EXPECT_EQ(path.find("HomingShot"), std::string::npos) << path;
    const std::size_t reads = asked.size();
    EXPECT_EQ(formatOf(Txt(txt::BendingLaserTexture), false), formatOf(plain, false));
    EXPECT_EQ(formatOf(Txt(txt::SlowTrapTexture), true), formatOf(packed, true));
    EXPECT_EQ(asked.size(), reads + 4) << "only the two control pictures are read after the preload";
    models.ReleaseAll();
    gGraphicsDevice.Shutdown();
}

// What enemies make mid-stage (energy orbs, trail missiles and the shockwaves of the blast missile
// and a few others) is decoded with the kinds that make it, and not on a stage without them.
TEST(CharacterFactory, OrbMissileAndShockwavePicturesComeWithTheKindsThatMakeThem) {
    if (GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no window";
    const StageScript readable;
    const auto base = [](TextId name) {
        const std::string path = Txt(name);
        return path.substr(path.find_last_of("\\/") + 1);
    };
    const std::vector<std::string> orb = {base(txt::EnergyOrbGlowTexture), base(txt::EnergyOrbRaysTexture),
                                          base(txt::EnergyOrbDiscTexture)};
    const std::vector<std::string> trail = {base(txt::TrailFlameTexture), base(txt::TrailSmokeTexture)};
    const std::vector<std::string> wave = {base(txt::ShockwaveTexture)};
    struct Case {
        std::vector<TextId> kinds;
        bool orb;
        bool trail;
        bool wave;
    };
    const Case cases[] = {
        {{txt::KindSmallCraft, txt::KindStriker, txt::KindMiddleEscort}, false, false, false},
        {{txt::KindTrailMissile}, false, true, true},
        {{txt::KindPod}, true, false, false},
        {{txt::KindFormationGuard}, false, false, true},
        {{txt::KindKnightLauncher}, false, false, true},
        {{txt::KindBossKnight}, true, false, false},
        {{txt::KindBossTwinUnits, txt::KindBossTwinUnitA}, true, false, true},
    };
    for (const Case& c : cases) {
        const std::string label = Txt(c.kinds.front());
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
        auto files = std::make_unique<MemoryFileOpener>();
        std::vector<std::string> asked;
        files->asked = &asked;
        gGraphicsDevice.SetTextureFileOpener(std::move(files));
        ModelTable models;
        for (const TextId kind : c.kinds)
            ASSERT_TRUE(models.Register(Txt(kind), Txt(txt::ScriptNoFile), Txt(txt::ScriptNoFile))) << Txt(kind);
        CharacterFactory::PreloadPictures(models);
        const auto read = [&asked](const std::string& name) {
            return std::any_of(asked.begin(), asked.end(),
                               [&name](const std::string& path) { return path.find(name) != std::string::npos; });
        };
        for (const auto& [names, wanted] : {std::pair{orb, c.orb}, std::pair{trail, c.trail}, std::pair{wave, c.wave}})
            for (const std::string& name : names)
                EXPECT_EQ(read(name), wanted) << label << ": " << name;
        models.ReleaseAll();
        gGraphicsDevice.Shutdown();
    }
}

} // namespace
