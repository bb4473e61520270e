/*
 * Exercises a game object that has no scene node: stepping, placement, flash, text properties, hit
 * points, directions, rotation, counters, children and touch tests. Objects are built locally,
 * changed through their setters, and compared with worked numbers through getters or the members
 * that CharacterProbe exposes. StepRecorder overrides the stages run by Step, so that their order
 * and their share of the measured movement can be seen. Directions are counted in half turns, so a
 * full circle is 2. The session pointer is global state, and the counter test has to put it back.
 */
#include "Game/Character/CharacterProbe.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Records the order of the three stages of a step and moves in each.
class StepRecorder : public CharacterProbe {
public:
    // One letter per stage in call order; the test clears it between steps, so each comparison
    // covers a single Step.
    std::vector<char> calls;
    bool tickResult = true;
    bool updateResult = true;
    bool Tick() override {
        calls.push_back('T');
        MoveBy(1.0f, 0.0f, 0.0f);
        // The move above happens even when the tick is refused. With tickResult false the && skips
        // the base Tick altogether.
        return tickResult && Character::Tick();
    }
    // The base Update is not called, so updateResult alone decides what this stage reports.
    bool Update() override {
        calls.push_back('U');
        MoveBy(2.0f, -1.0f, 0.0f);
        return updateResult;
    }
    // The move comes before the base call. Step must take its measurement late enough to include
    // these 3 units.
    bool PostUpdate() override {
        calls.push_back('P');
        MoveBy(3.0f, 0.0f, 0.0f);
        return Character::PostUpdate();
    }
};

TEST(Character, StepRunsTickUpdatePostUpdateAndMeasuresEveryMove) {
    StepRecorder c;
    c.SetXYZ(100.0f, 200.0f, 100.0f);
    c.updateResult = false;
    // A false Update makes Step return false, but PostUpdate still runs, as the recorded 'P'
    // shows. Only a refused Tick cuts the step short.
    EXPECT_FALSE(c.Step());
    EXPECT_EQ(c.calls, (std::vector<char>{'T', 'U', 'P'}));
    EXPECT_EQ(c.GetFrame(), 1);
    // x is 1 + 2 + 3 from the three stages, and y is the -1 from Update.
    EXPECT_EQ(c.GetScreenDelta(), (plat::Vec3{6.0f, -1.0f, 0.0f}));
    // Planar positions scale about the centre by 1 + 100 x 0.0008629581.
    EXPECT_NEAR(c.GetPlanarDelta().x, 6.0f * 1.08629581f, 1e-4f);
    // Depth stays at 100 throughout the step, so the same factor applies before and after and the
    // centre offset cancels out of the difference.
    EXPECT_NEAR(c.GetPlanarDelta().y, -1.08629581f, 1e-4f);

    c.calls.clear();
    c.updateResult = true;
    EXPECT_TRUE(c.Step());

    // A refused tick stops the step: no update, and the last deltas stand although Tick moved.
    c.calls.clear();
    c.tickResult = false;
    EXPECT_FALSE(c.Step());
    EXPECT_EQ(c.calls, (std::vector<char>{'T'}));
    EXPECT_EQ(c.GetScreenDelta(), (plat::Vec3{6.0f, -1.0f, 0.0f}));
    // 100 + 6 + 6 from two full steps, plus 1 from the refused tick: the position keeps the move
    // that the deltas leave out.
    EXPECT_EQ(c.GetX(), 113.0f);
}

TEST(Character, FreshObjectHoldsTheResetValues) {
    CharacterProbe c;
    EXPECT_EQ(c.GetName(), Txt(txt::CharacterUnnamed));
    EXPECT_EQ(c.GetSerial(), -1);
    EXPECT_EQ(c.GetNodeId(), -1);
    EXPECT_EQ(c.GetScale(), (plat::Vec3{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(c.GetRotation(), plat::Quat{});
    EXPECT_EQ(c.GetOpacity(), 1.0f);
    EXPECT_EQ(c.GetFlashColor()[3], 0.0f);
    EXPECT_EQ(c.moved, 0);
    EXPECT_TRUE(c.GetHitArea().Shapes().empty());
    // The slope keys start with a single entry at 0, not as an empty container.
    ASSERT_EQ(c.slopeKeys_.size(), 1u);
    EXPECT_EQ(c.slopeKeys_.begin()->first, 0.0f);
    EXPECT_TRUE(c.Children().empty());
}

TEST(Character, PositionWithAndWithoutReference) {
    CharacterProbe ref;
    ref.SetXYZ(10.0f, 20.0f, 30.0f);
    CharacterProbe c;
    c.SetXYZ(0.0f, 0.0f, 5.0f);
    c.SetXY(7.0f, 8.0f);
    // SetXY leaves the depth of 5 from SetXYZ alone.
    EXPECT_EQ(c.GetPosition(), (plat::Vec3{7.0f, 8.0f, 5.0f}));
    // Still 1 after two placements, so it is not a count of setter calls.
    EXPECT_EQ(c.moved, 1);
    c.SetPosition2D(1.0f, 2.0f, &ref);
    // The 2D form takes its depth from the reference: 10 + 1, 20 + 2, and 30 in place of the
    // former 5.
    EXPECT_EQ(c.GetPosition(), (plat::Vec3{11.0f, 22.0f, 30.0f}));
    c.SetPosition3D(1.0f, 2.0f, 3.0f, &ref);
    // The 3D form adds the depth offset as well, 30 + 3. The offsets start from the reference, not
    // from the object's present position.
    EXPECT_EQ(c.GetPosition(), (plat::Vec3{11.0f, 22.0f, 33.0f}));
    c.MoveBy(-1.0f, -2.0f, -3.0f);
    EXPECT_EQ(c.GetPosition(), (plat::Vec3{10.0f, 20.0f, 30.0f}));
}

TEST(Character, PlanarPositionIsScaledAboutTheCentre) {
    const plat::Vec3 p = ScreenToPlanar({420.0f, 140.0f, 100.0f});
    // 420 lies 100 right of the centre at 320, so it maps to about 428.63; depth itself passes
    // through unscaled.
    EXPECT_NEAR(p.x, 320.0f + 100.0f * 1.08629581f, 1e-3f);
    EXPECT_NEAR(p.y, 240.0f - 100.0f * 1.08629581f, 1e-3f);
    EXPECT_EQ(p.z, 100.0f);
    CharacterProbe c;
    c.SetPlanarPosition({400.0f, 100.0f, 200.0f});
    const plat::Vec3 back = c.GetPlanarPosition();
    EXPECT_NEAR(back.x, 400.0f, 1e-3f);
    EXPECT_NEAR(back.y, 100.0f, 1e-3f);
    // Setting a planar position divides by the factor for its own depth: 80 / 1.17259 is about
    // 68.2, which puts the screen x near 388.2.
    EXPECT_NEAR(c.GetX(), 320.0f + 80.0f / (1.0f + 200.0f * 0.0008629581f), 1e-3f);
}

TEST(Character, OffScreenBordersAreIncluded) {
    struct Row {
        float x, y;
        bool off;
    };
    // The limits lie 100 beyond a 640 by 480 screen on each side. A value exactly on a limit
    // counts as off, and 0.1 inside it does not.
    const Row rows[] = {{-100.0f, 240.0f, true}, {-99.9f, 240.0f, false}, {740.0f, 240.0f, true},
                        {739.9f, 240.0f, false}, {320.0f, -100.0f, true}, {320.0f, -99.9f, false},
                        {320.0f, 580.0f, true},  {320.0f, 579.9f, false}, {320.0f, 240.0f, false}};
    CharacterProbe c;
    for (const Row& r : rows) {
        c.SetXY(r.x, r.y);
        EXPECT_EQ(c.IsOffScreen(), r.off) << r.x << ", " << r.y;
    }
}

TEST(Character, FlashFadesByATenthPerPostUpdate) {
    CharacterProbe c;
    c.SetFlash(1.0f);
    c.PostUpdate();
    EXPECT_FLOAT_EQ(c.flashIntensity, 0.9f);
    // The fade multiplies by 0.9 and does not subtract a fixed amount. With the call above this
    // makes 21 updates, leaving 0.9^21, about 0.109; the 22nd gives about 0.098 and drops below
    // 0.1.
    for (int i = 1; i < 21; ++i)
        c.PostUpdate();
    EXPECT_GT(c.flashIntensity, 0.1f);
    c.PostUpdate();
    EXPECT_LT(c.flashIntensity, 0.1f);
}

TEST(Character, PropertiesTable) {
    struct Row {
        const char* key;
        const char* value;
        bool handled;
        std::int32_t maxHitPoints, hitPoints;
        std::int64_t score;
    };
    // Named strings that outlive the loop, because the rows keep only the pointers from c_str().
    const std::string hp = Txt(txt::CharacterPropertyHitPoints);
    const std::string score = Txt(txt::CharacterPropertyScore);
    const Row rows[] = {
        {hp.c_str(), "250", true, 250, 250, 0},
        {hp.c_str(), "-5", true, -5, -1, 0},
        {hp.c_str(), "12.9", true, 12, 12, 0},
        {score.c_str(), "35", true, 0, 0, 3500},
        // A negative worth is clamped rather than wrapped by the unsigned score arithmetic.
        {score.c_str(), "-5", true, 0, 0, 0},
        {"speed", "3", false, 0, 0, 0},
        {"HP", "3", false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        // A fresh object for each row, since the zeros expected in the untouched columns are
        // starting values.
        CharacterProbe c;
        // Hit points set both the maximum and the current value: "-5" leaves a maximum of -5 while
        // the current value stops at -1. "12.9" is cut to 12, and a score of "35" is stored times
        // 100 as 3500. Unknown keys return false and change nothing.
        EXPECT_EQ(c.SetProperty(r.key, r.value), r.handled) << r.key << "=" << r.value;
        EXPECT_EQ(c.GetMaxHitPoints(), r.maxHitPoints) << r.key << "=" << r.value;
        EXPECT_EQ(c.GetHitPoints(), r.hitPoints) << r.key << "=" << r.value;
        EXPECT_EQ(c.GetScoreValue(), r.score) << r.key << "=" << r.value;
    }
    CharacterProbe c;
    EXPECT_TRUE(c.SetProperty(Txt(txt::CharacterPropertyName), "gate boss"));
    EXPECT_EQ(c.GetName(), "gate boss");
    // Without a node the scale key is still handled but changes nothing.
    EXPECT_TRUE(c.SetProperty(Txt(txt::CharacterPropertyScale), "2.5"));
    EXPECT_EQ(c.GetScale(), (plat::Vec3{1.0f, 1.0f, 1.0f}));
}

TEST(Character, FloatPropertiesAreReadBackByAtoiAndAtof) {
    CharacterProbe c;
    EXPECT_TRUE(c.SetPropertyFloat(Txt(txt::CharacterPropertyHitPoints), 37.9f));
    // The fraction is cut, not rounded, so 37.9 gives 37.
    EXPECT_EQ(c.GetHitPoints(), 37);
    EXPECT_TRUE(c.SetPropertyFloat(Txt(txt::CharacterPropertyScore), 120.0f));
    EXPECT_EQ(c.GetScoreValue(), 12000);
    EXPECT_TRUE(c.SetPropertyFloat(Txt(txt::CharacterPropertyName), 1.5f));
    // Compared as a number, so the test does not depend on how many decimals the float is written
    // with.
    EXPECT_EQ(std::atof(c.GetName().c_str()), 1.5);
    EXPECT_FALSE(c.SetPropertyFloat("speed", 1.0f));
}

TEST(Character, HitPointsAndDamage) {
    CharacterProbe c;
    c.SetProperty(Txt(txt::CharacterPropertyHitPoints), "100");
    c.SetHitPoints(150);
    // Capped at the maximum of 100 set through the property.
    EXPECT_EQ(c.GetHitPoints(), 100);
    c.SetHitPoints(-3);
    // The setter's lower limit is -1, not 0.
    EXPECT_EQ(c.GetHitPoints(), -1);
    c.SetHitPoints(10);
    EXPECT_EQ(c.Damage(3), 7);
    // Damage returns what is left and stops at 0: 7 - 20 does not reach the -1 that SetHitPoints
    // allows.
    EXPECT_EQ(c.Damage(20), 0);
    EXPECT_EQ(c.GetHitPoints(), 0);
}

// The shorter signed turn, worked out by wrapping the difference into (-1, 1].
float ShorterTurn(float current, float target, float maxStep) {
    // From 0.1 to 1.9 the difference is 1.8, which wraps to -0.2; a maxStep of 0.05 then limits it
    // to -0.05.
    double d = static_cast<double>(target) - current;
    while (d > 1.0)
        d -= 2.0;
    // The <= turns an exact -1 into +1, so a half turn goes the positive way: from 1 to 0 the
    // result is 1, not -1.
    while (d <= -1.0)
        d += 2.0;
    return static_cast<float>(std::fmax(-maxStep, std::fmin(maxStep, d)));
}

TEST(Character, TurnStepTakesTheShorterWay) {
    struct Row {
        float current, target, maxStep;
    };
    const Row rows[] = {{0.1f, 1.9f, 0.05f}, {1.9f, 0.1f, 0.05f}, {1.9f, 0.1f, 1.0f}, {1.0f, 1.5f, 1.0f},
                        {0.5f, 0.0f, 1.0f},  {0.0f, 1.5f, 1.0f},  {1.5f, 0.2f, 1.0f}, {0.2f, 1.5f, 0.1f},
                        {0.0f, 1.0f, 2.0f},  {1.0f, 0.0f, 2.0f},  {0.3f, 0.3f, 1.0f}, {1.75f, 0.25f, 0.3f}};
    for (const Row& r : rows)
        EXPECT_NEAR(Character::TurnStep(r.current, r.target, r.maxStep), ShorterTurn(r.current, r.target, r.maxStep),
                    1e-5f)
            << r.current << " -> " << r.target;
    // Written-out results for the crossing at 0 and 2, so these checks do not rest on the helper
    // above.
    EXPECT_NEAR(Character::TurnStep(0.1f, 1.9f, 0.05f), -0.05f, 1e-6f);
    EXPECT_NEAR(Character::TurnStep(1.9f, 0.1f, 0.05f), 0.05f, 1e-6f);
    EXPECT_NEAR(Character::TurnStep(1.0f, 1.5f, 1.0f), 0.5f, 1e-6f);
}

TEST(Character, DirectionToTable) {
    struct Row {
        float x1, y1, x2, y2, direction;
    };
    // The rows fit atan2(dy, dx) / pi + 1 with y growing downwards: 0.5 is up, 1 right, 1.5 down
    // and 2 left. Coinciding points give 1. Tiny offsets count as zero: dx of 0.0005 over 5 up
    // still gives exactly 0.5, and a distance of 0.0005 counts as no distance.
    const Row rows[] = {
        {5.0f, 5.0f, 5.0f, 5.0f, 1.0f},       {0.0f, 0.0f, 0.0f, -10.0f, 0.5f},     {0.0f, 0.0f, 0.0f, 10.0f, 1.5f},
        {10.0f, 0.0f, 0.0f, 0.0f, 2.0f},      {0.0f, 0.0f, 10.0f, 0.0f, 1.0f},      {0.0f, 0.0f, 10.0f, 10.0f, 1.25f},
        {0.0f, 0.0f, -10.0f, -10.0f, 0.25f},  {0.0f, 0.0f, 0.0005f, -5.0f, 0.5f},   {0.0f, 0.0f, 0.0f, 0.0005f, 1.0f},
        {100.0f, 100.0f, 90.0f, 110.0f, 1.75f},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(DirectionTo(r.x1, r.y1, r.x2, r.y2), r.direction, 1e-6f)
            << "(" << r.x1 << ", " << r.y1 << ") -> (" << r.x2 << ", " << r.y2 << ")";
}

TEST(Character, PolarConversions) {
    float x = 0.0f, y = 0.0f;
    PolarToXY(1.0f, 3.0f, &x, &y);
    EXPECT_NEAR(x, 3.0f, 1e-5f);
    EXPECT_NEAR(y, 0.0f, 1e-5f);
    PolarToXY(0.5f, 2.0f, &x, &y);
    EXPECT_NEAR(x, 0.0f, 1e-5f);
    EXPECT_NEAR(y, -2.0f, 1e-5f);
    const plat::Vec3 v = PolarToVec3(1.5f, 4.0f);
    EXPECT_NEAR(v.y, 4.0f, 1e-5f);
    EXPECT_EQ(v.z, 0.0f);
    // 0 and 2 are left out because both name the same direction, so a round trip could return
    // either one.
    for (float d : {0.1f, 0.7f, 1.0f, 1.3f, 1.9f}) {
        float dir = 0.0f, len = 0.0f;
        PolarToXY(d, 5.0f, &x, &y);
        XYToPolar(x, y, &dir, &len);
        EXPECT_NEAR(dir, d, 1e-5f);
        EXPECT_NEAR(len, 5.0f, 1e-5f);
    }
}

TEST(Character, PackColorRgbSaturatesAboveTwoFiftyFour) {
    EXPECT_EQ(PackColorRGB(0, 0, 0), 0xFF000000u);
    EXPECT_EQ(PackColorRGB(255, 128, 1), 0xFFFF8001u);
    // Both 300 and -1 become 255, so a negative channel ends at full strength, not at 0. The top
    // byte, alpha, is FF throughout.
    EXPECT_EQ(PackColorRGB(300, -1, 254), 0xFFFFFFFEu);
}

TEST(Character, TurnsApplyInTheObjectsOwnFrameFirst) {
    CharacterProbe c;
    c.RotateX(90.0f);
    c.RotateY(30.0f);
    // The newest turn acts first: the y turn, then the x turn (row vectors).
    const plat::Matrix expected = plat::mat_multiply(plat::mat_rotation_y(30.0f * 0.017453292f),
                                                     plat::mat_rotation_x(90.0f * 0.017453292f));
    // Compared as matrices because a quaternion and its negative describe the same rotation.
    const plat::Matrix got = plat::mat_rotation_quaternion(c.GetRotation());
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got.m[r][k], expected.m[r][k], 1e-5f) << r << "," << k;
    c.RotateZ(45.0f);
    // The z turn goes in front of the earlier product, giving z, then y, then x.
    const plat::Matrix withZ = plat::mat_multiply(plat::mat_rotation_z(45.0f * 0.017453292f), expected);
    const plat::Matrix got2 = plat::mat_rotation_quaternion(c.GetRotation());
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got2.m[r][k], withZ.m[r][k], 1e-5f) << r << "," << k;
    c.ResetRotation();
    EXPECT_EQ(c.GetRotation(), plat::Quat{});
}

TEST(Character, CountersGoThroughTheSession) {
    GameSession* saved = gGameSession;
    // Without a session, setting and erasing are ignored and reading gives 0.
    gGameSession = nullptr;
    Character::SetCounter("probeCounter", 5);
    EXPECT_EQ(Character::GetCounter("probeCounter"), 0);
    Character::EraseCounter("probeCounter");

    GameSession session;
    gGameSession = &session;
    Character::SetCounter("probeCounter", 5);
    EXPECT_EQ(Character::GetCounter("probeCounter"), 5);
    EXPECT_EQ(session.counters.Get("probeCounter"), 5);
    Character::EraseCounter("probeCounter");
    EXPECT_EQ(Character::GetCounter("probeCounter"), 0);
    // Erasing removes the entry itself; a counter merely set to 0 would also read as 0 above.
    EXPECT_TRUE(session.counters.Empty());
    // The session is a local object, so leaving the global pointing at it would hand later tests a
    // dead pointer. The checks above are EXPECT, which do not return early, so this line is
    // reached after a failed one.
    gGameSession = saved;
}

TEST(Character, SoundHelpersWithoutADeviceStartNothing) {
    CharacterProbe c;
    EXPECT_EQ(c.PlaySound("no such cue"), -1);
    // These calls have no result to compare; the test only needs them to return normally with such
    // handles.
    c.StopSound(-1000);
    c.SetSoundVolume(-1, 50);
    c.FadeSound(-1, 30, 0);
}

TEST(Character, ChildrenAreParkedWithCurrentHitPointsAndNotOwned) {
    // Created outside the parent's block so that it can still be read after the parent is
    // destroyed; the test deletes it itself.
    auto* child = new CharacterProbe();
    child->SetXY(50.0f, 60.0f);
    child->AddHitShape(3, kHitCircle, 5.0f, 0.0f, 2.0f);
    {
        CharacterProbe parent;
        parent.AddChild(child);
        parent.AddChild(nullptr);
        // The null child was ignored, not stored.
        ASSERT_EQ(parent.Children().size(), 1u);
        EXPECT_EQ(parent.Children()[0], child);
        // AddChild brought the world points up to date, 50 + 5, without an UpdateHitArea call
        // here.
        EXPECT_EQ(child->GetHitArea().Shapes()[0].worldPoints[0].x, 55.0f);
        EXPECT_EQ(child->GetHitArea().changed, 0);
    }
    // The parent's end did not take the child with it.
    EXPECT_EQ(child->GetHitArea().Shapes()[0].id, 3);
    delete child;
}

TEST(Character, TouchesUpdatesOnlyItsOwnArea) {
    CharacterProbe a;
    CharacterProbe b;
    a.AddHitShape(1, kHitCircle, 0.0f, 0.0f, 5.0f);
    b.AddHitShape(2, kHitBox, -3.0f, -3.0f, 3.0f, 3.0f);
    b.SetXY(100.0f, 100.0f);
    b.UpdateHitArea();
    a.SetXY(104.0f, 100.0f);
    // The circle around 104 with radius 5 reaches into the box spanning 97 to 103.
    EXPECT_TRUE(a.Touches(b));
    // b moved but its world points are used as they are.
    b.SetXY(300.0f, 100.0f);
    EXPECT_TRUE(a.Touches(b));
    a.SetXY(200.0f, 100.0f);
    // a was refreshed to 200 and misses the box, whose world points are still around 100.
    EXPECT_FALSE(a.Touches(b));
    b.UpdateHitArea();
    a.SetXY(296.0f, 100.0f);
    // b now spans 297 to 303. a's old points around 200 would miss it, so the hit shows that a is
    // refreshed with false passed too.
    EXPECT_TRUE(a.Touches(b, false));
}

TEST(Character, PartsWithoutANodeAreMissing) {
    CharacterProbe c;
    EXPECT_EQ(c.FindPart("arm"), -1);
    EXPECT_TRUE(c.partCache_.empty());
    float x = 1.0f;
    // A missing part leaves the output as it was, and a null pointer is accepted for a coordinate
    // that is not wanted.
    EXPECT_FALSE(c.GetPartXY("arm", &x, nullptr));
    EXPECT_EQ(x, 1.0f);
    // A missing part gives direction 0, unlike coinciding points, which give 1.
    EXPECT_EQ(c.DirectionBetweenParts("arm", "leg"), 0.0f);
    EXPECT_EQ(c.DirectionFromPart("arm", 0.0f, 0.0f), 0.0f);
    EXPECT_FALSE(c.AddHitShapeAtPart(1, kHitCircle, "arm", 5, 0));
    EXPECT_FALSE(c.AddHitShapeBetweenParts(1, kHitSegment, "arm", "leg", 5));
    // The refused calls must not leave a half-built shape behind.
    EXPECT_TRUE(c.GetHitArea().Shapes().empty());
}

} // namespace
