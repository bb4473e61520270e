// The seeker pod: the commands its creator accepts, its random entry per difficulty, the seekers
// it lets out when shot down (how many, in which order the generator is drawn, the first at the
// player, none for the default instance name or on difficulty 0) and its break-up.
#include "Game/Character/Enemy/EnemySeekerPod.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Game/Character/HitShape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The pod is made from two tokens, the kind and a last one that decides both whether it is made
// and whether it releases seekers. Its place, size and speed are random, so tests check ranges or
// replay the generator. Die starts a break-up and spawns the seekers, which the rig records as
// token lists instead of the test having to find live enemies. The difficulty must be set before
// Make.
class SeekerPodTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::SeekerPodCore, {0, 0, 0}}});
    }
    // The result is null when the creator declines the command, and the caller owns it otherwise.
    std::unique_ptr<EnemySeekerPod> Make(const std::string& last) {
        return Take<EnemySeekerPod>(EnemySeekerPod::Create(Params(model, {Txt(txt::KindSeekerPod), last})));
    }
    std::int32_t model = -1;
};

TEST_F(SeekerPodTest, TheCreatorTakesTheTagOrANameWhoseCounterIsOne) {
    const std::string fallback = Txt(txt::EnemyKillCounterDefault);
    struct Case {
        std::string last;
        std::int32_t counter;
        bool made, releases;
    };
    // The tag is accepted without a counter. Another name needs its counter at exactly 1: both 0
    // and 2 are declined. The default name follows the same rule but yields a pod that releases
    // nothing.
    const Case cases[] = {
        {Txt(txt::SeekerPodTag), 0, true, true},
        {"podwave", 1, true, true},
        {fallback, 1, true, false},
        {"podwave", 0, false, false},
        {"podwave", 2, false, false},
        {fallback, 0, false, false},
    };
    SetGame(7, 2);
    for (const Case& c : cases) {
        // Three rows share the name "podwave", so counters must not carry over from one row to the
        // next.
        rig->session.counters.Clear();
        SetCounter(c.last, c.counter);
        auto pod = Make(c.last);
        ASSERT_EQ(pod != nullptr, c.made) << c.last << " " << c.counter;
        if (pod != nullptr) {
            EXPECT_EQ(pod->Releases(), c.releases) << c.last;
        }
    }
}

TEST_F(SeekerPodTest, ItEntersAtTheRightOnARandomRowAndStandsStillOnDifficulty0) {
    for (const std::int32_t difficulty : {0, 1, 3}) {
        SetGame(7, difficulty);
        for (int i = 0; i < 10; ++i) {
            auto pod = Make(Txt(txt::SeekerPodTag));
            ASSERT_NE(pod, nullptr);
            EXPECT_FLOAT_EQ(pod->GetX(), 700.0f);
            EXPECT_GE(pod->GetY(), 20.0f);
            EXPECT_LE(pod->GetY(), 460.0f);
            const float s = pod->GetScale().x;
            const auto& shapes = pod->GetHitArea().Shapes();
            ASSERT_EQ(shapes.size(), 2u);
            EXPECT_EQ(shapes[0].id, 0);
            EXPECT_EQ(shapes[1].id, kShapeHarmless);
            // Sizes are cut to whole pixels: a scale of 0.65 gives 32 from 32.5 and 48 from 48.75.
            // The wider shape has the harmless flag, so touching that margin does not hurt the
            // player.
            EXPECT_EQ(shapes[0].anchors[1], static_cast<std::int32_t>(s * 50.0f));
            EXPECT_EQ(shapes[1].anchors[1], static_cast<std::int32_t>(s * 75.0f));
            if (difficulty == 0) {
                EXPECT_FLOAT_EQ(s, 0.0f);
                EXPECT_FLOAT_EQ(pod->GetSpeed(), 0.0f);
            } else {
                EXPECT_GE(s, 0.6f);
                EXPECT_LE(s, 0.75f);
                EXPECT_GE(pod->GetSpeed(), 5.0f);
                EXPECT_LE(pod->GetSpeed(), 7.0f);
            }
            Step(*pod);
            // One step moves it left by exactly its speed; on difficulty 0 that is no move.
            EXPECT_FLOAT_EQ(pod->GetX(), 700.0f - pod->GetSpeed());
        }
    }
}

// Each further seeker takes a fresh draw that must reach past its index, then its offset; the
// first seeker flies at the player.
TEST_F(SeekerPodTest, ShotDownItReleasesSeekersDrawnOneByOneTheFirstAtThePlayer) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t lo, hi;
        std::size_t least, most;
    };
    // A draw divided by 100 must exceed the seeker's index. For 300 to 699 the quotient is 3 to 6,
    // so indexes 0 to 2 pass on any draw and index 6 fails on any: three to six seekers.
    const Case cases[] = {{0, 0, 0, 0, 0}, {1, 100, 299, 1, 2}, {2, 200, 499, 2, 4}, {3, 300, 699, 3, 6}};
    RecordSpawns(txt::KindSeeker);
    for (const Case& c : cases) {
        SetGame(7, c.difficulty);
        std::size_t fewest = 99, most = 0;
        // Six seekers on difficulty 3 need three lucky draws in a row, about 3/4 * 2/4 * 1/4 =
        // 3/32 per pod, so many trials are needed to meet both ends of the range.
        for (int trial = 0; trial < 40; ++trial) {
            RecordedSpawns().clear();
            auto pod = Make(Txt(txt::SeekerPodTag));
            Step(*pod);
            // The copy must be taken after Make and Step and directly before Die, so that it
            // replays the very draws Die makes. A draw in between would shift the whole sequence.
            RandomGenerator script = gGameRandom;
            pod->Die();
            const auto spawns = SpawnsOf(txt::KindSeeker);
            std::vector<std::int32_t> offsets;
            for (std::int32_t i = 0;; ++i) {
                // The limit is drawn anew on each round, the last one included. On difficulty 2,
                // draws of 250, 310 and 280 give limits 2, 3 and 2, so indexes 0 and 1 pass and
                // index 2 stops: two seekers.
                if (i >= script.NextInt(c.lo, c.hi) / 100)
                    break;
                // The first seeker uses no draw for its offset; drawing one here would put the
                // replay out of step.
                offsets.push_back(i == 0 ? 0 : script.NextInt(3000, 17000));
            }
            ASSERT_EQ(spawns.size(), offsets.size()) << c.difficulty;
            for (std::size_t i = 0; i < spawns.size(); ++i) {
                ASSERT_EQ(spawns[i].size(), 5u);
                EXPECT_EQ(spawns[i][1], Txt(txt::EnemyKillCounterDefault));
                EXPECT_NEAR(std::atof(spawns[i][2].c_str()), pod->GetX(), 1e-3);
                EXPECT_NEAR(std::atof(spawns[i][3].c_str()), pod->GetY(), 1e-3);
                EXPECT_EQ(std::atoi(spawns[i][4].c_str()), offsets[i]);
            }
            fewest = std::min(fewest, spawns.size());
            most = std::max(most, spawns.size());
        }
        EXPECT_EQ(fewest, c.least) << c.difficulty;
        EXPECT_EQ(most, c.most) << c.difficulty;
    }
}

TEST_F(SeekerPodTest, APodUnderTheDefaultNameReleasesNothing) {
    SetGame(7, 3);
    RecordSpawns(txt::KindSeeker);
    // Without a counter of 1 the default name would be declined, and there would be no pod to
    // test. Difficulty 3 otherwise releases at least three.
    SetCounter(Txt(txt::EnemyKillCounterDefault), 1);
    auto pod = Make(Txt(txt::EnemyKillCounterDefault));
    ASSERT_NE(pod, nullptr);
    pod->Die();
    EXPECT_TRUE(SpawnsOf(txt::KindSeeker).empty());
}

TEST_F(SeekerPodTest, ItBreaksUpForFortyFramesWhileDriftingLeftUnlessItLeavesFirst) {
    SetGame(7, 1);
    auto pod = Make(Txt(txt::SeekerPodTag));
    pod->Die();
    EXPECT_FALSE(pod->IsDead());
    EXPECT_TRUE(pod->GetHitArea().Shapes().empty());
    const float x = pod->GetX();
    EXPECT_EQ(StepFor(*pod, 100), EnemySeekerPod::kBreakFrames);
    EXPECT_NEAR(pod->GetX(), x - 40.0f * pod->GetSpeed(), 1e-3f);
    // sin(0.4 pi) is about 0.951, so it ends at an opacity near 0.049.
    EXPECT_NEAR(pod->GetOpacity(), 1.0f - std::sin(0.4f * 3.14159265f), 1e-5f);

    // Killed near the left edge it is gone before its break-up ends.
    auto late = Make(Txt(txt::SeekerPodTag));
    // This loop ends because difficulty 1 gives a speed of at least 5: from 700 it takes at most
    // 140 steps. A pod of difficulty 0 would stand still and keep it running.
    while (late->GetX() > 0.0f)
        Step(*late);
    late->Die();
    EXPECT_LT(StepFor(*late, 100), EnemySeekerPod::kBreakFrames);
}

} // namespace
