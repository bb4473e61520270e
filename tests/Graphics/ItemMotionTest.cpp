#include "Graphics/ItemMotion.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwScene.h"
#include "Platform/GfxMath.h"
#include "Support/LwDiskOpener.h"
#include "Support/PlatformTestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

LwKeyValues Key(double time, double value, int shape, std::vector<double> params = {}) {
    LwKeyValues k;
    k.time = time;
    k.value = value;
    k.shape = shape;
    for (size_t i = 0; i < params.size() && i < 6; ++i)
        k.p[i] = params[i];
    return k;
}

// One channel's keys and behaviours, a time and the value expected there,
// worked out by hand from the span and behaviour rules.
struct EnvelopeCase {
    const char* name;
    std::vector<LwKeyValues> keys;
    int pre;
    int post;
    double time;
    double expected;
    double tolerance;
};

// Values 2 at time 0 and 10 at time 1 on a straight span.
std::vector<LwKeyValues> Ramp() {
    return {Key(0, 2, kLwShapeLinear), Key(1, 10, kLwShapeLinear)};
}

const std::vector<EnvelopeCase>& EnvelopeCases() {
    static const std::vector<EnvelopeCase> cases = {
        // Span shapes (the shape of the key that ends the span decides).
        {"linear", Ramp(), 1, 1, 0.25, 4.0, 1e-12},
        {"linear at a key", Ramp(), 1, 1, 1.0, 10.0, 1e-12},
        {"stepped holds the start value",
         {Key(0, 3, kLwShapeLinear), Key(2, 10, kLwShapeStepped)},
         1,
         1,
         1.9,
         3.0,
         1e-12},
        // TCB 0,0,0 through 0, 10, 0: outgoing tangent 10 at the first key, incoming 0 at the
        // peak; at u = 0.5 the Hermite basis gives 5 + 10/8.
        {"tcb",
         {Key(0, 0, kLwShapeTcb), Key(1, 10, kLwShapeTcb), Key(2, 0, kLwShapeTcb)},
         1,
         1,
         0.5,
         6.25,
         1e-12},
        // Tension 1 flattens both tangents: plain smoothstep, 5 at the middle.
        {"tcb tension",
         {Key(0, 0, kLwShapeTcb, {1}), Key(1, 10, kLwShapeTcb, {1})},
         1,
         1,
         0.25,
         1.5625,
         1e-12},
        // Hermite tangents out 4 (first key's parameter 2) and in 2 (last key's parameter 1):
        // 5 + 4/8 - 2/8.
        {"hermite",
         {Key(0, 0, kLwShapeHermite, {0, 4}), Key(1, 10, kLwShapeHermite, {2, 0})},
         1,
         1,
         0.5,
         5.25,
         1e-12},
        {"bezier",
         {Key(0, 0, kLwShapeBezier, {0, -8}), Key(1, 10, kLwShapeBezier, {4, 0})},
         1,
         1,
         0.5,
         3.5,
         1e-12},
        // 2-D Bezier with flat value handles a third of the span away in time: the time curve is
        // the identity and the value 10·(3s² - 2s³); the parameter search stops within 1e-4.
        {"2-D bezier",
         {Key(0, 0, kLwShapeBezier2, {0, 0, 1.0 / 3, 0}), Key(1, 10, kLwShapeBezier2, {-1.0 / 3, 0, 0, 0})},
         1,
         1,
         0.25,
         1.5625,
         2e-3},
        // Behaviours before the first key and after the last.
        {"pre reset", Ramp(), 0, 1, -0.5, 0.0, 0},
        {"post reset", Ramp(), 1, 0, 1.5, 0.0, 0},
        {"pre constant", Ramp(), 1, 1, -3.0, 2.0, 0},
        {"post constant", Ramp(), 1, 1, 7.0, 10.0, 0},
        {"pre repeat", Ramp(), 2, 1, -0.75, 4.0, 1e-12},
        {"post repeat", Ramp(), 1, 2, 2.25, 4.0, 1e-12},
        {"pre oscillate", Ramp(), 3, 1, -0.25, 4.0, 1e-12},
        {"post oscillate", Ramp(), 1, 3, 1.25, 8.0, 1e-12},
        {"post oscillate, even count", Ramp(), 1, 3, 2.25, 4.0, 1e-12},
        {"pre offset repeat", Ramp(), 4, 1, -0.75, -4.0, 1e-12},
        {"post offset repeat", Ramp(), 1, 4, 2.5, 22.0, 1e-12},
        {"pre linear", Ramp(), 5, 1, -0.5, -2.0, 1e-12},
        {"post linear", Ramp(), 1, 5, 1.5, 14.0, 1e-12},
        // A curved end key extends along its stored tangent (parameter 5 before, 4 after).
        {"pre linear, curved first key",
         {Key(0, 2, kLwShapeTcb, {0, 0, 0, 0, 3}), Key(1, 10, kLwShapeTcb)},
         5,
         1,
         -1.0,
         -1.0,
         1e-12},
        {"post linear, curved last key",
         {Key(0, 2, kLwShapeTcb), Key(1, 10, kLwShapeTcb, {0, 0, 0, 6, 0})},
         1,
         5,
         2.0,
         16.0,
         1e-12},
    };
    return cases;
}

ItemMotion MotionWithPositionX(const EnvelopeCase& c) {
    ItemMotion m;
    m.GetChannel(ItemMotion::kPositionX).pre = c.pre;
    m.GetChannel(ItemMotion::kPositionX).post = c.post;
    for (const LwKeyValues& k : c.keys)
        m.SetKey(ItemMotion::kPositionX, k);
    return m;
}

// The item's nose (+z) after its rotation.
plat::Vec3 Nose(const Transform& t) {
    Transform r;
    r.rotation = t.rotation;
    return plat::vec3_transform_coord({0, 0, 1}, r.ToMatrix());
}

TEST(ItemMotionTest, EverySpanShapeAndBehaviourAtChosenTimes) {
    for (const EnvelopeCase& c : EnvelopeCases()) {
        const ItemMotion m = MotionWithPositionX(c);
        EXPECT_NEAR(m.EvalPositionX(c.time), c.expected, c.tolerance) << c.name;
        // The transform carries the channel as a float.
        EXPECT_NEAR(m.Evaluate(c.time).position.x, c.expected, c.tolerance + 1e-5) << c.name;
    }
}

TEST(ItemMotionTest, NoKeysGiveTheIdentityWithScaleOne) {
    const Transform t = ItemMotion().Evaluate(12.5);
    EXPECT_EQ(t.position.x, 0.0f);
    EXPECT_EQ(t.position.y, 0.0f);
    EXPECT_EQ(t.position.z, 0.0f);
    EXPECT_EQ(t.rotation.x, 0.0f);
    EXPECT_EQ(t.rotation.y, 0.0f);
    EXPECT_EQ(t.rotation.z, 0.0f);
    EXPECT_EQ(t.rotation.w, 1.0f);
    EXPECT_EQ(t.scale.x, 1.0f);
    EXPECT_EQ(t.scale.y, 1.0f);
    EXPECT_EQ(t.scale.z, 1.0f);
}

TEST(ItemMotionTest, ControllersChooseWhereHeadingAndPitchComeFrom) {
    struct Case {
        int controller;
        double expected;
    };
    // Keyframes (0) and inverse kinematics (3) read the channel; the default (4), targeting (1)
    // and unknown values give 0.
    const Case cases[] = {{0, 0.5}, {3, 0.5}, {4, 0.0}, {1, 0.0}, {7, 0.0}};
    for (const Case& c : cases) {
        ItemMotion m;
        m.SetKey(ItemMotion::kHeading, Key(0, 0.5, kLwShapeLinear));
        m.SetKey(ItemMotion::kPitch, Key(0, 0.5, kLwShapeLinear));
        m.SetControllers(c.controller, c.controller);
        EXPECT_DOUBLE_EQ(m.EvalHeading(1.0), c.expected) << c.controller;
        EXPECT_DOUBLE_EQ(m.EvalPitch(1.0), c.expected) << c.controller;
    }
    // The bank channel has no controller.
    ItemMotion m;
    m.SetKey(ItemMotion::kBank, Key(0, 0.25, kLwShapeLinear));
    EXPECT_DOUBLE_EQ(m.EvalBank(3.0), 0.25);
}

TEST(ItemMotionTest, EvaluateBuildsTheRotationFromHeadingPitchBankAndKeepsThePivot) {
    ItemMotion m;
    m.SetControllers(ItemMotion::kControllerKeyframes, ItemMotion::kControllerKeyframes);
    m.SetKey(ItemMotion::kHeading, Key(0, kPi / 2, kLwShapeLinear));
    m.SetKey(ItemMotion::kScaleY, Key(0, 3, kLwShapeLinear));
    m.SetPivotPosition(1, 2, 3);
    m.SetPivotRotation(0, kPi / 2, 0);
    const Transform t = m.Evaluate(0);
    // A quarter turn of heading points the nose along +x.
    const plat::Vec3 nose = Nose(t);
    EXPECT_NEAR(nose.x, 1.0f, 1e-6);
    EXPECT_NEAR(nose.z, 0.0f, 1e-6);
    EXPECT_EQ(t.scale.x, 1.0f);
    EXPECT_EQ(t.scale.y, 3.0f);
    EXPECT_EQ(t.pivotPosition.x, 1.0f);
    EXPECT_EQ(t.pivotPosition.z, 3.0f);
    const plat::Quat expected = plat::quat_rotation_yaw_pitch_roll(0.0f, static_cast<float>(kPi / 2), 0.0f);
    EXPECT_EQ(t.pivotRotation.x, expected.x);
    EXPECT_EQ(t.pivotRotation.w, expected.w);
}

// Align-to-path must turn the nose along the direction of travel. Each case moves the item
// linearly from the origin to `to` in one second.
TEST(ItemMotionTest, AlignToPathPointsTheNoseAlongThePath) {
    struct Case {
        plat::Vec3 to;
        double heading;
        double pitch;
    };
    const double climb = std::atan2(1.0, std::sqrt(2.0));
    const Case cases[] = {
        {{0, 0, 4}, 0.0, 0.0},  {{4, 0, 0}, kPi / 2, 0.0},    {{-4, 0, 0}, -kPi / 2, 0.0},
        {{0, 0, -4}, kPi, 0.0}, {{1, 1, 1}, kPi / 4, -climb}, {{0, -3, 3}, 0.0, kPi / 4},
    };
    for (const Case& c : cases) {
        ItemMotion m;
        m.SetControllers(ItemMotion::kControllerAlignToPath, ItemMotion::kControllerAlignToPath);
        m.SetLookAhead(0.1);
        const float to[3] = {c.to.x, c.to.y, c.to.z};
        for (int axis = 0; axis < 3; ++axis) {
            m.SetKey(axis, Key(0, 0, kLwShapeLinear));
            m.SetKey(axis, Key(1, to[axis], kLwShapeLinear));
        }
        EXPECT_NEAR(m.EvalHeading(0.5), c.heading, 1e-6) << c.to.x << " " << c.to.y << " " << c.to.z;
        EXPECT_NEAR(m.EvalPitch(0.5), c.pitch, 1e-6) << c.to.x << " " << c.to.y << " " << c.to.z;
        const plat::Vec3 nose = Nose(m.Evaluate(0.5));
        const float len = std::sqrt(c.to.x * c.to.x + c.to.y * c.to.y + c.to.z * c.to.z);
        EXPECT_NEAR(nose.x, c.to.x / len, 1e-5);
        EXPECT_NEAR(nose.y, c.to.y / len, 1e-5);
        EXPECT_NEAR(nose.z, c.to.z / len, 1e-5);
    }
}

TEST(ItemMotionTest, AlignToPathWithoutMovementGivesZero) {
    ItemMotion moving;
    moving.SetControllers(ItemMotion::kControllerAlignToPath, ItemMotion::kControllerAlignToPath);
    moving.SetKey(ItemMotion::kPositionX, Key(0, 0, kLwShapeLinear));
    moving.SetKey(ItemMotion::kPositionX, Key(1, 5, kLwShapeLinear));
    moving.SetKey(ItemMotion::kPositionY, Key(0, 0, kLwShapeLinear));
    moving.SetKey(ItemMotion::kPositionY, Key(1, 5, kLwShapeLinear));
    // Look-ahead 0 compares a position with itself.
    EXPECT_EQ(moving.EvalHeading(0.5), 0.0);
    EXPECT_EQ(moving.EvalPitch(0.5), 0.0);
    // Past the last key the item stands still.
    moving.SetLookAhead(0.5);
    EXPECT_EQ(moving.EvalHeading(3.0), 0.0);
    EXPECT_EQ(moving.EvalPitch(3.0), 0.0);
}

TEST(ItemMotionTest, KeysStaySortedAndASecondKeyAtOneTimeReplacesTheFirst) {
    ItemMotion m;
    m.SetKey(ItemMotion::kPositionZ, Key(2, 20, kLwShapeLinear));
    m.SetKey(ItemMotion::kPositionZ, Key(0, 0, kLwShapeLinear));
    m.SetKey(ItemMotion::kPositionZ, Key(1, 5, kLwShapeLinear));
    m.SetKey(ItemMotion::kPositionZ, Key(1, 10, kLwShapeLinear));
    const std::vector<LwKeyValues>& keys = m.GetChannel(ItemMotion::kPositionZ).keys;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].value, 10.0);
    EXPECT_DOUBLE_EQ(m.EvalPositionZ(1.5), 15.0);
}

TEST(ItemMotionTest, CopiesAreDeep) {
    ItemMotion a;
    a.SetKey(ItemMotion::kScaleX, Key(0, 2, kLwShapeLinear));
    ItemMotion b = a;
    b.SetKey(ItemMotion::kScaleX, Key(0, 4, kLwShapeLinear));
    EXPECT_EQ(a.EvalScaleX(0), 2.0);
    EXPECT_EQ(b.EvalScaleX(0), 4.0);
    a = b;
    b.SetKey(ItemMotion::kScaleX, Key(0, 8, kLwShapeLinear));
    EXPECT_EQ(a.EvalScaleX(0), 4.0);
}

// Scene files written into a temporary current folder and read by the scene library.
class ItemMotionSceneTest : public ::testing::Test {
protected:
    void SetUp() override { lw_set_file_opener(LwTestDiskOpen); }
    void TearDown() override { lw_set_file_opener(nullptr); }

    // The motion of item `id` of a version-3 scene with the given body.
    ItemMotion Load(const std::string& body, int id = 1, int version = 3) {
        {
            std::ofstream out("s.lws", std::ios::binary);
            out << "LWSC\n" << version << "\n\n" << body;
        }
        LwScene* scene = lw_scene_load("s.lws", 0, nullptr);
        ItemMotion m;
        EXPECT_NE(scene, nullptr);
        if (scene == nullptr)
            return m;
        EXPECT_EQ(scene->error, 0);
        m.Load(scene, lw_scene_find_item(scene, id));
        lw_scene_free(&scene);
        return m;
    }

    static std::string KeyLine(const LwKeyValues& k) {
        char line[256];
        std::snprintf(line, sizeof line, "  Key %.17g %.17g %d %.17g %.17g %.17g %.17g %.17g %.17g\n",
                      k.value, k.time, k.shape, k.p[0], k.p[1], k.p[2], k.p[3], k.p[4], k.p[5]);
        return line;
    }

    // A null object whose channel `index` holds the keys.
    static std::string NullWithChannel(int index, const std::vector<LwKeyValues>& keys, int pre, int post,
                                       const std::string& extra = "") {
        std::string s = "AddNullObject Mover\n" + extra + "ObjectMotion\nNumChannels 1\nChannel " +
                        std::to_string(index) + "\n{ Envelope\n  " + std::to_string(keys.size()) + "\n";
        for (const LwKeyValues& k : keys)
            s += KeyLine(k);
        s += "  Behaviors " + std::to_string(pre) + " " + std::to_string(post) + "\n}\n";
        return s;
    }

    PlatformTestFolder folder;
};

TEST_F(ItemMotionSceneTest, ChannelsLoadedFromASceneFileEvaluateLikeTheirKeys) {
    for (const EnvelopeCase& c : EnvelopeCases()) {
        // Stored tangents replace parameters 4 and 5 when a scene is read; those cases follow.
        if (c.keys.front().p[4] != 0 || c.keys.back().p[3] != 0)
            continue;
        const ItemMotion m = Load(NullWithChannel(ItemMotion::kPositionX, c.keys, c.pre, c.post));
        EXPECT_NEAR(m.EvalPositionX(c.time), c.expected, c.tolerance) << c.name;
    }
    // Past a curved end the line follows the tangent stored at reading: half of (1 + 1) times
    // the span's rise of 8 for TCB keys 2 and 10 one second apart.
    const std::vector<LwKeyValues> tcb = {Key(0, 2, kLwShapeTcb), Key(1, 10, kLwShapeTcb)};
    EXPECT_NEAR(Load(NullWithChannel(ItemMotion::kPositionX, tcb, 5, 5)).EvalPositionX(-1.0), -6.0, 1e-12);
    EXPECT_NEAR(Load(NullWithChannel(ItemMotion::kPositionX, tcb, 5, 5)).EvalPositionX(2.0), 18.0, 1e-12);
}

TEST_F(ItemMotionSceneTest, EveryChannelLandsInItsPlace) {
    for (int k = 0; k < ItemMotion::kChannelCount; ++k) {
        ItemMotion m = Load(NullWithChannel(k, {Key(0, 0.25, kLwShapeLinear), Key(1, 0.75, kLwShapeLinear)},
                                            1, 1, "HController 0\nPController 0\n"));
        const double values[9] = {m.EvalPositionX(0.5), m.EvalPositionY(0.5), m.EvalPositionZ(0.5),
                                  m.EvalHeading(0.5),   m.EvalPitch(0.5),     m.EvalBank(0.5),
                                  m.EvalScaleX(0.5),    m.EvalScaleY(0.5),    m.EvalScaleZ(0.5)};
        for (int i = 0; i < 9; ++i)
            EXPECT_DOUBLE_EQ(values[i], i == k ? 0.5 : (i >= 6 ? 1.0 : 0.0))
                << "channel " << k << " value " << i;
    }
}

TEST_F(ItemMotionSceneTest, ALaterKeyAtTheSameTimeWins) {
    const ItemMotion m = Load(NullWithChannel(
        0, {Key(0, 1, kLwShapeLinear), Key(0, 5, kLwShapeLinear), Key(1, 10, kLwShapeLinear)}, 1, 1));
    EXPECT_EQ(m.GetChannel(ItemMotion::kPositionX).keys.size(), 2u);
    EXPECT_DOUBLE_EQ(m.EvalPositionX(0.5), 7.5);
}

TEST_F(ItemMotionSceneTest, ControllersLookAheadAndPivotComeFromTheItem) {
    const ItemMotion m = Load("AddNullObject A\nHController 2\nPController 3\nPathAlignLookAhead 0.25\n"
                              "PivotPosition 1 2 3\nPivotRotation 90 0 45\n");
    EXPECT_EQ(m.GetHeadingController(), 2);
    EXPECT_EQ(m.GetPitchController(), 3);
    EXPECT_EQ(m.GetLookAhead(), 0.25);
    EXPECT_EQ(m.GetPivotPosition()[1], 2.0);
    EXPECT_NEAR(m.GetPivotRotation()[0], kPi / 2, 1e-12);
    EXPECT_NEAR(m.GetPivotRotation()[2], kPi / 4, 1e-12);
    // An item without motion keeps the channel defaults.
    EXPECT_EQ(m.EvalScaleZ(3.0), 1.0);
    EXPECT_EQ(m.EvalPositionZ(3.0), 0.0);
}

// Version-1 files keep one list of nine-value keys per item; the motion is made of the channels
// converted from it (frames become seconds, degrees radians).
TEST_F(ItemMotionSceneTest, AVersionOneMotionBecomesChannels) {
    const char* body = "FramesPerSecond 30\nAddNullObject Mover\nObjectMotion (unnamed)\n9\n2\n"
                       "0 0 0 0 0 0 1 1 1\n0 0 0 0 0\n"
                       "3 0 0 90 0 0 1 2 1\n30 1 0 0 0\n"
                       "EndBehavior 1\n";
    const ItemMotion m = Load(body, 1, 1);
    EXPECT_NEAR(m.EvalPositionX(0.5), 1.5, 1e-12);
    EXPECT_NEAR(m.EvalHeading(0.5), kPi / 4, 1e-9);
    EXPECT_NEAR(m.EvalScaleY(0.5), 1.5, 1e-12);
    EXPECT_NEAR(m.EvalPositionX(2.0), 3.0, 1e-12) << "constant after the last key";
}

// The test scene that decides the path-alignment signs: a ship flying from the origin to
// (4, 2, 4) in one second must point its nose (+z) along that line.
TEST_F(ItemMotionSceneTest, AShipAlignedToItsPathFacesWhereItFlies) {
    const char* body = "AddNullObject Ship\nHController 2\nPController 2\nPathAlignLookAhead 0.1\n"
                       "ObjectMotion\nNumChannels 3\n"
                       "Channel 0\n{ Envelope\n  2\n  Key 0 0 3 0 0 0 0 0 0\n  Key 4 1 3 0 0 0 0 0 0\n"
                       "  Behaviors 1 1\n}\n"
                       "Channel 1\n{ Envelope\n  2\n  Key 0 0 3 0 0 0 0 0 0\n  Key 2 1 3 0 0 0 0 0 0\n"
                       "  Behaviors 1 1\n}\n"
                       "Channel 2\n{ Envelope\n  2\n  Key 0 0 3 0 0 0 0 0 0\n  Key 4 1 3 0 0 0 0 0 0\n"
                       "  Behaviors 1 1\n}\n";
    const ItemMotion m = Load(body);
    EXPECT_NEAR(m.EvalHeading(0.5), kPi / 4, 1e-9);
    EXPECT_NEAR(m.EvalPitch(0.5), -std::atan2(2.0, std::sqrt(32.0)), 1e-6);
    const plat::Vec3 nose = Nose(m.Evaluate(0.5));
    EXPECT_NEAR(nose.x, 4.0f / 6.0f, 1e-5);
    EXPECT_NEAR(nose.y, 2.0f / 6.0f, 1e-5);
    EXPECT_NEAR(nose.z, 4.0f / 6.0f, 1e-5);
}

} // namespace
