/*
 * Feeds version 1 scene text to the loader and checks the scene built from it, above all motion
 * blocks, envelopes and items that refer to each other by number. LoadV1 adds the header to a
 * body, and Motion composes a motion block whose counts may be wrong on purpose. Motion keys keep
 * frame numbers, so lw_scene_eval_motion takes a frame, while lw_scene_eval_param takes seconds
 * and converts them with the scene's rate. With kLwSceneConvertMotions the same keys are also
 * turned into nine channels timed in seconds. Expected curve values and bone points are worked out
 * by hand next to their cases.
 */
#include "LightWave/LwSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

class LwSceneV1 : public LwSceneFixture {
protected:
    // An empty line follows the version line here. A test that needs the file to end at the
    // version calls Load itself. As each load replaces the scene, Item must be called again
    // afterwards.
    LwScene* LoadV1(const std::string& body, int32_t flags = 0) { return Load("LWSC\n1\n\n" + body, flags); }
};

// A motion block of nine-value keys: each key is "frame linear values...".
std::string Motion(const std::string& keyword, const std::string& keys, int count, int endBehaviour = 1,
                   int valuesPerKey = 9) {
    // Each key in the text is two lines, first the values, then the frame, the linear flag and
    // three curve parameters. The two counts are written as given and not compared with the keys,
    // which lets the malformed cases announce more or fewer than they supply.
    return keyword + " (unnamed)\n  " + std::to_string(valuesPerKey) + "\n  " + std::to_string(count) + "\n" +
           keys + "EndBehavior " + std::to_string(endBehaviour) + "\n";
}

TEST_F(LwSceneV1, PreviewRangeDefaultsToTheFrameRange) {
    // PreviewFirstFrame and a preview step are left out, so both are taken from the render range,
    // 5 and 2. The preview end is given and must keep its own 80 and not become 90.
    LwScene* s = LoadV1("FirstFrame 5\nLastFrame 90\nFrameStep 2\nPreviewLastFrame 80\nFramesPerSecond 24\n");
    ASSERT_EQ(s->error, kLwOk);
    EXPECT_EQ(s->previewFirstFrame, 5);
    EXPECT_EQ(s->previewLastFrame, 80);
    EXPECT_EQ(s->previewFrameStep, 2);
    EXPECT_DOUBLE_EQ(s->framesPerSecond, 24.0);

    // Nothing after the version line: a scene of defaults, not a failure.
    s = Load("LWSC\n1\n");
    ASSERT_EQ(s->error, kLwOk);
    EXPECT_EQ(s->previewFirstFrame, s->firstFrame);
    EXPECT_EQ(s->previewLastFrame, s->lastFrame);
    EXPECT_NE(s->fog, nullptr);
    EXPECT_EQ(s->items, nullptr);
}

TEST_F(LwSceneV1, LightsTakeIntegerColoursAndNegatedFlags) {
    // "(envelope)" in place of a number announces a block: values per key, number of keys, two
    // lines for each key, then EndBehavior. ShadowType follows directly and would be lost if the
    // block reader took one line too many.
    LwScene* s = LoadV1("AddLight\nLightName Sun\nLightColor 255 128 0\nNoDiffuse 1\nNoSpecular 0\n"
                        "LgtIntensity 0.75\nLightType 2\nConeAngle 30\nEdgeAngle (envelope)\n  1\n  1\n  10\n"
                        "  0 0 0 0 0\nEndBehavior 1\nShadowType 1\n");
    ASSERT_EQ(s->error, kLwOk);
    LwSceneItem* light = Item(1);
    ASSERT_EQ(light->kind, kLwItemLight);
    EXPECT_STREQ(light->name, "Sun");
    const LwSceneLight* l = light->light;
    EXPECT_NEAR(l->colour[0], 1.0f, 1e-6f);
    // Colours come as integers up to 255 and are scaled to 1, so 128 becomes about 0.502.
    EXPECT_NEAR(l->colour[1], 0.502f, 1e-3f);
    EXPECT_EQ(l->colour[2], 0.0f);
    // The file says what a light does not do and the record says what it does, so the 1 of
    // NoDiffuse is stored as 0 and the 0 of NoSpecular as 1.
    EXPECT_EQ(l->affectDiffuse, 0);
    EXPECT_EQ(l->affectSpecular, 1);
    EXPECT_DOUBLE_EQ(l->intensity, 0.75);
    EXPECT_EQ(l->type, 2);
    EXPECT_DOUBLE_EQ(l->coneAngle, 30 * kLwSceneDegrees);
    // Envelope key values are converted from degrees too; the line after the block is read again.
    ASSERT_NE(l->edgeAngleEnvelope, nullptr);
    EXPECT_DOUBLE_EQ(l->edgeAngleEnvelope->first->value, 10 * kLwSceneDegrees);
    EXPECT_EQ(l->shadowType, 1);
}

TEST_F(LwSceneV1, OneCameraMadeByItsFirstKeyword) {
    // No line adds a camera: ShowCamera, the first camera keyword, makes it. The later ones must
    // reuse it, or itemCount would exceed 1.
    LwScene* s =
        LoadV1("ShowCamera 1 2\nZoomFactor 3.2\nCameraMotion (unnamed)\n  9\n  1\n  0 0 -5 0 0 0 1 1 1\n"
               "  0 0 0 0 0\nEndBehavior 1\nCameraMotion (unnamed)\n  9\n  1\n  1 2 3 0 0 0 1 1 1\n"
               "  0 0 0 0 0\nEndBehavior 2\n");
    ASSERT_EQ(s->error, kLwOk);
    ASSERT_EQ(s->itemCount, 1);
    LwSceneItem* camera = Item(1);
    EXPECT_EQ(camera->kind, kLwItemCamera);
    EXPECT_STREQ(camera->name, "Camera");
    EXPECT_EQ(camera->visibility[1], 2);
    ASSERT_NE(camera->motion, nullptr);
    EXPECT_EQ(camera->motion->endBehaviour, 2); // the second block replaced the first
    EXPECT_DOUBLE_EQ(camera->motion->first->values[2], 3.0);
}

TEST_F(LwSceneV1, CameraFormatTables) {
    // The frame size depends on both numbers: at PixelAspectRatio 4, Resolution 3 gives 2880 by
    // 2304, while 7 leaves 640 by 480. Resolution -1 gives a quarter of that each way, 160 by 120.
    // CustomSize sets the size outright. FilmSize 14 gives the same aperture as no FilmSize line
    // at all, 0.15.
    struct Case {
        const char* lines;
        double aspect;
        int32_t width, height;
        double aperture;
    };
    const Case cases[] = {
        {"Resolution 0\nPixelAspectRatio 1\n", 0.9, 360, 243, 0.15},
        {"Resolution 1\nPixelAspectRatio 0\n", 0.859, 752, 480, 0.15},
        {"Resolution 3\nPixelAspectRatio 4\nFilmSize 5\n", 1.067, 2880, 2304, 0.0361},
        {"Resolution 7\nPixelAspectRatio 4\n", 1.067, 640, 480, 0.15}, // no multiplier: size unchanged
        {"Resolution -1\nPixelAspectRatio 9\nFilmSize 14\n", 1.0, 160, 120, 0.15},
        {"CustomSize 800 600\nPixelAspectRatio 2\nFilmSize 13\n", 1.0, 800, 600, 0.0064},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        LwScene* s = LoadV1(std::string("ShowCamera 1 1\n") + c.lines);
        ASSERT_EQ(s->error, kLwOk);
        const LwSceneCamera* cam = Item(1)->camera;
        EXPECT_DOUBLE_EQ(cam->pixelAspect, c.aspect);
        EXPECT_EQ(cam->frameWidth, c.width);
        EXPECT_EQ(cam->frameHeight, c.height);
        EXPECT_DOUBLE_EQ(cam->apertureHeight, c.aperture);
    }
    // "(envelope)" as a zoom factor is ignored and no block follows it.
    LwScene* s = LoadV1("ShowCamera 1 1\nZoomFactor (envelope)\nFirstFrame 7\n");
    EXPECT_DOUBLE_EQ(Item(1)->camera->zoomFactor, 3.2);
    // If the reader had expected an envelope block, it would have consumed this line as the
    // block's first.
    EXPECT_EQ(s->firstFrame, 7);
}

TEST_F(LwSceneV1, ParentsAndTargetsByNumber) {
    // Numbers count from 1. The objects are Body 1, Hand 2, Tail 3 and Self 4, although as items
    // they stand at 1, 4, 5 and 6. Hand targets object 3 before Tail has been read, so links can
    // be resolved only once the items they name exist.
    LwScene* s = LoadV1("LoadObject Objects\\Body.lwo\nAddBone\nBoneName Root\nAddBone\nBoneName Arm\n"
                        "ParentObject 1\nAddNullObject Hand\nParentObject 1\nTargetObject 3\n"
                        "AddNullObject Tail\nAddNullObject Self\nParentObject 4\nAddLight\nParentObject 2\n");
    ASSERT_EQ(s->error, kLwOk);
    LwSceneItem *body = Item(1), *root = Item(2), *arm = Item(3), *hand = Item(4), *tail = Item(5),
                *self = Item(6), *light = Item(7);
    // A bone without a parent number hangs from its object; with one, from that bone of its object.
    EXPECT_EQ(lw_scene_item_parent(s, root), body);
    EXPECT_EQ(lw_scene_item_parent(s, arm), root);
    EXPECT_EQ(root->bone->ownerId, body->id);
    EXPECT_EQ(arm->bone->ownerId, body->id);
    // Object numbers count objects only (bones and lights do not count).
    EXPECT_EQ(lw_scene_item_parent(s, hand), body);
    EXPECT_EQ(lw_scene_item_target(s, hand), tail);
    // Naming a target also switches the item's first controller to follow it.
    EXPECT_EQ(hand->controllers[0], kLwControlTarget);
    EXPECT_EQ(lw_scene_item_parent(s, light), hand);
    // An object naming itself as parent would loop: the link is dropped.
    EXPECT_EQ(lw_scene_item_parent(s, self), nullptr);
    EXPECT_EQ(lw_scene_item_parent(s, tail), nullptr);
}

TEST_F(LwSceneV1, MotionEvaluation) {
    // Position x: 0 at frame 0, 10 at frame 10 (TCB), 30 at frame 20 (linear into it).
    LwScene* s = LoadV1("AddNullObject Mover\n" + Motion("ObjectMotion",
                                                         "  0 0 0 0 0 0 1 1 1\n  0 0 0 0 0\n"
                                                         "  10 0 0 90 0 0 2 2 2\n  10 0 0 0 0\n"
                                                         "  30 0 0 180 0 0 1 1 1\n  20 1 0 0 0\n",
                                                         3));
    ASSERT_EQ(s->error, kLwOk);
    LwMotion* m = Item(1)->motion;
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->keyCount, 3);
    // The count is nine even though no channel list is built without kLwSceneConvertMotions, so it
    // must not be taken as the length of item->channels.
    EXPECT_EQ(Item(1)->channelCount, 9);
    // Angles are converted from degrees when the key is read, so evaluation needs no further
    // conversion.
    EXPECT_DOUBLE_EQ(m->first->next->values[3], 90 * kLwSceneDegrees);
    struct Case {
        int32_t kind;
        double frame;
        double x;
    };
    // First span (no key before k0, key after k1): out = 0.5 (a0 + b0) 10 = 10,
    // in = 10/20 (10 + 20) = 15; at u = 0.5: 5 + 0.125 * 10 - 0.125 * 15.
    const Case cases[] = {
        {kLwParamPosition, 0, 0.0},
        {kLwParamPosition, 10, 10.0},
        {kLwParamPosition, 5, 5.0 + 1.25 - 1.875},
        {kLwParamPosition, 15, 20.0}, // linear span
        {kLwParamPosition, 25, 30.0}, // past the last key: its values
        // Before the first key the first span goes on (u = -0.5): h2 = 1, h3 = -1.125, h4 = -0.375.
        {kLwParamPosition, -5, 10.0 - 1.125 * 10 - 0.375 * 15},
        {kLwParamScale, 20, 1.0},
        {kLwParamRotation, 10, 90 * kLwSceneDegrees},
    };
    // The two ends differ: frame 25 holds the last key's 30, while frame -5 continues the first
    // curve to 10 - 11.25 - 5.625 = -6.875. Inside the first span, frame 5 gives 4.375 and not the
    // linear 5.
    for (const Case& c : cases) {
        // Starting from -1 in each round keeps a result of the previous case from passing for this
        // one.
        double x = -1, y = -1, z = -1;
        lw_scene_eval_motion(s, m, c.kind, c.frame, &x, &y, &z);
        EXPECT_NEAR(x, c.x, 1e-9) << "kind " << c.kind << " frame " << c.frame;
    }
    // Other kinds write nothing.
    double x = -1, y = -1, z = -1;
    lw_scene_eval_motion(s, m, kLwParamPivotPosition, 5, &x, &y, &z);
    EXPECT_EQ(x, -1);
    // Seconds through the scene: frame = time x frames per second.
    lw_scene_eval_param(s, Item(1), kLwParamPosition, 0.5, &x, &y, &z);
    // 0.5 seconds at the default 30 frames per second is frame 15, halfway along the linear span
    // from 10 to 30.
    EXPECT_NEAR(x, 20.0, 1e-9);
}

TEST_F(LwSceneV1, OneKeyHoldsEverywhere) {
    LwScene* s =
        LoadV1("AddNullObject Still\n" + Motion("ObjectMotion", "  1 2 3 0 0 0 1 1 1\n  12 0 0 0 0\n", 1));
    ASSERT_EQ(s->error, kLwOk);
    // With one key there is no span to interpolate over, so frames before, at and after frame 12
    // must all give that key's values.
    for (double f : {-100.0, 0.0, 12.0, 500.0}) {
        double x, y, z;
        lw_scene_eval_motion(s, Item(1)->motion, kLwParamPosition, f, &x, &y, &z);
        EXPECT_EQ(x, 1.0) << f;
        EXPECT_EQ(z, 3.0) << f;
    }
}

TEST_F(LwSceneV1, MotionsBecomeNineChannels) {
    // At 10 frames per second the key at frame 20 lands at 2.0 seconds. The final 3 passed to
    // Motion is the end behaviour, which becomes each channel's post behaviour; the behaviour
    // before the first key is constant whatever the block says.
    LwScene* s = LoadV1("FramesPerSecond 10\nAddNullObject Mover\n" +
                            Motion("ObjectMotion",
                                   "  0 0 0 0 0 0 1 1 1\n  0 0 0.5 0.25 -0.5\n"
                                   "  4 5 6 90 0 0 2 2 2\n  20 1 0 0 0\n",
                                   2, 3),
                        kLwSceneConvertMotions);
    ASSERT_EQ(s->error, kLwOk);
    LwSceneItem* item = Item(1);
    int count = 0;
    // The list must be in channel order, 0 to 8, since the running count doubles as the expected
    // channel number.
    for (LwSceneEnvelope* e = item->channels; e; e = e->next, ++count) {
        EXPECT_EQ(e->channel, count);
        EXPECT_EQ(e->pre, kLwBehaviourConstant);
        EXPECT_EQ(e->post, 3);
        ASSERT_EQ(e->keyCount, 2);
        EXPECT_DOUBLE_EQ(e->first->time, 0.0);
        EXPECT_DOUBLE_EQ(e->last->time, 2.0);
        EXPECT_EQ(e->first->shape, kLwShapeTcb);
        EXPECT_DOUBLE_EQ(e->first->p[0], 0.5);
        EXPECT_DOUBLE_EQ(e->first->p[1], 0.25);
        EXPECT_DOUBLE_EQ(e->first->p[2], -0.5);
        EXPECT_EQ(e->last->shape, kLwShapeLinear); // the linear flag of the key ending the span
        EXPECT_EQ(e->cached, e->first);
    }
    EXPECT_EQ(count, 9);
    EXPECT_DOUBLE_EQ(lw_scene_find_channel(s, item, 2)->last->value, 6.0);
    EXPECT_DOUBLE_EQ(lw_scene_find_channel(s, item, 3)->last->value, 90 * kLwSceneDegrees);
    // The linear span evaluates the same through the channel and through the motion.
    double c = 0, x, y, z;
    // The channel is asked at 1.0 second and the motion at frame 10, the same moment at this rate.
    // Halfway from 0 to 4 both must give 2.
    lw_scene_eval_channel(s, lw_scene_find_channel(s, item, 0), 1.0, &c);
    lw_scene_eval_motion(s, item->motion, kLwParamPosition, 10, &x, &y, &z);
    EXPECT_NEAR(c, 2.0, 1e-9);
    EXPECT_NEAR(x, 2.0, 1e-9);

    // Without the flag only the motion is kept.
    s = LoadV1("AddNullObject Mover\n" + Motion("ObjectMotion", "  1 1 1 0 0 0 1 1 1\n  0 0 0 0 0\n", 1));
    EXPECT_NE(Item(1)->motion, nullptr);
    EXPECT_EQ(Item(1)->channels, nullptr);
}

TEST_F(LwSceneV1, MalformedMotionBlocks) {
    const std::string longName(1500, 'n');
    struct Case {
        const char* why;
        std::string body;
        int32_t error;
        // This separates a motion that was read but has no keys, 0, from no motion at all, -1. A
        // block cut short by the end of the file gives no motion, even when a complete key had
        // already been read.
        int32_t keys; // of the object's motion, -1 for none
    };
    const Case cases[] = {
        // A values-per-key count far above nine reads nine values and no more.
        {"huge values count",
         "AddNullObject A\n" +
             Motion("ObjectMotion", "  1 2 3 4 5 6 7 8 9 10 11 12\n  0 0 0 0 0\n", 1, 1, 100000),
         kLwOk, 1},
        {"negative values count",
         "AddNullObject A\n" + Motion("ObjectMotion", "  1 2 3\n  0 0 0 0 0\n", 1, 1, -4), kLwOk, 1},
        {"key count past the end",
         "AddNullObject A\nObjectMotion\n  9\n  2000000000\n  1 2 3 0 0 0 1 1 1\n  0 0 0 0 0\n", kLwErrFormat,
         -1},
        {"cut after the count", "AddNullObject A\nObjectMotion\n  9\n", kLwErrFormat, -1},
        {"no keys", "AddNullObject A\n" + Motion("ObjectMotion", "", 0), kLwOk, 0},
        {"motion without its item",
         Motion("ObjectMotion", "  1 2 3 0 0 0 1 1 1\n  0 0 0 0 0\n", 1) + "AddNullObject A\n", kLwOk, -1},
        {"long name line",
         "AddNullObject " + longName + "\n" + Motion("ObjectMotion", "  1 2 3 0 0 0 1 1 1\n  0 0 0 0 0\n", 1),
         kLwOk, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        LwScene* s = LoadV1(c.body, kLwSceneConvertMotions);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->error, c.error);
        // The object is looked up by kind because it has to exist in each case: a broken block
        // costs the motion but not the item. In the case where the block comes first, it belongs
        // to no item and is dropped.
        LwSceneItem* a = lw_scene_first_item(s, kLwItemObject, nullptr);
        ASSERT_NE(a, nullptr);
        // Leaves the round here because the checks below read through the motion pointer.
        if (c.keys < 0) {
            EXPECT_EQ(a->motion, nullptr);
            continue;
        }
        ASSERT_NE(a->motion, nullptr);
        EXPECT_EQ(a->motion->keyCount, c.keys);
        EXPECT_LT(std::strlen(a->name), size_t(kLwSceneText));
        double x = -1, y = -1, z = -1;
        lw_scene_eval_motion(s, a->motion, kLwParamScale, 3, &x, &y, &z);
        if (c.keys == 0) {
            EXPECT_EQ(x, 1.0); // no keys: at rest
        }
    }
    // The short values line keeps unit scale; the huge count read nine values.
    LoadV1("AddNullObject A\n" + Motion("ObjectMotion", "  1 2 3\n  0 0 0 0 0\n", 1, 1, 9));
    // Index 6 is the x scale. The line has only three values, and the missing scales must be 1,
    // since 0 would collapse the object.
    EXPECT_DOUBLE_EQ(Item(1)->motion->first->values[6], 1.0);
    EXPECT_DOUBLE_EQ(Item(1)->motion->first->values[0], 1.0);
    LoadV1("AddNullObject A\n" +
           Motion("ObjectMotion", "  1 2 3 4 5 6 7 8 9 10 11 12\n  0 0 0 0 0\n", 1, 1, 100000));
    // The ninth value is the last one stored; 10, 11 and 12 from the same line are ignored.
    EXPECT_DOUBLE_EQ(Item(1)->motion->first->values[8], 9.0);
    EXPECT_EQ(Item(1)->channelCount, 9);
    // A key line of fewer than five entries leaves the frame and parameters 0.
    LoadV1("AddNullObject A\n" + Motion("ObjectMotion", "  1 2 3 0 0 0 1 1 1\n  7 1 0 0\n", 1));
    // "7 1 0 0" has four entries, so neither the 7 nor the 1 is taken over, and the key stands at
    // frame 0 without the linear flag.
    EXPECT_EQ(Item(1)->motion->first->frame, 0);
    EXPECT_EQ(Item(1)->motion->first->linear, 0);
}

TEST_F(LwSceneV1, SettingsBlocksAndPlugins) {
    // The FirstFrame lines inside the plug-in blocks are bait: read as keywords they would change
    // firstFrame from its default of 1. "Lost" comes before any item and so has no owner, and
    // LastFrame 42 shows that reading goes on after the last block.
    LwScene* s = LoadV1("FogType 1\nFogMinDist 10\nFogMaxDist (envelope)\n  1\n  2\n  100\n  0 0 0 0 0\n"
                        "  200\n  30 0 0 0 0\nEndBehavior 4\nFogColor 0 51 255\nBackdropColor 255 255 255\n"
                        "SolidBackdrop 0\nBGImage Images\\sky.iff\nAmbientColor 51 51 51\nAmbIntensity 0.5\n"
                        "GlowEffect 1\nGlowRadius 4\n"
                        "Plugin ItemMotionHandler 1 Lost\nFirstFrame 99\nEndPlugin\n"
                        "AddNullObject A\nPlugin ItemMotionHandler 1 Wobble\nline one\nline  two\nEndPlugin\n"
                        "Plugin ShaderHandler 1 Ignored\nFirstFrame 98\nEndPlugin\nLastFrame 42\n");
    ASSERT_EQ(s->error, kLwOk);
    EXPECT_EQ(s->fog->type, 1);
    EXPECT_DOUBLE_EQ(s->fog->minDistance, 10);
    ASSERT_NE(s->fog->maxDistanceEnvelope, nullptr);
    const LwSceneEnvelope* e = s->fog->maxDistanceEnvelope;
    EXPECT_EQ(e->keyCount, 2);
    EXPECT_EQ(e->pre, kLwBehaviourConstant);
    // EndBehavior sets only what happens after the last key; before the first one the value is
    // constant.
    EXPECT_EQ(e->post, 4);
    EXPECT_DOUBLE_EQ(e->last->value, 200);
    EXPECT_DOUBLE_EQ(e->last->time, 1.0); // frame 30 at 30 frames per second
    EXPECT_NEAR(s->fog->colour[1], 0.2f, 1e-6f);
    EXPECT_EQ(s->fog->colour[2], 255 * 0.003921569f);
    EXPECT_EQ(s->backdrop->solid, 0);
    ASSERT_NE(s->compositing->background, nullptr);
    EXPECT_EQ(s->compositing->background->kind, kLwClipStill);
    EXPECT_STREQ(s->compositing->background->stillFile, "Images\\sky.iff");
    EXPECT_NEAR(s->globalLighting->ambientColour[0], 0.2f, 1e-6f);
    EXPECT_DOUBLE_EQ(s->globalLighting->ambientIntensity, 0.5);
    EXPECT_EQ(s->imageProcessing->glowEffect, 1);
    EXPECT_DOUBLE_EQ(s->imageProcessing->glowRadius, 4);
    // Plug-in blocks are read whole, with or without an owner, and their lines are no keywords.
    EXPECT_EQ(s->firstFrame, 1);
    EXPECT_EQ(s->lastFrame, 42);
    LwScenePlugin* p = Item(1)->plugins;
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->serverName, "Wobble");
    EXPECT_EQ(p->pluginClass, kLwPluginItemMotion);
    ASSERT_NE(p->data, nullptr);
    EXPECT_STREQ(p->data, "line one");
    // The lines are stored back to back, each with its own terminator, so the second starts 8 + 1
    // bytes in. Its double blank shows that the text is kept as written.
    EXPECT_STREQ(p->data + std::strlen("line one") + 1, "line  two");
    // The shader block after A leaves no entry, so "Wobble" is the only plug-in in the list.
    EXPECT_EQ(p->next, nullptr);
}

TEST_F(LwSceneV1, BoneRestPoints) {
    // One bone on an object: rest heading 90, position (1, 2, 3), length 2.
    // A chain: the child's terms come first, then its parent bone's.
    LwScene* s = LoadV1("LoadObject Body.lwo\nAddBone\nBoneRestPosition 1 2 3\nBoneRestDirection 90 0 0\n"
                        "BoneRestLength 2\nLoadObject Arm.lwo\nAddBone\nBoneRestPosition 0 0 2\n"
                        "BoneRestDirection 90 0 0\nAddBone\nParentObject 1\nBoneRestPosition 0 0 1\n"
                        "BoneRestLength 3\nPivotPoint 0 0 1\n");
    ASSERT_EQ(s->error, kLwOk);
    // Both points are read straight from the bone record, so loading must already have computed
    // them. For the single bone, heading 90 turns the length vector (0, 0, 2) into (2, 0, 0), and
    // adding (1, 2, 3) gives the tip (3, 2, 3).
    const LwSceneBone* single = Item(2)->bone;
    const LwSceneBone* child = Item(5)->bone;
    struct Case {
        const double* got;
        double want[3];
    };
    const Case cases[] = {
        {single->restBase, {1, 2, 3}},
        {single->restTip, {3, 2, 3}},
        // Child: T(-pivot) T(0, 0, 1) then Ry(90) T(0, 0, 2): base (0, 0, 0) -> (0, 0, 0) -> (0, 0, 2).
        {child->restBase, {0, 0, 2}},
        // Tip (0, 0, 3) -> (0, 0, 3) -> (3, 0, 2).
        {child->restTip, {3, 0, 2}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.got[i], c.want[i], 1e-9) << i;
    double m[16];
    lw_bone_rest_matrix(s, Item(1), m); // not a bone
    // In a 4 by 4 matrix, indexes 0, 5, 10 and 15 are the diagonal, so an item that is no bone
    // gets the identity, and the array is filled even then.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], i % 5 == 0 ? 1.0 : 0.0);
    EXPECT_EQ(lw_bone_rest_points(s, Item(1)), nullptr);
}

} // namespace
