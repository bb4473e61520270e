// The orbital-gate kinds take a minimum-sense difficulty tag after their own variant tag (or their
// arguments): placed from that difficulty on, and the tag never read as a variant or an argument.
#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/Enemy/EnemyAttacker.h"
#include "Game/Character/Enemy/EnemyCarrier.h"
#include "Game/Character/Enemy/EnemyFighter.h"
#include "Game/Character/Enemy/EnemyHeavyCarrier.h"
#include "Game/Character/Enemy/EnemyHeavyLauncher.h"
#include "Game/Character/Enemy/EnemyPathRaider.h"
#include "Game/Character/Enemy/EnemyPod.h"
#include "Game/Character/Enemy/EnemyStageSet.h"
#include "Game/Character/Player.h"

#include <cctype>

namespace {

class KindTagTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::AttackerNose, {0, 0, -1.5f}}, {txt::AttackerTail, {0, 0, 1.5f}}});
        rig->player->SetXY(320.0f, 400.0f);
    }
    std::int32_t model = -1;
};

TEST_F(KindTagTest, EachGateKindComesFromItsTagsDifficultyOn) {
    struct Kind {
        CreatorFunction create;
        std::vector<std::string> tokens;
    };
    const Kind kinds[] = {
        {&EnemyFighter::Create,
         {Txt(txt::KindFighter), "aimer", "680", "110", "-2.5", "0", Txt(txt::FighterAimerTag)}},
        {&EnemyAttacker::Create, {Txt(txt::KindAttacker), "raider", "200", Txt(txt::PathRaiderTag)}},
        {&EnemyAttacker::Create, {Txt(txt::KindAttacker), "raider", "300", Txt(txt::PathRaiderHeavyTag)}},
        {&EnemyPod::Create, {Txt(txt::KindPod), "pod", "690", "120", "-0.6", "0.25", "-1.6", "0"}},
        {&EnemyHeavyCarrier::Create, {Txt(txt::KindHeavyCarrier), "carrier"}},
        {&EnemyStageSet::Create, {Txt(txt::KindStageSet), "set", "120", "470", "150", Txt(txt::VariantTagA)}},
        {&CreateEnemyCarrier, {Txt(txt::KindCarrier), "carrier", "100", "60", "48"}},
        {&CreateEnemyHeavyLauncher, {Txt(txt::KindHeavyLauncher), "crossing", "150"}},
    };
    struct Tag {
        std::string text;
        std::int32_t from; // the lowest difficulty that places the kind
    };
    const Tag tags[] = {{"", 0},
                        {Txt(txt::EnemyTagDifficulty1), 1},
                        {Txt(txt::EnemyTagDifficulty2), 2},
                        {Txt(txt::EnemyTagDifficultyTop), 3},
                        // The exact-sense tags mean nothing to these kinds.
                        {Txt(txt::EnemyTagDifficulty0), 0}};
    for (const Kind& kind : kinds) {
        for (const Tag& tag : tags) {
            // An exact-sense tag in the variant's place hides the variant; only plain kinds take it.
            if (tag.text == Txt(txt::EnemyTagDifficulty0) && kind.tokens.size() > 2 &&
                !std::isdigit(static_cast<unsigned char>(kind.tokens.back()[0])))
                continue;
            for (std::int32_t difficulty = 0; difficulty < 4; ++difficulty) {
                SetGame(3, difficulty);
                SetCounter(Txt(txt::PathRaiderEnable), 1);
                SetCounter(Txt(txt::StageSetCarrierPresent), 0);
                std::vector<std::string> tokens = kind.tokens;
                if (!tag.text.empty())
                    tokens.push_back(tag.text);
                std::unique_ptr<Character> made(kind.create(Params(model, tokens)));
                EXPECT_EQ(made != nullptr, difficulty >= tag.from)
                    << tokens[0] << " " << tokens.back() << " on " << difficulty;
            }
        }
    }
}

TEST_F(KindTagTest, ATrailingDifficultyTagIsNoArgument) {
    SetGame(3, 3);
    SetCounter(Txt(txt::PathRaiderEnable), 1);
    // The raider's x stays the number before its tag.
    auto raider = Take<EnemyPathRaider>(
        EnemyAttacker::Create(Params(model, {Txt(txt::KindAttacker), "raider", "250", Txt(txt::PathRaiderTag),
                                             Txt(txt::EnemyTagDifficulty2)})));
    ASSERT_NE(raider, nullptr);
    Step(*raider);
    EXPECT_NEAR(raider->GetPlanarPosition().x, 250.0f, 0.5f);
    // A tag is not the crossing launcher's height: without one it is still refused.
    EXPECT_EQ(CreateEnemyHeavyLauncher(
                  Params(model, {Txt(txt::KindHeavyLauncher), "crossing", Txt(txt::EnemyTagDifficulty2)})),
              nullptr);
}

} // namespace
