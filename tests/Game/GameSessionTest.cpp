// The session's frame and lists: the order of a frame, list passes and appends, kill orders,
// the kill, cancel and clear services, the volley, and the run start.
#include "Game/GameSessionTestSupport.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/PlayerShot.h"
#include "Game/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each probe writes its name to a shared log when it steps, so the log gives the pass order:
// items, player shots, enemies, enemy-side objects. The script makes no log entry. Its place is
// found through the counter it sets, which the enemy still reads as 0 and the object already reads
// as 1.
TEST(GameSessionFrame, RunsThePassesInTheirFixedOrder) {
    SessionRig rig;
    rig.Begin();
    GameSession& s = rig.session;
    // The script sets the counter between the enemies and the enemy-side objects.
    rig.LoadScript("At 1\nSetCounter c 1");
    // Read before the frame runs, because the stick moves the player within that frame and the
    // expected position is worked out from this start.
    const float startX = s.player->GetX();
    float itemSawX = 0.0f;
    // Probes are made with new and pushed into the session's lists. The tests never delete them,
    // so an object belongs to the session from that point on.
    auto* item = new ProbeItem(10, true, false);
    s.scoreItems.push_back(item);
    auto* shot = new ProbeObject("shot", 5, 1);
    shot->SetXY(600.0f, 20.0f);
    s.playerShots.push_back(shot);
    auto* enemy = new ProbeEnemy("enemy", 500.0f, 400.0f, 10);
    // Starts at -1, a value the counter is not expected to have, so a hook that never ran cannot
    // pass for one that read 0.
    std::int32_t enemySaw = -1;
    enemy->onFrame = [&](ProbeEnemy&, std::int32_t) {
        enemySaw = s.counters.Get("c");
        itemSawX = s.player->GetX();
    };
    s.enemies.push_back(enemy);
    auto* object = new ProbeObject("object");
    std::int32_t objectSaw = -1;
    object->onFrame = [&](ProbeObject&, std::int32_t) { objectSaw = s.counters.Get("c"); };
    s.enemyObjects.push_back(object);

    // A frame that is skipped returns -1 as well, as the paused and stopped cases further down
    // show. The return value alone therefore does not prove that the passes ran; the log does.
    EXPECT_EQ(rig.Frame(StickWord(32767, 0)), -1);

    const std::vector<std::string> expected = {"item", "shot", "enemy", "object"};
    EXPECT_EQ(ProbeLog(), expected);
    EXPECT_EQ(enemySaw, 0);
    EXPECT_EQ(objectSaw, 1);
    // The player stepped (the stick moved it) before the passes.
    EXPECT_FLOAT_EQ(itemSawX, startX + 5.0f);
    EXPECT_EQ(s.frameCounter, 1);
    EXPECT_EQ(s.modeFrames, 1);
    EXPECT_EQ(s.scriptTime, 1);
    EXPECT_EQ(s.stageFrames, 1);
}

TEST(GameSessionFrame, CountsFramesOnlyInThePlayModes) {
    // One row per mode, with the values expected after a single frame. GameOver and LeaveToTitle
    // advance script time but not the frame counter, while ContinueCountdown and HitPause hold
    // both still. The count of frames in the mode goes up in all six rows.
    struct Case {
        GameMode mode;
        std::int32_t frames;
        std::int32_t scriptTime;
    };
    const Case cases[] = {
        {GameMode::Play, 1, 1},          {GameMode::StagePractice, 1, 1}, {GameMode::GameOver, 0, 1},
        {GameMode::LeaveToTitle, 0, 1},  {GameMode::ContinueCountdown, 0, 0}, {GameMode::HitPause, 0, 0},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        rig.Begin();
        // Set after Begin, so that the mode under test is the one the frame finds.
        rig.session.mode = c.mode;
        // Long enough that the hit pause does not end in this frame.
        rig.session.pauseLength = 3;
        rig.Frame();
        EXPECT_EQ(rig.session.frameCounter, c.frames) << static_cast<int>(c.mode);
        EXPECT_EQ(rig.session.modeFrames, 1) << static_cast<int>(c.mode);
        EXPECT_EQ(rig.session.scriptTime, c.scriptTime) << static_cast<int>(c.mode);
    }
}

// The two stops are tested one at a time. Running is put back to 1 before paused is set, so the
// second frame can only be held by the pause. With either stop, no object steps and no counter
// moves.
TEST(GameSessionFrame, DoesNothingWhileNotRunningOrPaused) {
    SessionRig rig;
    rig.Begin();
    auto* enemy = new ProbeEnemy("enemy", 100.0f, 100.0f, 10);
    rig.session.enemies.push_back(enemy);
    rig.session.running = 0;
    EXPECT_EQ(rig.Frame(), -1);
    rig.session.running = 1;
    rig.session.paused = 1;
    EXPECT_EQ(rig.Frame(), -1);
    EXPECT_TRUE(ProbeLog().empty());
    EXPECT_EQ(rig.session.frameCounter, 0);
    EXPECT_EQ(rig.session.modeFrames, 0);
}

TEST(GameSessionFrame, AScriptedMoveAddsItsStepOnTheNextFrames) {
    SessionRig rig;
    rig.Begin();
    GameSession& s = rig.session;
    const float x = s.player->GetX();
    const float y = s.player->GetY();
    s.moveFramesLeft = 3;
    s.moveStepX = 2.0f;
    s.moveStepY = -1.0f;
    // Five frames are run for a move of three: x gains 3 * 2 = 6 and y gains 3 * -1 = -3. The two
    // spare frames show that the move ends when the count reaches 0 and does not go on below it.
    rig.Frames(5);
    EXPECT_FLOAT_EQ(s.player->GetX(), x + 6.0f);
    EXPECT_FLOAT_EQ(s.player->GetY(), y - 3.0f);
    EXPECT_EQ(s.moveFramesLeft, 0);
}

TEST(GameSessionFrame, AccountsPlayTimeOnlyWhilePlaying) {
    using Clock = std::chrono::steady_clock;
    const auto millisecondsSince = [](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
    };
    SessionRig rig;
    // Taken before Begin, so the span measured from here encloses both frames and the sleep, and
    // can serve as an upper bound for the time the host is given.
    const Clock::time_point begun = Clock::now();
    rig.Begin();
    rig.Frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    rig.Frame();
    const double sinceBegun = millisecondsSince(begun);
    // The second frame gives the time since the first one accounted: the pause and the frame, in
    // whole milliseconds (the first measures from a mark the rig never set).
    ASSERT_EQ(rig.host.playTimes.size(), 2u);
    // The sleep lasts at least 40 ms, but cutting to whole milliseconds may lose a part of one,
    // hence 39. The upper bound has 1 ms of slack for the same reason.
    EXPECT_GE(rig.host.playTimes[1], 39);
    EXPECT_LE(rig.host.playTimes[1], sinceBegun + 1.0);
    rig.session.mode = GameMode::GameOver;
    // The list of play times must stay at two entries: a frame in GameOver still runs, but it
    // reports no time to the host.
    rig.Frame();
    EXPECT_EQ(rig.host.playTimes.size(), 2u);
}

TEST(GameSessionFrame, FiresAVolleyOfFourShotsEveryThirdFrameWhileTheButtonIsHeld) {
    // Each row after the first changes one condition from the "held" row, so a failure points at
    // the condition that did not stop the volley.
    struct Case {
        const char* name;
        std::int32_t countdown;
        bool suspended;
        bool dead;
        std::uint32_t word;
        std::size_t shots;
    };
    const Case cases[] = {
        {"held", 0, false, false, kWordFire, 4},
        {"not held", 0, false, false, 0, 0},
        {"countdown", 5, false, false, kWordFire, 0},
        {"suspended", 0, true, false, kWordFire, 0},
        {"dead", 0, false, true, kWordFire, 0},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        rig.Begin();
        GameSession& s = rig.session;
        s.player->countdown = c.countdown;
        s.player->weaponSuspended = c.suspended ? 1 : 0;
        if (c.dead)
            s.player->SetHitPoints(-1);
        // With the counter at 2, the very next frame is a volley frame, so one frame is enough to
        // see the shots. The two frames after it fall between volleys.
        s.frameCounter = 2;
        rig.Frame(c.word);
        std::size_t plain = 0;
        // The list holds attack objects in general, so the cast picks out the player's own shots,
        // and of those just kind 0 counts towards the four.
        for (AttackObject* shot : s.playerShots)
            plain += dynamic_cast<PlayerShot*>(shot) != nullptr && shot->GetShotKind() == 0 ? 1 : 0;
        EXPECT_EQ(plain, c.shots) << c.name;
        // Not on the next two frames.
        const std::size_t before = s.playerShots.size();
        // Compared with "at most" and not "equal", because shots may leave the list in these
        // frames. A new volley would add four.
        rig.Frames(2, c.word);
        EXPECT_LE(s.playerShots.size(), before) << c.name;
    }
}

// The enemy marks itself dead in its own step, and the script's kill falls in the same frame. The
// enemy must be out of the list by then, yet freed only after the script has run. One frame later
// both are done: the list is empty and the reference reads null.
TEST(GameSessionLists, ADeadEnemyStaysInMemoryUntilTheFramesScriptEventsHaveRun) {
    SessionRig rig;
    rig.Begin();
    GameSession& s = rig.session;
    auto* enemy = new ProbeEnemy("enemy", 100.0f, 100.0f, 10);
    enemy->onFrame = [](ProbeEnemy& self, std::int32_t frame) {
        if (frame == 1)
            self.SetDead();
    };
    s.enemies.push_back(enemy);
    // The reference turns null once the object is gone, so the test can ask about the enemy
    // without touching a pointer to freed memory.
    ObjectRef<Character> watched(enemy);
    // A kill-all at the same time must not reach the unlinked enemy.
    rig.LoadScript("At 1\nKillEnemies");
    rig.Frame();
    EXPECT_TRUE(s.enemies.empty());
    EXPECT_EQ(watched.Get(), nullptr);
}

// All three generations step within one frame. The enemy hands over the child in its step, the
// object pass steps the child, and the child hands over the grandchild, which must still be
// reached by that same pass.
TEST(GameSessionLists, ChildrenStepInTheFrameTheyAreTakenIn) {
    SessionRig rig;
    rig.Begin();
    GameSession& s = rig.session;
    auto* enemy = new ProbeEnemy("enemy", 100.0f, 100.0f, 10);
    ProbeObject* child = nullptr;
    ProbeObject* grandchild = nullptr;
    enemy->onFrame = [&](ProbeEnemy& self, std::int32_t frame) {
        if (frame != 1)
            return;
        child = new ProbeObject("child");
        child->onFrame = [&](ProbeObject& me, std::int32_t f) {
            // This count is the child's own, not the session's. Its first step comes in the same
            // session frame as the enemy's first step.
            if (f == 1) {
                grandchild = new ProbeObject("grandchild");
                me.AddChild(grandchild);
            }
        };
        self.AddChild(child);
    };
    s.enemies.push_back(enemy);
    rig.Frame();
    ASSERT_NE(child, nullptr);
    ASSERT_NE(grandchild, nullptr);
    EXPECT_EQ(child->steps, 1);
    EXPECT_EQ(grandchild->steps, 1);
    const std::vector<std::string> expected = {"enemy", "child", "grandchild"};
    EXPECT_EQ(ProbeLog(), expected);
    EXPECT_EQ(s.enemyObjects.size(), 2u);
}

// The enemy gives birth and dies in one step. The order matters: the child is already handed over
// when Die is called, so the session has to deal with a child whose parent is dead.
TEST(GameSessionLists, ChildrenOfAnEnemyKilledThisFrameVanishAtOnce) {
    SessionRig rig;
    rig.Begin();
    GameSession& s = rig.session;
    auto* enemy = new ProbeEnemy("enemy", 100.0f, 100.0f, 10);
    ObjectRef<ProbeObject> child;
    enemy->onFrame = [&](ProbeEnemy& self, std::int32_t frame) {
        if (frame == 1) {
            auto* made = new ProbeObject("child");
            made->onFrame = [](ProbeObject& me, std::int32_t) { me.touches = me.vanished == 0; };
            child = made;
            self.AddChild(made);
            self.Die();
        }
    };
    s.enemies.push_back(enemy);
    rig.Frame();
    // Get returns null both for a reference that was never set and for one whose object is gone.
    // This check rules out the first, so the null below really means that the child was made and
    // then removed.
    ASSERT_TRUE(child.WasSet());
    // Told to vanish, it is not stepped and leaves the list in the same pass.
    EXPECT_EQ(child.Get(), nullptr);
    const std::vector<std::string> expected = {"enemy"};
    EXPECT_EQ(ProbeLog(), expected);
    EXPECT_TRUE(s.enemyObjects.empty());
}

TEST(GameSessionLists, AnEnemySpawnedDuringTheEnemyPassStepsInThatPass) {
    SessionRig rig;
    rig.Begin();
    GameSession& s = rig.session;
    auto* enemy = new ProbeEnemy("first", 100.0f, 100.0f, 10);
    // The hook appends to the very list that is being walked. The pass must take in entries added
    // behind its current place; one that fixed its end at the start would leave "second" for the
    // next frame.
    enemy->onFrame = [&](ProbeEnemy&, std::int32_t frame) {
        if (frame == 1)
            s.enemies.push_back(new ProbeEnemy("second", 200.0f, 100.0f, 10));
    };
    s.enemies.push_back(enemy);
    rig.Frame();
    const std::vector<std::string> expected = {"first", "second"};
    EXPECT_EQ(ProbeLog(), expected);
}

// Parent and child read each other every frame; whichever goes first, the other sees null and
// nothing touches freed memory (the address sanitizer watches).
TEST(GameSessionLists, KillOrdersLeaveNoDanglingReferences) {
    // The first three kinds are carried out by the hooks inside the frames. The last three come
    // from outside: a shot, a script event, and a clear of the lists.
    enum class Kill { ParentFirst, ChildFirst, BothInOneFrame, ByAShot, ByAScriptEvent, ByAStageChange };
    struct Case {
        const char* name;
        Kill kill;
        // The two flags state who is still alive after all seven frames. Both are false only when
        // parent and child die together.
        bool childOutlivesParent;
        bool parentOutlivesChild;
    };
    const Case cases[] = {
        {"parent first", Kill::ParentFirst, true, false},
        {"child first", Kill::ChildFirst, false, true},
        {"both in one frame", Kill::BothInOneFrame, false, false},
        {"parent shot down", Kill::ByAShot, true, false},
        {"parent killed by the script", Kill::ByAScriptEvent, true, false},
        {"stage change", Kill::ByAStageChange, false, true},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        rig.Begin();
        GameSession& s = rig.session;
        auto* parent = new ProbeEnemy("parent", 300.0f, 100.0f, 1);
        ObjectRef<ProbeObject> child;
        parent->onFrame = [&](ProbeEnemy& self, std::int32_t frame) {
            if (frame == 1) {
                auto* made = new ProbeObject("child");
                made->partner = &self;
                made->onFrame = [&c](ProbeObject& me, std::int32_t f) {
                    // The child first steps in the frame its parent makes it, so f and the
                    // parent's frame agree. In the BothInOneFrame case both therefore die in the
                    // third frame, the parent first, since enemies step before enemy-side objects.
                    if ((c.kill == Kill::ChildFirst && f == 2) || (c.kill == Kill::BothInOneFrame && f == 3))
                        me.SetDead();
                };
                self.partner = made;
                child = made;
                self.AddChild(made);
            }
            if ((c.kill == Kill::ParentFirst && frame == 2) || (c.kill == Kill::BothInOneFrame && frame == 3))
                self.SetDead();
        };
        s.enemies.push_back(parent);
        ObjectRef<ProbeEnemy> parentRef(parent);
        // Script time is 1 after the first frame, so an event at 3 falls in the last of the three
        // frames below, when parent and child already know each other.
        if (c.kill == Kill::ByAScriptEvent)
            rig.LoadScript("At 3\nKillEnemies");
        rig.Frames(3);
        if (c.kill == Kill::ByAShot) {
            auto* shot = new ProbeObject("shot", 0, 5);
            // Placed on the spot where the parent was built, so that the two meet in the frames
            // that follow.
            shot->SetXY(300.0f, 100.0f);
            s.playerShots.push_back(shot);
        }
        // With true, the clear keeps enemies and player shots but drops the enemy-side objects.
        // This is why the child goes and the parent survives in this row.
        if (c.kill == Kill::ByAStageChange)
            s.ClearObjects(true);
        // The survivor needs further steps after the kill to notice that its partner now reads
        // null, which partnerGoneFrames counts.
        rig.Frames(4);
        EXPECT_EQ(parentRef.Get() == nullptr, !c.parentOutlivesChild) << c.name;
        EXPECT_EQ(child.Get() == nullptr, !c.childOutlivesParent) << c.name;
        // The reference may only be followed in rows where the child is expected to live, since
        // Get returns null in the others.
        if (c.childOutlivesParent) {
            EXPECT_GT(child.Get()->partnerGoneFrames, 0) << c.name;
        }
        if (c.parentOutlivesChild) {
            EXPECT_GT(parentRef.Get()->partnerGoneFrames, 0) << c.name;
        }
    }
}

// The first call kills plain, which leaves one successor, and spares kept. The forced call kills
// kept and that successor, which leaves a second one. Plain is not killed twice, and the second
// successor is spared because it joined during the call.
TEST(GameSessionServices, KillAllEnemiesSparesTheKeptUnlessForcedAndNeverTheNewcomers) {
    SessionRig rig;
    rig.Begin();
    GameSession& s = rig.session;
    auto* plain = new ProbeEnemy("plain", 100.0f, 100.0f, 10);
    auto* kept = new ProbeEnemy("kept", 200.0f, 100.0f, 10);
    kept->SetProperty(Txt(txt::EnemyPropertyKeepOnStage), Txt(txt::EnemyFlagOn));
    ASSERT_TRUE(kept->KeepsOnStage());
    // Every victim leaves a successor at once: the kill must still end.
    int successors = 0;
    plain->onKilled = [&](ProbeEnemy&) {
        ++successors;
        auto* next = new ProbeEnemy("next", 300.0f, 100.0f, 10);
        // The successor inherits the hook, so its own death adds yet another enemy. A kill that
        // kept going until no living enemy was left would never end.
        next->onKilled = plain->onKilled;
        s.enemies.push_back(next);
    };
    s.enemies.push_back(plain);
    s.enemies.push_back(kept);
    s.KillAllEnemies(false);
    EXPECT_EQ(plain->killedCalls, 1);
    EXPECT_EQ(kept->killedCalls, 0);
    EXPECT_EQ(successors, 1);
    s.KillAllEnemies(true);
    EXPECT_EQ(plain->killedCalls, 1);
    EXPECT_EQ(kept->killedCalls, 1);
    EXPECT_EQ(successors, 2);
    // Plain, kept and the two successors: killed enemies are still listed, because no frame has
    // run to take them out.
    EXPECT_EQ(s.enemies.size(), 4u);
}

// On the enemy side, -1 takes all three objects, 0 takes those with serials 7 and 8 but not the
// one with -1, and another number takes just its exact match. So 7 picks one object and 9 picks
// none.
TEST(GameSessionServices, CancelObjectsPicksByOwnerSerial) {
    struct Case {
        std::int32_t serial;
        bool enemySide;
        std::vector<int> vanished;  // of the objects with serials -1, 7, 8, then the player's shot
    };
    const Case cases[] = {
        {-1, true, {1, 1, 1, 0}},
        {0, true, {0, 1, 1, 0}},
        {7, true, {0, 1, 0, 0}},
        {9, true, {0, 0, 0, 0}},
        {7, false, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        rig.Begin();
        GameSession& s = rig.session;
        std::vector<ProbeObject*> objects;
        for (const std::int32_t serial : {-1, 7, 8}) {
            auto* object = new ProbeObject("object");
            object->SetSerial(serial);
            s.enemyObjects.push_back(object);
            objects.push_back(object);
        }
        auto* shot = new ProbeObject("shot", 0, 1);
        s.playerShots.push_back(shot);
        objects.push_back(shot);
        // In the last row the shot vanishes for serial 7 though the test gave it none, while the
        // enemy-side object that carries 7 is left alone. The flag chooses the side, and the other
        // side is not touched.
        s.CancelObjects(c.serial, c.enemySide);
        std::vector<int> vanished;
        // Read straight after the call with no frame in between: vanishing objects are marked
        // first and leave the list in a later pass, so the pointers still hold.
        for (const ProbeObject* object : objects)
            vanished.push_back(object->vanished);
        EXPECT_EQ(vanished, c.vanished) << c.serial << " " << c.enemySide;
    }
}

TEST(GameSessionServices, ClearObjectsKeepsTheActorsWhenAsked) {
    // Enemies and player shots follow the flag, while enemy-side objects and score items are
    // dropped in both runs.
    for (const bool keep : {true, false}) {
        SessionRig rig;
        rig.Begin();
        GameSession& s = rig.session;
        s.enemies.push_back(new ProbeEnemy("enemy", 100.0f, 100.0f, 10));
        s.playerShots.push_back(new ProbeObject("shot", 0, 1));
        s.enemyObjects.push_back(new ProbeObject("object"));
        s.scoreItems.push_back(new ProbeItem(10, true, false));
        s.ClearObjects(keep);
        EXPECT_EQ(s.enemies.size(), keep ? 1u : 0u);
        EXPECT_EQ(s.playerShots.size(), keep ? 1u : 0u);
        EXPECT_TRUE(s.enemyObjects.empty());
        EXPECT_TRUE(s.scoreItems.empty());
    }
}

TEST(GameSessionServices, TheViewShowsThePlayerAndTheItemScore) {
    SessionRig rig;
    GameSession& s = rig.session;
    // Asked before Begin, when there is no player yet. The view must answer with "does not exist"
    // and a score of 0, and must not reach through the missing player.
    EXPECT_FALSE(s.Player().exists);
    EXPECT_EQ(s.ItemScore(), 0);
    rig.Begin();
    s.player->Score().AddScaled(1200, 2);
    // Only the 1200 given with 2 shows up in the item score; the 500 given with 0 does not.
    s.player->Score().AddScaled(500, 0);
    const GamePlayerView view = s.Player();
    EXPECT_TRUE(view.exists);
    EXPECT_FLOAT_EQ(view.x, s.player->GetX());
    EXPECT_EQ(view.hitPoints, s.player->GetHitPoints());
    EXPECT_EQ(s.ItemScore(), 1200);
    // Both start at -1, so the zeros expected below must have been written by the call.
    std::int32_t current = -1;
    std::int32_t count = -1;
    s.ReplaySections(&current, &count);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(count, 0);

    // The last frame's movement on the screen, for the views that fly a stand-in after the ship.
    const float before = s.player->GetX();
    rig.Frame(StickWord(32767, 0));
    const GamePlayerView moved = s.Player();
    EXPECT_GT(moved.dx, 0.0f);
    // The view's movement is the difference between the player's positions before and after the
    // last frame. The stick was pushed along x alone, so dy stays 0.
    EXPECT_FLOAT_EQ(moved.dx, s.player->GetX() - before);
    EXPECT_FLOAT_EQ(moved.dy, 0.0f);
}

TEST(GameSessionStart, ANewGameTakesTheSettings) {
    SessionRig rig;
    RunStartSettings& set = rig.host.settings;
    set.startKind = 1;
    set.difficulty = 2;
    // Starting the run spends one credit at once: 3 in the settings leaves 2 in the session, and
    // the host is told of one used.
    set.continueCount = 3;
    set.startHitPoints = 200000;
    // With the low four bits all set, the session must show modelOption 3, weaponOption 1 and
    // noDamage 1.
    set.runOptions = 0xF;
    set.scoreRateA = 12000;
    set.scoreRateB = 8000;
    GameSession& s = rig.session;
    // The counter and the enemy pushed below stand for leftovers of an earlier run. The start must
    // reset the first to 0 and empty the list.
    s.frameCounter = 99;
    s.enemies.push_back(new ProbeEnemy("old", 100.0f, 100.0f, 10));
    ASSERT_TRUE(s.StartGame(nullptr));
    EXPECT_EQ(s.mode, GameMode::Play);
    EXPECT_EQ(s.running, 1);
    EXPECT_EQ(s.credits, 2);
    EXPECT_EQ(rig.host.creditsUsed, 1);
    EXPECT_EQ(s.difficulty, 2);
    EXPECT_EQ(s.scoreRateA, 12000);
    EXPECT_EQ(s.scoreRateB, 8000);
    EXPECT_EQ(s.modelOption, 3);
    EXPECT_EQ(s.weaponOption, 1);
    EXPECT_EQ(s.noDamage, 1);
    EXPECT_EQ(s.frameCounter, 0);
    EXPECT_EQ(s.stage, 0);
    EXPECT_TRUE(s.enemies.empty());
    ASSERT_NE(s.player, nullptr);
    EXPECT_EQ(s.player->GetHitPoints(), 200000);
    EXPECT_EQ(s.closing, 0);
}

// The layers draw the shots, bullets and items of the session that runs, and the program's game once
// it is gone.
TEST(GameSessionStart, TheRunningSessionIsTheGameTheLayersSee) {
    // The view in force before the rig exists. Once the rig's session is destroyed, the view must
    // be back at this one.
    GameView* const programs = gGameSession;
    {
        SessionRig rig;
        rig.host.settings.startKind = 1;
        ASSERT_TRUE(rig.session.StartGame(nullptr));
        EXPECT_EQ(GetGameView(), &rig.session);
        {
            // Making and destroying a second session, never started, must not disturb the view. It
            // is checked while that session lives and again after it is gone.
            GameSession other;
            EXPECT_EQ(GetGameView(), &rig.session) << "a session that has not started is not shown";
        }
        EXPECT_EQ(GetGameView(), &rig.session);
    }
    EXPECT_EQ(GetGameView(), programs);
}

TEST(GameSessionStart, PracticeKeepsUnlimitedCreditsAndStartsOnThePracticeStage) {
    SessionRig rig;
    rig.host.settings.startKind = 2;
    rig.host.settings.practiceStage = 2;
    rig.host.settings.noRecord = true;
    ASSERT_TRUE(rig.session.StartGame(nullptr));
    EXPECT_EQ(rig.session.mode, GameMode::StagePractice);
    // Practice gets a fixed stock of credits and spends none of it: the full number is still there
    // after the start, and the host sees no credit used.
    EXPECT_EQ(rig.session.credits, 10000000);
    EXPECT_EQ(rig.session.startStage, 2);
    EXPECT_EQ(rig.session.stage, 2);
    EXPECT_EQ(rig.session.closing, 1);
    EXPECT_EQ(rig.host.creditsUsed, 0);
}

// A tool's new game from a later stage plays and records as a new game does, its first section
// beginning at that stage.
TEST(GameSessionStart, ANewGameFromALaterStageRecordsItsFirstSectionThere) {
    SessionRig rig;
    // The same start kind as an ordinary new game, so the mode is Play and a credit is spent,
    // unlike practice, which also begins on a chosen stage.
    rig.host.settings.startKind = 1;
    rig.host.settings.newGameStage = 1;
    Replay recording;
    ASSERT_TRUE(rig.session.StartGame(&recording));
    EXPECT_EQ(rig.session.mode, GameMode::Play);
    EXPECT_EQ(rig.session.startStage, 1);
    EXPECT_EQ(rig.session.stage, 1);
    EXPECT_EQ(rig.host.creditsUsed, 1);
    // Asserted rather than expected, because the next line reads the first section and needs it to
    // exist.
    ASSERT_EQ(recording.SectionCount(), 1);
    EXPECT_EQ(recording.sections[0]->stage, 1);
}

TEST(GameSessionStart, AReplayThatCannotBeLoadedOrHasNoSectionsStartsNothing) {
    // The replay is handed over only where givesReplay is set. That row shows that a replay object
    // alone is not enough: it must hold at least one section.
    struct Case {
        const char* name;
        std::int32_t kind;
        bool givesReplay;
    };
    const Case cases[] = {
        {"replay file", 4, false},
        {"demo", 0, false},
        {"playback without a replay", 3, false},
        {"playback of an empty replay", 3, true},
        {"unknown start kind", 9, false},
    };
    for (const Case& c : cases) {
        SessionRig rig;
        rig.host.settings.startKind = c.kind;
        rig.host.settings.replayPath = "no/such/replay.qfrep";
        Replay empty;
        EXPECT_FALSE(rig.session.StartGame(c.givesReplay ? &empty : nullptr)) << c.name;
        EXPECT_EQ(rig.session.running, 0) << c.name;
        // A failed start leaves the session stopped, so a frame asked of it afterwards does
        // nothing and returns -1.
        EXPECT_EQ(rig.Frame(), -1) << c.name;
    }
}

// A stage script that puts the ship far off the field as the next stage begins: the recording's
// new section holds that place, and saving it is refused as loading its file would be, rather
// than written as a file the game then refuses.
TEST(GameSessionStart, ARecordingTheGameWouldRefuseIsNotWritten) {
    // The value 1e39 is beyond the largest float, about 3.4e38, so the ship's x cannot be an
    // ordinary finite number. The script sets it one time unit before the stage changes, so the
    // new section starts with it.
    ScriptArchive archive({
        {"script\\stage1.txt", "At 5\nPlayerPosition 0 1e39 240\nAt 6\nNextStage"},
        {"script\\stage2.txt", "Nop"},
    });
    ASSERT_TRUE(archive.Ready());
    SessionRig rig;
    rig.host.settings.startKind = 1;
    rig.host.settings.runOptions = 8;
    Replay replay;
    ASSERT_TRUE(rig.session.StartGame(&replay));
    // Ten frames cover script times 5 and 6, so the stage change has happened. Stages count from
    // 0, so stage 1 is the second one, with a section of its own.
    rig.Frames(10);
    ASSERT_EQ(rig.session.stage, 1);
    ASSERT_EQ(replay.SectionCount(), 2);
    replay.SetResult(0, 3, 1, 10, 0, 0, 0);
    // Holds one byte beforehand, so that finding it empty shows that a refused Encode clears the
    // output and leaves no partial data.
    std::vector<std::uint8_t> file{1};
    EXPECT_EQ(replay.Encode(file), kReplayOutOfRange);
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(replay.Save(), kReplayOutOfRange);
}

// The layers read the program's session; sessions of tests and tools leave that alone.
TEST(GameSessionView, TheProgramsSessionIsTheGameViewTheLayersRead) {
    // This test needs a program session to exist before it starts. Both globals are remembered
    // here, because the second half overwrites them.
    GameSession* program = gGameSession;
    GameView* view = GetGameView();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(view, static_cast<GameView*>(program));
    {
        // Made while the program's place is taken, so it must leave the view alone both when it is
        // built and when it is destroyed.
        GameSession other;
        EXPECT_EQ(GetGameView(), view);
    }
    EXPECT_EQ(GetGameView(), view);

    // A program's session goes with its view.
    gGameSession = nullptr;
    // Both globals must be empty for the next part: the session built below then finds the place
    // free and takes it, as the program's own session would.
    SetGameView(nullptr);
    {
        GameSession first;
        EXPECT_EQ(gGameSession, &first);
        EXPECT_EQ(GetGameView(), static_cast<GameView*>(&first));
    }
    // Destroying the session that held the place must clear both globals, or they would point at
    // an object that no longer exists.
    EXPECT_EQ(GetGameView(), nullptr);
    EXPECT_EQ(gGameSession, nullptr);
    // Put back for the tests that run later in the same process, since some of them compare
    // against the program's session or need it to be there.
    gGameSession = program;
    SetGameView(view);
}

} // namespace
