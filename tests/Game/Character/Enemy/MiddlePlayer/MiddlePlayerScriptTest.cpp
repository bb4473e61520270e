// The rival ship met as a stage meets it: the setup lines a stage script needs for it and a spawn
// in its events, from the shipped model and pictures, played headless to its last fall, after which
// the script goes on from 9451; and its time-out, after which the script goes on as well.
#include "Game/Character/Enemy/MiddlePlayer/MiddlePlayerRig.h"

#include "Visual/VisualManager.h"
#include "Support/ShippedData.h"

#include <string>

namespace {

// What a stage places for the duel: its model, the models of the drones and dashers it launches,
// and the gradient its end command switches off.
const char* const kSetup =
    "Model middleplayer data\\model\\middleplayer.lws -\n"
    "Model spritedrone - -\n"
    "Model dasher - -\n"
    "VisualCreate screengradient rivalgradient\n"
    "VisualSetOrder rivalgradient 105\n";
// Nothing is scheduled between the spawn and the clock's landing point: the longest fight (entry,
// five phases, four revivals and the retreat) ends well before the clock would get there itself.
const char* const kEvents =
    "At 10\n"
    "Spawn middleplayer rival\n"
    "At 9451\n"
    "SetCounter rivalgone 1\n";

class MiddlePlayerScriptTest : public EnemyKindTest {
protected:
    using Rival = EnemyMiddlePlayer;

    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
        EnemyKindTest::SetUp();
        rig->player->invulnerableFrames = 1 << 30;
        rig->PlacePlayer(60.0f, 420.0f);
    }
    void TearDown() override {
        gVisualManager.Remove("rivalgradient");
        EnemyKindTest::TearDown();
    }
    void Load(std::int32_t difficulty) {
        SetGame(7, difficulty);
        GameSession& s = rig->session;
        s.script.Reset();
        s.script.LoadText(std::string(kSetup) + kEvents, "rival.txt", 0);
        s.scriptTime = 0;
        s.RunScriptEvents(0, -1, false);
    }
    // One frame as the session plays one.
    void Frame() {
        GameSession& s = rig->session;
        std::vector<Enemy*> removed;
        s.UpdateEnemies(removed, false);
        ++s.scriptTime;
        s.RunScriptEvents(s.scriptTime, -1, false);
        s.DeleteRemoved(removed);
        s.UpdateEnemyObjects();
    }
    Rival* Find() {
        for (Enemy* e : rig->session.enemies)
            if (auto* rival = dynamic_cast<Rival*>(e))
                return rival;
        return nullptr;
    }
};

TEST_F(MiddlePlayerScriptTest, ItIsPlacedByTheScriptFightsEveryPhaseAndItsLastFallMovesTheScriptOn) {
    Load(2);
    ASSERT_NE(gVisualManager.Find("rivalgradient"), nullptr);
    bool met = false;
    std::int32_t kills = 0;
    // A player who brings each phase down after 200 frames of it.
    int hittable = 0;
    for (int frames = 0; frames < 8000 && rig->session.counters.Get("rivalgone") == 0; ++frames) {
        Frame();
        Rival* rival = Find();
        met = met || rival != nullptr;
        if (rival == nullptr || rival->GetHitArea().Shapes().empty())
            continue;
        if (++hittable == 200) {
            hittable = 0;
            rival->Die();
            ++kills;
        }
    }
    EXPECT_TRUE(met);
    EXPECT_EQ(kills, 5);
    EXPECT_EQ(rig->session.counters.Get("rivalgone"), 1);
    EXPECT_EQ(rig->session.counters.Get("rival"), 5);
    EXPECT_FALSE(gVisualManager.Find("rivalgradient")->active);
    // Its burst and dissolve take 80 frames; the clock had jumped at the kill.
    for (int i = 0; i < 81; ++i)
        Frame();
    EXPECT_EQ(Find(), nullptr);
    EXPECT_TRUE(rig->session.enemies.empty());
}

TEST_F(MiddlePlayerScriptTest, LeftAloneItRetreatsWhenItsTimeIsUpAndTheScriptGoesOn) {
    Load(0);
    int frames = 0;
    for (; frames < 9400 && rig->session.counters.Get("rivalgone") == 0; ++frames)
        Frame();
    // Spawned at 10, in at 180, a phase of 599 frames, then 300 of retreat.
    EXPECT_EQ(frames, 10 + 180 + 599 + 300);
    EXPECT_EQ(Find(), nullptr);
}

} // namespace
