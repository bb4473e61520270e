// Keywords the two scene grammars store alike go through one table: each must land in the same
// field whichever version the file is, and an envelope after one is read in the file's own form.
#include "LightWave/LwSceneFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using LwSceneKeywordsTest = LwSceneFixture;

// One keyword example: the lines after the file header, the field they should reach, and its
// value. Whole-number fields are cast so that a single comparison in double serves all cases.
struct SharedCase {
    const char* lines;
    std::function<double(LwScene*)> read;
    double expected;
};

TEST_F(LwSceneKeywordsTest, SharedKeywordsLandInTheSameFieldInBothVersions) {
    // Angles are written in degrees and stored in radians, so "PLimits -45 30" gives 30 *
    // kLwSceneDegrees as the upper limit. BoneFalloffType stands before AddBone because it applies
    // to bones added after it.
    const SharedCase cases[] = {
        {"FramesPerSecond 24\n", [](LwScene* s) { return s->framesPerSecond; }, 24},
        {"AddNullObject A\nPLimits -45 30\n", [](LwScene* s) { return s->items->pitchLimits[1]; },
         30 * kLwSceneDegrees},
        {"AddNullObject A\nPJointStiffness 0.25\n", [](LwScene* s) { return s->items->stiffness[1]; }, 0.25},
        {"AddNullObject A\nDistanceDissolve 1\n",
         [](LwScene* s) { return double(s->items->object->distanceDissolve); }, 1},
        {"BoneFalloffType 5\nAddBone\nBoneRestDirection 0 90 0\n",
         [](LwScene* s) { return s->items->bone->restDirection[1]; }, 90 * kLwSceneDegrees},
        {"BoneFalloffType 5\nAddBone\n", [](LwScene* s) { return double(s->items->bone->falloffType); }, 5},
        {"AddLight\nLightRange 12.5\n", [](LwScene* s) { return s->items->light->range; }, 12.5},
        {"FogMinAmount 0.125\n", [](LwScene* s) { return s->fog->minAmount; }, 0.125},
        {"GlowRadius 3\n", [](LwScene* s) { return s->imageProcessing->glowRadius; }, 3},
        {"GlobalFlareIntensity 0.5\n", [](LwScene* s) { return s->globalLighting->globalFlareIntensity; },
         0.5},
    };
    for (const SharedCase& c : cases) {
        // The version 1 header is followed by an empty line, the version 3 header is not.
        for (const char* header : {"LWSC\n1\n\n", "LWSC\n3\n"}) {
            SCOPED_TRACE(std::string(header) + c.lines);
            LwScene* s = Load(std::string(header) + c.lines);
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(s->error, kLwOk);
            EXPECT_DOUBLE_EQ(c.read(s), c.expected);
        }
    }
}

TEST_F(LwSceneKeywordsTest, AnEnvelopeAfterASharedKeywordIsReadInTheFilesOwnForm) {
    // Both blocks hold one key of value 4; the keyword after each block must be read again.
    const std::string v1Block = "  1\n  1\n  4\n  0 0 0 0 0\nEndBehavior 1\n";
    // The number after the opening line is the key count. A key line starts with the value and the
    // time, so this is value 4 at time 0.
    const std::string v3Block = "{ Envelope\n  1\n  Key 4 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";
    const std::string cases[] = {
        "LWSC\n1\n\nFGDissolve (envelope)\n" + v1Block + "LastFrame 42\n",
        "LWSC\n3\nFGDissolve (envelope)\n" + v3Block + "LastFrame 42\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        LwScene* s = Load(text);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->error, kLwOk);
        // Both pointers are checked first, because a block read in the wrong form could leave no
        // envelope or one without keys.
        ASSERT_NE(s->compositing->dissolveEnvelope, nullptr);
        ASSERT_NE(s->compositing->dissolveEnvelope->first, nullptr);
        EXPECT_DOUBLE_EQ(s->compositing->dissolveEnvelope->first->value, 4);
        // Had the reader taken too few or too many lines for the block, LastFrame would be missed.
        EXPECT_EQ(s->lastFrame, 42);
    }
}

} // namespace
