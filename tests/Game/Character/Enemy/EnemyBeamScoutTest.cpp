// The beam scout: the commands its creator takes, when its beam is made and how long it fires,
// its backward shots per difficulty (none without an interval on difficulty 0), and its wreck.
#include "Game/Character/Enemy/EnemyBeamScout.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/Player.h"

#include <string>
#include <vector>

namespace {

// The scout has a body, an emitter and a gun part, and the player stands to the left of where it
// comes in.
class BeamScoutTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::BeamScoutBodyPart, {0, 0, 0}},
                            {txt::BeamScoutEmitterPart, {0, 0, -2}},
                            {txt::BeamScoutGunPart, {0, -0.4f, 1.7f}}});
        rig->player->SetXY(100.0f, 300.0f);
    }
    // Sets the difficulty before calling the creator, which decides by it. The result is null when
    // the creator declines, so callers that pass a tag must check it. The "200" is the scout's y.
    std::unique_ptr<EnemyBeamScout> Make(std::int32_t difficulty, std::vector<std::string> more = {}) {
        SetGame(1, difficulty);
        std::vector<std::string> tokens = {Txt(txt::KindBeamScout), "scout", "200"};
        tokens.insert(tokens.end(), more.begin(), more.end());
        return Take<EnemyBeamScout>(EnemyBeamScout::Create(Params(model, tokens)));
    }
    // Steps the beam and the shots after the scout, so both get their first step in the frame they
    // are made.
    void Frame(Enemy& enemy) {
        Step(enemy);
        StepFired();
    }
    std::int32_t model = -1;
};

// Each row pairs a difficulty with an optional tag. The tag for difficulty 2 keeps the scout out
// on 0 and 1 and lets it in on 2 and 3, while the other tags tried here change nothing.
TEST_F(BeamScoutTest, OnlyTheHardTagHoldsItBack) {
    struct Case {
        std::int32_t difficulty;
        std::vector<std::string> more;
        bool made;
    };
    const Case cases[] = {
        {0, {}, true},
        {0, {Txt(txt::EnemyTagDifficulty1)}, true},
        {0, {Txt(txt::EnemyTagDifficultyTop)}, true},
        {1, {Txt(txt::EnemyTagDifficultyTop)}, true},
        {0, {Txt(txt::EnemyTagDifficulty2)}, false},
        {1, {Txt(txt::EnemyTagDifficulty2)}, false},
        {2, {Txt(txt::EnemyTagDifficulty2)}, true},
        {3, {Txt(txt::EnemyTagDifficulty2)}, true},
    };
    for (const Case& c : cases) {
        auto scout = Make(c.difficulty, c.more);
        EXPECT_EQ(scout != nullptr, c.made) << c.difficulty << " " << (c.more.empty() ? "" : c.more[0]);
        if (scout != nullptr) {
            EXPECT_FLOAT_EQ(scout->GetX(), 700.0f);
            EXPECT_FLOAT_EQ(scout->GetY(), 200.0f);
            EXPECT_EQ(scout->GetHitArea().Shapes().size(), 1u);
        }
    }
}

TEST_F(BeamScoutTest, ItMakesItsBeamWhileCrawlingInAndFiresItForFiftyFrames) {
    struct Case {
        // The frame, counted from 1, in which the beam first exists. GetBeam must be null in all
        // frames before it.
        std::int32_t difficulty;
        std::int32_t made;
        float width;
    };
    const Case cases[] = {{1, 85, 12.0f}, {2, 75, 15.0f}, {3, 60, 18.0f}};
    for (const Case& c : cases) {
        ClearFired();
        auto scout = Make(c.difficulty);
        int firingFrames = 0;
        int firedAt = 0;
        for (int f = 1; f <= 250 && !scout->IsDead(); ++f) {
            Frame(*scout);
            if (f < c.made) {
                EXPECT_EQ(scout->GetBeam(), nullptr) << c.difficulty << " " << f;
            }
            if (f == c.made) {
                ASSERT_NE(scout->GetBeam(), nullptr) << c.difficulty;
                EXPECT_FLOAT_EQ(scout->GetBeam()->GetWidth(), c.width);
            }
            // Crawling moves it 1.5 pixels left per frame from x = 700, and state 1 begins on the
            // last crawling frame.
            if (f == EnemyBeamScout::kCrawlFrames) {
                EXPECT_EQ(scout->GetState(), 1);
                EXPECT_FLOAT_EQ(scout->GetX(), 700.0f - 1.5f * EnemyBeamScout::kCrawlFrames);
            }
            if (scout->GetBeam() != nullptr && scout->GetBeam()->GetState() == SparkBeam::kFiring) {
                if (firedAt == 0)
                    firedAt = f;
                ++firingFrames;
            }
        }
        // The beam needs some frames between being made and firing, so the two must not fall
        // together.
        EXPECT_GT(firedAt, c.made) << c.difficulty;
        // Fire, then 50 frames of firing; the frame after the 51st stops it.
        EXPECT_EQ(firingFrames, EnemyBeamScout::kFiringFrames + 1) << c.difficulty;
    }
    // Drops what the earlier scouts fired, so that the empty bullet list at the end speaks for
    // this scout alone.
    ClearFired();
    auto easy = Make(0);
    for (int f = 1; f <= 200; ++f) {
        Frame(*easy);
        EXPECT_EQ(easy->GetBeam(), nullptr);
    }
    EXPECT_TRUE(Bullets().empty());
}

TEST_F(BeamScoutTest, ItThrowsShotsBackwardsEveryIntervalForFortyNineFramesAsItSpeedsUp) {
    struct Case {
        std::int32_t difficulty;
        // State frames on which a shot is due: 1 and then every 7th, 5th or 4th, up to 49. On
        // difficulty 1 the last is 43, because the next would be 50.
        std::vector<std::int32_t> frames;
        float acceleration;
    };
    const Case cases[] = {
        {0, {}, 0.0f},
        {1, {1, 8, 15, 22, 29, 36, 43}, -0.08f},
        {2, {1, 6, 11, 16, 21, 26, 31, 36, 41, 46}, -0.1f},
        {3, {1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 45, 49}, -0.12f},
    };
    for (const Case& c : cases) {
        auto scout = Make(c.difficulty);
        // Shots are counted from the start of state 1, so the crawl is stepped through first.
        while (scout->GetState() != 1)
            Frame(*scout);
        std::vector<std::int32_t> at;
        for (int e = 1; e <= 120; ++e) {
            // Emptied before each frame so that Bullets holds only the shots of this frame and
            // none is noted twice.
            ClearFired();
            Frame(*scout);
            for (EnemyBullet* bullet : Bullets()) {
                at.push_back(scout->GetStateFrames());
                EXPECT_EQ(bullet->GetType(), 38);
                EXPECT_EQ(bullet->GetMode(), 1);
                EXPECT_FLOAT_EQ(bullet->GetAcceleration(), c.acceleration);
                EXPECT_LT(bullet->GetLimit(), 0.0f);
            }
        }
        EXPECT_EQ(at, c.frames) << c.difficulty;
        // After 120 frames it has settled close to a speed of 5; the tolerance lets it be about
        // 0.05 off.
        EXPECT_NEAR(scout->GetSpeed(), 5.0f, 0.051f);
    }
}

TEST_F(BeamScoutTest, ShotDownItBreaksUpForFortyFramesWhileItDriftsOnAndItsBeamGoes) {
    // Needs a difficulty with a beam: on 0 none is ever made and the wait below would not end.
    auto scout = Make(3);
    while (scout->GetBeam() == nullptr)
        Frame(*scout);
    // Kept before the kill, since GetBeam returns null afterwards while the beam's own flags are
    // still to be checked.
    SparkBeam* beam = scout->GetBeam();
    scout->Die();
    EXPECT_EQ(scout->GetBeam(), nullptr);
    EXPECT_TRUE(beam->IsDead());
    EXPECT_TRUE(beam->IsCancelled());
    EXPECT_FALSE(scout->IsDead());
    EXPECT_TRUE(scout->GetHitArea().Shapes().empty());
    const float x = scout->GetX();
    EXPECT_EQ(StepFor(*scout, 100), EnemyBeamScout::kBreakFrames);
    // The wreck has to keep moving left, by more than 40 pixels over its whole break-up.
    EXPECT_LT(scout->GetX(), x - 40.0f);
}

} // namespace
