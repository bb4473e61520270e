// The stage-set heavy unit: the creator's stage-index-3 rule and its refusal of short commands, the
// weapons by difficulty, the fan speeds and the withdrawal.
#include "Game/Character/Enemy/EnemyStageSet.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/BendingLaser.h"
#include "Game/Character/TimedBeam.h"

#include <cmath>

namespace {

// Steps heavy units of the stage-set kind frame by frame and checks what they hold and fire at
// chosen moments. SetUp builds a model of named parts and starts from stage 3, difficulty 3; Make
// turns arguments into a spawn command, and Unit takes ownership of the result. Stage, difficulty
// and the carrier counter are rig state that the creator or the unit depends on, so a test sets
// them before it makes a unit. ToAttackFrame then brings the unit to a given frame of state 2,
// where the weapons are checked.
class StageSetHeavyTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        // Fins 2 and 3 share x and y and differ in the sign of z, so they mirror each other. The
        // fan test measures its headings along these two.
        model = BuildModel({{txt::StageSetGun, {0, 3.3f, 0}},
                            {txt::StageSetCore, {0, 0, 0}},
                            {txt::StageSetGlow, {0, 3.6f, 0}},
                            {txt::StageSetFinRoot1, {0.7f, -0.3f, 0}},
                            {txt::StageSetFinTip1, {2.6f, -2.0f, 0}},
                            {txt::StageSetFinRoot2, {-0.35f, -0.3f, -0.6f}},
                            {txt::StageSetFinTip2, {-1.3f, -2.0f, -2.25f}},
                            {txt::StageSetFinRoot3, {-0.35f, -0.3f, 0.6f}},
                            {txt::StageSetFinTip3, {-1.3f, -2.0f, 2.25f}}});
        SetGame(3, 3);
    }
    // The arguments start at token 2, behind the kind and a name. The caller has to own the bare
    // pointer that comes back, as Unit does through Take and the creator test through a
    // unique_ptr.
    Character* Make(std::vector<std::string> arguments) {
        std::vector<std::string> tokens = {Txt(txt::KindStageSet), "heavy"};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return EnemyStageSet::Create(Params(model, tokens));
    }
    std::unique_ptr<EnemyStageSetHeavy> Unit() {
        return Take<EnemyStageSetHeavy>(Make({"200", "450", "240", Txt(txt::VariantTagA)}));
    }
    // Steps to attack frame `f` (the entry takes 181 frames).
    void ToAttackFrame(Enemy& unit, int f) {
        // The match is exact, so ask for frames in rising order: a frame already passed is not met
        // again and the loop runs on to the cap of 2000. Reaching the cap reports nothing here;
        // the caller's own checks have to catch it.
        while (!(unit.GetState() == 2 && unit.GetStateFrames() == f) && unit.GetFrame() < 2000)
            Step(unit);
    }
    std::int32_t model = -1;
};

TEST_F(StageSetHeavyTest, TheCreatorNeedsTheTagNoCarrierAndAllThreeNumbers) {
    const std::string tag = Txt(txt::VariantTagA);
    struct Case {
        std::vector<std::string> arguments;
        std::int32_t carrier;
        bool made;
    };
    const Case cases[] = {
        {{"200", "450", "240", tag}, 0, true},
        {{"200", "450", "240", tag}, 1, false},
        {{"200", "450", "240", "x"}, 0, false},
        // Tokens 2 to 4 are there, though the tag stands where the goal's y would.
        {{"200", "450", tag}, 0, true},
        // Shorter commands are refused, never thrown out of the frame.
        {{"200", tag}, 0, false},
        {{tag}, 0, false},
    };
    for (const Case& c : cases) {
        // Set anew for each row, because the 1 of the second row would otherwise still refuse the
        // later ones and hide what their arguments do.
        SetCounter(Txt(txt::StageSetCarrierPresent), c.carrier);
        std::unique_ptr<Character> made(Make(c.arguments));
        // A cast from null gives null, so a refusal and a character of another class both count as
        // not made.
        EXPECT_EQ(dynamic_cast<EnemyStageSetHeavy*>(made.get()) != nullptr, c.made) << c.arguments.size();
    }
}

TEST_F(StageSetHeavyTest, ItGlidesToItsGoalAndAttacksWithTheWeaponsOfItsDifficulty) {
    struct Case {
        std::int32_t difficulty;
        bool lasers, beam;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{3, true, true}}) {
        SetGame(3, c.difficulty);
        ClearFired();
        auto unit = Unit();
        ASSERT_NE(unit, nullptr);
        EXPECT_NEAR(unit->GetPlanarPosition().x, 750.0f, 1e-3f);
        EXPECT_EQ(unit->GetHitArea().Shapes().size(), 4u);
        ToAttackFrame(*unit, 1);
        // 181 entry frames plus attack frame 1 make 182.
        EXPECT_EQ(unit->GetFrame(), 182);
        EXPECT_NEAR(unit->GetPlanarPosition().x, 450.0f, 0.5f);
        EXPECT_EQ(unit->GetLaser(0) != nullptr, c.lasers);
        EXPECT_EQ(unit->GetLaser(1) != nullptr, c.lasers);
        EXPECT_EQ(unit->GetBeam() != nullptr, c.beam);
        if (c.beam) {
            // Frames 44 and 45 pin the beam's change from charging to firing to a single step.
            ToAttackFrame(*unit, 44);
            EXPECT_EQ(unit->GetBeam()->GetState(), TimedBeam::kCharging);
            Step(*unit);
            EXPECT_EQ(unit->GetBeam()->GetState(), TimedBeam::kFiring);
        }
    }
}

TEST_F(StageSetHeavyTest, FinFansByDifficultyAndNoneOnDifficultyOne) {
    struct Case {
        std::int32_t difficulty;
        std::vector<float> speeds;
    };
    // The speeds within a fan fall by a fixed share of the first: 4.3 x 0.9 = 3.87, and 3.8 x 0.88
    // = 3.344, then 3.8 x 0.76 = 2.888.
    for (const Case& c : {Case{0, {4.0f}}, Case{1, {}}, Case{2, {4.3f, 3.87f}}, Case{3, {3.8f, 3.344f, 2.888f}}}) {
        SetGame(3, c.difficulty);
        auto unit = Unit();
        ToAttackFrame(*unit, 1);
        std::vector<EnemyBullet*> fan;
        while (unit->GetStateFrames() < 239) {
            // Emptied before the step, so Bullets() holds what this one step fired. The loop
            // breaks on the first fan, before another clearing could take away the bullets that
            // `fan` points to.
            ClearFired();
            Step(*unit);
            for (EnemyBullet* b : Bullets())
                if (b->GetType() == 13)
                    fan.push_back(b);
            if (!fan.empty())
                break;
        }
        ASSERT_EQ(fan.size(), 2 * c.speeds.size()) << c.difficulty;
        const float root2 = unit->DirectionBetweenParts(Txt(txt::StageSetFinRoot2), Txt(txt::StageSetFinTip2));
        const float root3 = unit->DirectionBetweenParts(Txt(txt::StageSetFinRoot3), Txt(txt::StageSetFinTip3));
        // Bullets come in pairs, one along fin 2 and one along fin 3. Pair i turns by i x 0.03 in
        // opposite senses, so the third pair on difficulty 3 is 0.06 off its fins.
        const float step = c.difficulty >= 2 ? 0.03f : 0.0f;
        for (std::size_t i = 0; i < c.speeds.size(); ++i) {
            EXPECT_NEAR(fan[2 * i]->GetSpeed(), c.speeds[i], 1e-4f);
            EXPECT_NEAR(fan[2 * i]->GetHeading(), root2 + static_cast<float>(i) * step, 1e-4f);
            EXPECT_NEAR(fan[2 * i + 1]->GetHeading(), root3 - static_cast<float>(i) * step, 1e-4f);
        }
    }
}

TEST_F(StageSetHeavyTest, ItWithdrawsIntoTheDepthAndLeavesWithoutAKill) {
    SetGame(3, 2);
    auto unit = Unit();
    int frames = 0;
    while (!unit->IsDead() && frames < 2000) {
        Step(*unit);
        StepFired();
        ++frames;
    }
    EXPECT_LT(frames, 2000);
    // The entry and 381 frames more make 562, a lower bound that catches a unit leaving too early.
    EXPECT_GT(frames, 181 + 381);
    EXPECT_FALSE(unit->IsKilled());
    EXPECT_TRUE(unit->GetHitArea().Shapes().empty());
    EXPECT_EQ(unit->GetLaser(0), nullptr);
    EXPECT_EQ(unit->GetLaser(1), nullptr);
}

TEST_F(StageSetHeavyTest, KilledItsWeaponsVanishAndItBurstsForThirtyFrames) {
    SetGame(3, 3);
    auto unit = Unit();
    ToAttackFrame(*unit, 100);
    unit->Die();
    EXPECT_EQ(unit->GetLaser(0), nullptr);
    EXPECT_EQ(unit->GetBeam(), nullptr);
    EXPECT_TRUE(unit->GetHitArea().Shapes().empty());
    // The limit of 100 is well above the 30 expected, so a burst that lasts too long shows up as a
    // larger count.
    EXPECT_EQ(StepFor(*unit, 100), 30);
}

} // namespace
