// The collision passes and score items: shots against enemies by shot kind, items against the
// player, the worth rules of a drop, the denominations of a spawn, and the cash-in.
#include "Game/GameSessionTestSupport.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/ChargeShot.h"
#include "Game/Character/ChargeWeapon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Values come out in list order, so a comparison with an expected vector checks the order in which
// items were added as well as their worth.
std::vector<std::int32_t> ItemValues(const GameSession& s) {
    std::vector<std::int32_t> out;
    for (const Item* item : s.scoreItems)
        out.push_back(item->GetValue());
    return out;
}

// Expands value and count pairs in the order given: {{10, 1}, {200, 2}} becomes 10, 200, 200. A
// count must not be negative, because the cast to size_t would turn it into a huge number.
std::vector<std::int32_t> Repeat(std::initializer_list<std::pair<std::int32_t, int>> runs) {
    std::vector<std::int32_t> out;
    for (const auto& [value, n] : runs)
        out.insert(out.end(), static_cast<std::size_t>(n), value);
    return out;
}

TEST(CollideShots, ResolvesEachShotKindAgainstTheEnemies) {
    struct Case {
        const char* name;
        std::int32_t kind;
        std::int32_t power;
        std::int32_t shapeId;
        std::int32_t hitPoints;
        bool shotStays;
        std::int32_t hitPointsAfter;
    };
    // A charged shot of power 10 pierces an enemy with 5 hit points, exactly half its power, and
    // stops at 6, although the damage kills both. Hit points end at 0 and not below. A charged
    // shot stopped by shape 17 or 24 goes without doing damage, while shape 20 lets the shot
    // through unharmed and loses nothing itself.
    const Case cases[] = {
        {"plain shot is used up", 0, 2, 0, 10, false, 8},
        {"charged shot pierces at half its power", 1, 10, 0, 5, true, 0},
        {"charged shot stops above half its power", 1, 10, 0, 6, false, 0},
        {"charged shot stopped by armour", 1, 10, 17, 6, false, 6},
        {"charged shot stopped by the charged-stop flag", 1, 10, 24, 4, false, 4},
        {"shots pass through the pass flag", 0, 2, 20, 10, true, 10},
        {"other kinds are not used up", 2, 3, 0, 10, true, 7},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        rig.Begin();
        GameSession& s = rig.session;
        // The test reads this enemy again after the pass, so an enemy brought to 0 hit points has
        // to stay allocated until CollideShots returns. The shot is judged by the size of its list
        // instead, since a used-up shot has left it.
        auto* enemy = new ProbeEnemy("enemy", 300.0f, 100.0f, c.hitPoints, c.shapeId);
        s.enemies.push_back(enemy);
        auto* shot = new ProbeObject("shot", c.kind, c.power);
        shot->SetXY(300.0f, 100.0f);
        s.playerShots.push_back(shot);
        s.CollideShots();
        EXPECT_EQ(s.playerShots.size(), c.shotStays ? 1u : 0u) << c.name;
        EXPECT_EQ(enemy->GetHitPoints(), c.hitPointsAfter) << c.name;
    }
}

// The shot stands 2 units from one enemy and 3 from the other. It leaves the list after the
// enemies have been gone through, not at its first contact; otherwise `b` would keep its 10 hit
// points.
TEST(CollideShots, APlainShotTouchingTwoEnemiesDamagesBothAndGoes) {
    SessionRig rig;
    rig.Begin();
    GameSession& s = rig.session;
    auto* a = new ProbeEnemy("a", 300.0f, 100.0f, 10);
    auto* b = new ProbeEnemy("b", 305.0f, 100.0f, 10);
    s.enemies.push_back(a);
    s.enemies.push_back(b);
    auto* shot = new ProbeObject("shot", 0, 3);
    shot->SetXY(302.0f, 100.0f);
    s.playerShots.push_back(shot);
    s.CollideShots();
    EXPECT_EQ(a->GetHitPoints(), 7);
    EXPECT_EQ(b->GetHitPoints(), 7);
    EXPECT_TRUE(s.playerShots.empty());
    // 100 per damaging hit, in hundredths, category 1.
    EXPECT_EQ(s.player->Score().categories[1], 200);
}

// The pass tests only enemies near each shot; what a hit's reactions change is seen by the rest of
// the pass as a test of every enemy would see it.
TEST(CollideShots, SeesWhatAHitMovedOrAddedLaterInThePass) {
    SessionRig rig;
    rig.Begin();
    GameSession& s = rig.session;
    // With 1 hit point against a power of 3 this enemy dies at the first hit, which is what sets
    // off `onKilled` in the middle of the pass.
    auto* first = new ProbeEnemy("first", 300.0f, 100.0f, 1);
    auto* far = new ProbeEnemy("far", 100.0f, 400.0f, 10);
    auto* moved = new ProbeEnemy("moved", 600.0f, 400.0f, 10);
    ProbeEnemy* added = nullptr;
    // Runs inside CollideShots and appends to the enemy list being walked, so the pass must not
    // hold on to iterators or positions taken before the hit. The captures are references to
    // locals, which is sound here because the pass ends before they do.
    first->onKilled = [&](ProbeEnemy&) {
        moved->SetXY(300.0f, 100.0f);
        added = new ProbeEnemy("added", 300.0f, 100.0f, 10);
        s.enemies.push_back(added);
    };
    s.enemies = {first, far, moved};
    // Not used up by a hit, so it goes on through the list; the second waits where `moved` was.
    auto* piercing = new ProbeObject("piercing", 2, 3);
    piercing->SetXY(300.0f, 100.0f);
    auto* behind = new ProbeObject("behind", 2, 3);
    behind->SetXY(600.0f, 400.0f);
    s.playerShots = {piercing, behind};
    s.CollideShots();
    EXPECT_EQ(first->GetHitPoints(), 0);
    EXPECT_EQ(far->GetHitPoints(), 10);
    // One hit of 3 leaves 7. A pass that still believed in the old place would let `behind` hit
    // this enemy too, or let `piercing` miss it.
    EXPECT_EQ(moved->GetHitPoints(), 7);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetHitPoints(), 7);
}

TEST(CollideShots, RemovesShotsOffScreenOrDead) {
    SessionRig rig;
    rig.Begin();
    GameSession& s = rig.session;
    // At x 800 this shot counts as off screen. The dead one shares its position with the flying
    // one, so where it is cannot explain its removal, and with no enemies in the session no hit
    // can either.
    auto* away = new ProbeObject("away", 0, 1);
    away->SetXY(800.0f, 100.0f);
    auto* dead = new ProbeObject("dead", 0, 1);
    dead->SetXY(300.0f, 100.0f);
    dead->SetDead();
    auto* flying = new ProbeObject("flying", 0, 1);
    flying->SetXY(300.0f, 100.0f);
    s.playerShots = {away, dead, flying};
    s.CollideShots();
    ASSERT_EQ(s.playerShots.size(), 1u);
    EXPECT_EQ(s.playerShots.front(), flying);
}

TEST(CollectScoreItems, PaysTouchedItemsByKind) {
    struct Case {
        const char* name;
        GameMode mode;
        bool score;
        std::int32_t value;
        std::int32_t missing;  // hit points below the maximum
        bool touches;
        std::int64_t scored;   // hundredths, category 2
        std::int32_t healed;
        bool stays;
    };
    // Energy beyond the room is paid as score at a tenth: 1050 with 50 missing heals 50, the other
    // 1000 gives 100 points, stored as 10000 hundredths. In the game-over and leaving modes a
    // touched item still disappears but neither scores nor heals.
    const Case cases[] = {
        {"score item", GameMode::Play, true, 500, 0, true, 50000, 0, false},
        {"large score item", GameMode::Play, true, 5000, 0, true, 500000, 0, false},
        {"energy within the room", GameMode::Play, false, 300, 1000, true, 0, 300, false},
        {"energy over the room scores a tenth", GameMode::Play, false, 1050, 50, true, 10000, 50, false},
        {"untouched", GameMode::Play, true, 500, 0, false, 0, 0, true},
        {"game over", GameMode::GameOver, true, 500, 0, true, 0, 0, false},
        {"leaving", GameMode::LeaveToResults, false, 300, 1000, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        rig.Begin();
        GameSession& s = rig.session;
        s.mode = c.mode;
        // Starting below the maximum by `missing` gives the room for healing. The healed amount is
        // measured as a difference from here, so the table does not depend on the value of the
        // maximum.
        const std::int32_t start = Player::kMaxHitPoints - c.missing;
        s.player->SetHitPoints(start);
        s.scoreItems.push_back(new ProbeItem(c.value, c.score, c.touches));
        s.CollectScoreItems();
        EXPECT_EQ(s.player->Score().categories[2], c.scored) << c.name;
        EXPECT_EQ(s.player->GetHitPoints() - start, c.healed) << c.name;
        EXPECT_EQ(s.scoreItems.size(), c.stays ? 1u : 0u) << c.name;
    }
}

TEST(CollectScoreItems, ADeadPlayerTouchesNothingAndDeadItemsGo) {
    SessionRig rig;
    rig.Begin();
    GameSession& s = rig.session;
    // Below zero hit points the player counts as dead, so an item that reports a touch stays and
    // pays nothing. The second item reports no touch, which leaves its dead flag as the one reason
    // for it to go.
    s.player->SetHitPoints(-1);
    auto* touching = new ProbeItem(500, true, true);
    auto* dead = new ProbeItem(500, true, false);
    dead->SetDead();
    s.scoreItems = {touching, dead};
    s.CollectScoreItems();
    ASSERT_EQ(s.scoreItems.size(), 1u);
    EXPECT_EQ(s.scoreItems.front(), touching);
    EXPECT_EQ(s.player->Score().total, 0);
}

TEST(CollectScoreItems, ThreePressesWithinThirtyFramesRequestCollection) {
    SessionRig rig;
    rig.Begin();
    GameSession& s = rig.session;
    for (int press = 0; press < 2; ++press) {
        // The empty frame after each press lets the key go, so the next one counts as a new press
        // and not as one held down. The third press falls on the fifth frame, well inside the
        // thirty.
        rig.Frame(kWordCollect);
        rig.Frame();
    }
    EXPECT_EQ(s.collectRequest, 0);
    rig.Frame(kWordCollect);
    EXPECT_EQ(s.collectRequest, 1);
    // The request does not stay up: thirty frames without another press are enough for it to be
    // back at 0.
    rig.Frames(30);
    EXPECT_EQ(s.collectRequest, 0);
}

TEST(CollectScoreItems, HandsInTheHeldBonusWhenTheBallIsOnThePlayer) {
    // The reach is a strict limit: a ball 14 units away hands in, one at 15 does not. A bonus of
    // 400 is scored as 40000 hundredths, and the held item count goes to 0 only when the bonus is
    // handed in.
    for (const float offset : {0.0f, 14.0f, 15.0f}) {
        SessionRig rig;
        rig.Begin();
        GameSession& s = rig.session;
        ChargeShot* ball = s.player->Weapon()->GetShot();
        ASSERT_NE(ball, nullptr);
        ball->SetXY(s.player->GetX() + offset, s.player->GetY());
        s.counters.Set(Txt(txt::CounterHeldBonus), 400);
        s.counters.Set(Txt(txt::CounterHeldItems), 3);
        s.CollectScoreItems();
        const bool handedIn = offset < 15.0f;
        EXPECT_EQ(s.player->Score().categories[2], handedIn ? 40000 : 0) << offset;
        EXPECT_EQ(s.counters.Get(Txt(txt::CounterHeldItems)), handedIn ? 0 : 3) << offset;
    }
}

TEST(DropScoreItem, AppliesTheWorthRules) {
    struct Case {
        const char* name;
        bool hitFlag;
        bool isScore;
        bool keepValue;
        std::int32_t value;
        bool dropped;
        std::int32_t worth;
        bool score;
    };
    // Rate A 1.0, rate B 1.5.
    const Case cases[] = {
        {"hit flag makes energy", true, true, true, 100, true, 150, false},
        {"energy at rate B", false, false, false, 100, true, 150, false},
        {"score at rate A", false, true, false, 1000, true, 3100, true},
        {"kept value", false, true, true, 777, true, 777, true},
        {"nothing for 0", false, true, true, 0, false, 0, false},
        {"nothing for a negative value", false, true, true, -5, false, 0, false},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        rig.Begin();
        GameSession& s = rig.session;
        s.scoreRateA = 10000;
        s.scoreRateB = 15000;
        s.player->hitFlag = c.hitFlag ? 1 : 0;
        EXPECT_EQ(s.DropScoreItem(100.0f, 100.0f, c.value, 0.0f, 0.0f, c.isScore, false, c.keepValue), c.dropped)
            << c.name;
        // An ASSERT, because front() on an empty list is undefined. Its failure ends the whole
        // test, the remaining cases included.
        ASSERT_EQ(s.scoreItems.size(), c.dropped ? 1u : 0u) << c.name;
        if (c.dropped) {
            EXPECT_EQ(s.scoreItems.front()->GetValue(), c.worth) << c.name;
            EXPECT_EQ(s.scoreItems.front()->IsScore(), c.score) << c.name;
        }
    }
}

TEST(DropScoreItem, NothingWhenTheWorthTruncatesToZero) {
    SessionRig rig;
    rig.Begin();
    // A rate of 0.5 puts the limit between the two drops: 1 becomes 0.5 and truncates to 0, so
    // nothing is made, while 2 becomes 1 and is dropped.
    rig.session.scoreRateB = 5000;
    EXPECT_FALSE(rig.session.DropScoreItem(100.0f, 100.0f, 1, 0.0f, 0.0f, false, false, false));
    EXPECT_TRUE(rig.session.DropScoreItem(100.0f, 100.0f, 2, 0.0f, 0.0f, false, false, false));
    EXPECT_EQ(rig.session.scoreItems.size(), 1u);
}

TEST(DropScoreItem, NothingWhileSpawningIsDisabled) {
    SessionRig rig;
    rig.Begin();
    rig.session.spawningEnabled = 0;
    EXPECT_FALSE(rig.session.DropScoreItem(100.0f, 100.0f, 100, 0.0f, 0.0f, true, false, true));
    // False here means refused. A value that simply breaks into no items still returns true, as
    // the denomination cases expect.
    EXPECT_FALSE(rig.session.SpawnScoreItems(100.0f, 100.0f, 100, 0, 0.0f, 0.0f, false));
    EXPECT_TRUE(rig.session.scoreItems.empty());
}

TEST(SpawnScoreItems, BreaksValuesIntoDenominations) {
    struct Case {
        const char* name;
        std::int32_t value;
        std::int32_t digits;
        bool breakUp;
        std::vector<std::int32_t> items;
    };
    // Digits are read from the right, one count per denomination: 201 is one 10, no 50 and two
    // 200. Greedy 12345 takes 2x5000, 2x1000, 1x200, 2x50 and 4x10, and the last 5 is lost.
    // Break-up then splits one item of each size into the next smaller, from the top down: 260
    // starts as 200, 50, 10, becomes 5x50 and 10, then 4x50 and 6x10. Items are expected smallest
    // first.
    const Case cases[] = {
        {"greedy 0 makes none", 0, 0, false, {}},
        {"digits 201", -1, 201, false, Repeat({{10, 1}, {200, 2}})},
        {"digits of every place", -1, 1111111,
         false, {10, 50, 200, 1000, 5000, 20000, 100000}},
        {"greedy drops what is below 10", 12345, 0, false,
         Repeat({{10, 4}, {50, 2}, {200, 1}, {1000, 2}, {5000, 2}})},
        {"break-up chain from 100000", 100000, 0, true,
         Repeat({{10, 5}, {50, 3}, {200, 4}, {1000, 4}, {5000, 3}, {20000, 4}})},
        {"break-up of small values", 260, 0, true, Repeat({{10, 6}, {50, 4}})},
        {"break-up leaves full piles", 1250, 0, true, Repeat({{10, 5}, {50, 4}, {200, 5}})},
        {"negative value makes none", -7, 0, true, {}},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        rig.Begin();
        EXPECT_TRUE(rig.session.SpawnScoreItems(320.0f, 240.0f, c.value, c.digits, 0.0f, 0.0f, c.breakUp)) << c.name;
        EXPECT_EQ(ItemValues(rig.session), c.items) << c.name;
    }
}

TEST(SpawnScoreItems, AfterAHitEveryItemIsEnergy) {
    SessionRig rig;
    rig.Begin();
    rig.session.player->hitFlag = 1;
    // 1260 breaks into 1000, 200, 50 and 10, hence four items. The hit flag changes their kind,
    // not how many there are.
    ASSERT_TRUE(rig.session.SpawnScoreItems(320.0f, 240.0f, 1260, 0, 0.0f, 0.0f, false));
    ASSERT_EQ(rig.session.scoreItems.size(), 4u);
    for (const Item* item : rig.session.scoreItems)
        EXPECT_FALSE(item->IsScore());
}

TEST(CashInScoreItems, AttractsTheItemsAndDropsTheHeldBonusUnscaled) {
    SessionRig rig;
    rig.Begin();
    GameSession& s = rig.session;
    // Rate A is set to 2.0 so that a scaled bonus would show: the dropped item has to be worth the
    // held 1234 unchanged.
    s.scoreRateA = 20000;
    auto* item = new ProbeItem(10, true, false);
    s.scoreItems.push_back(item);
    ChargeShot* ball = s.player->Weapon()->GetShot();
    ASSERT_NE(ball, nullptr);
    ball->SetXY(200.0f, 150.0f);
    s.counters.Set(Txt(txt::CounterHeldBonus), 1234);
    s.counters.Set(Txt(txt::CounterHeldItems), 5);
    s.CashInScoreItems();
    EXPECT_TRUE(item->attracted);
    ASSERT_EQ(s.scoreItems.size(), 2u);
    // The new item is appended, so back() is the dropped bonus and the probe item stays in front.
    // It appears where the ball is, at x 200, and not at the player.
    const Item* dropped = s.scoreItems.back();
    EXPECT_EQ(dropped->GetValue(), 1234);
    EXPECT_TRUE(dropped->IsScore());
    EXPECT_FLOAT_EQ(dropped->GetX(), 200.0f);
    EXPECT_EQ(s.counters.Get(Txt(txt::CounterHeldBonus)), 0);
    EXPECT_EQ(s.counters.Get(Txt(txt::CounterHeldItems)), 0);
}

} // namespace
