/*
 * Loads version 3 scene texts through the fixture and checks the items, settings, envelopes,
 * plugins and clips that come out. Envelope builds the text of one envelope block, and LoadV3 puts
 * the header in front of a body, writes the file and loads it. Many bodies end with a plain
 * keyword such as LastFrame, whose value shows that the block before it was read to its proper
 * end. Loading again frees the previous scene, so pointers into a scene must not be used after the
 * next load.
 */
#include "LightWave/LwSceneFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using LwSceneV3 = LwSceneFixture;

// The count is written as given and not derived from the keys, so a caller has to keep it equal to
// the number of Key lines.
std::string Envelope(const std::string& keys, int count,
                     const std::string& behaviours = "  Behaviors 1 1\n") {
    return "{ Envelope\n  " + std::to_string(count) + "\n" + keys + behaviours + "}\n";
}

TEST_F(LwSceneV3, SceneAndItemSettings) {
    LwScene* s =
        LoadV3("FirstFrame 10\nLastFrame 250\nFrameStep 2\nPreviewFirstFrame 12\nPreviewLastFrame 240\n"
               "PreviewFrameStep 3\nFramesPerSecond 25.0\nCurrentFrame 7\nCurrentObject 1\n"
               "AddNullObject Hull\nShowObject 6 2\nPivotPosition 0.5 -1 2\nPivotRotation 180 45 0\n"
               "HController 2\nPController 2\nBController 1\nPathAlignLookAhead 0.25\n"
               "HLimits -90 90\nBJointStiffness 0.5\nGoalStrength 3\nIKAnchor 1\nFullTimeIK 1\n"
               "ShadowOptions 7\nMorphTarget 2\nMaxDissolveDistance 9.5\nPolygonSize 0.75\n"
               "AddNullObject Follower\nParentItem 10000000\nTargetObject 2\nGoalObject 2\n"
               "firstframe 99\nFirstFrameX 98\n");
    ASSERT_EQ(s->error, kLwOk);
    // The last two lines of the body spell this keyword in lower case and with an extra letter.
    // The value stays 10, so keywords are compared as whole words and with their case.
    EXPECT_EQ(s->firstFrame, 10);
    EXPECT_EQ(s->lastFrame, 250);
    EXPECT_EQ(s->frameStep, 2);
    EXPECT_EQ(s->previewFirstFrame, 12);
    EXPECT_EQ(s->previewLastFrame, 240);
    EXPECT_EQ(s->previewFrameStep, 3);
    EXPECT_DOUBLE_EQ(s->framesPerSecond, 25.0);
    EXPECT_EQ(s->currentFrame, 7);
    EXPECT_EQ(s->currentObject, 1);

    // Item counts from 1 in file order, across objects, lights, cameras and bones alike.
    LwSceneItem* hull = Item(1);
    EXPECT_EQ(hull->visibility[0], 6);
    EXPECT_EQ(hull->visibility[1], 2);
    EXPECT_DOUBLE_EQ(hull->pivotPosition[0], 0.5);
    EXPECT_DOUBLE_EQ(hull->pivotPosition[1], -1);
    EXPECT_DOUBLE_EQ(hull->pivotRotation[0], 180 * kLwSceneDegrees);
    EXPECT_DOUBLE_EQ(hull->pivotRotation[1], 45 * kLwSceneDegrees);
    // The three entries are heading, pitch and bank. The file's 2 means align to path and its 1
    // means target.
    EXPECT_EQ(hull->controllers[0], kLwControlAlignToPath);
    EXPECT_EQ(hull->controllers[1], kLwControlAlignToPath);
    EXPECT_EQ(hull->controllers[2], kLwControlTarget);
    EXPECT_DOUBLE_EQ(hull->lookAhead, 0.25);
    EXPECT_DOUBLE_EQ(hull->headingLimits[0], -90 * kLwSceneDegrees);
    EXPECT_DOUBLE_EQ(hull->headingLimits[1], 90 * kLwSceneDegrees);
    EXPECT_DOUBLE_EQ(hull->stiffness[2], 0.5);
    EXPECT_DOUBLE_EQ(hull->goalStrength, 3);
    EXPECT_EQ(hull->ikAnchor, 1);
    EXPECT_EQ(hull->fullTimeIk, 1);
    // Settings that belong to objects are kept in a record of their own, which a null object has
    // as well.
    EXPECT_EQ(hull->object->shadowOptions, 7);
    EXPECT_EQ(hull->object->morphTarget, 2);
    EXPECT_DOUBLE_EQ(hull->object->maxDissolveDistance, 9.5);
    EXPECT_DOUBLE_EQ(hull->object->polygonSize, 0.75);

    LwSceneItem* follower = Item(2);
    // ParentItem is written in hexadecimal. The digits after the leading 1 count from 0, so
    // 10000000 is the first object, Hull.
    EXPECT_EQ(follower->parentRef, 0x10000000);
    EXPECT_EQ(lw_scene_item_parent(s, follower), hull);
    // TargetObject gets the object mark added to its number, while GoalObject below is kept as
    // written.
    EXPECT_EQ(uint32_t(follower->targetRef), 0x10000002u);
    EXPECT_EQ(follower->goalRef, 2);
}

TEST_F(LwSceneV3, KeywordsWithoutTheirItemAreIgnored) {
    // These settings need a current item, light, bone or camera, and there is none yet. They are
    // dropped without an error and must not be applied to the item added afterwards.
    LwScene* s = LoadV3("ShowObject 4 4\nBoneName Lost\nLightColor 0 0 0\nZoomFactor 9\nPivotPosition 1 1 1\n"
                        "ExcludeLight 20000000\nObjectMotion\nNumChannels 0\nAddNullObject First\n");
    ASSERT_EQ(s->error, kLwOk);
    ASSERT_EQ(s->itemCount, 1);
    EXPECT_EQ(Item(1)->visibility[0], 0);
    EXPECT_DOUBLE_EQ(Item(1)->pivotPosition[0], 0);
}

TEST_F(LwSceneV3, AnglesInDegreesOrEnvelopesAsWritten) {
    LwScene* s = LoadV3("AddLight\nLightConeAngle 45\nLightEdgeAngle (envelope)\n" +
                        Envelope("  Key 45 0 0 0 0 0 0 0 0\n", 1) +
                        "LightIntensity 0.8\nLightType 2\nAffectDiffuse 0\n");
    ASSERT_EQ(s->error, kLwOk);
    LwSceneLight* l = Item(1)->light;
    EXPECT_DOUBLE_EQ(l->coneAngle, 45 * 0.01745329251994);
    // The line has no number, just "(envelope)", so the plain field keeps its default of 5
    // degrees.
    EXPECT_DOUBLE_EQ(l->edgeAngle, 5 * kLwSceneDegrees);
    ASSERT_NE(l->edgeAngleEnvelope, nullptr);
    // Keys stay as written, in degrees, although the plain field is in radians. Code that reads
    // both has to convert one of them.
    EXPECT_DOUBLE_EQ(l->edgeAngleEnvelope->first->value, 45);
    EXPECT_DOUBLE_EQ(l->intensity, 0.8);
    EXPECT_EQ(l->type, 2);
    EXPECT_EQ(l->affectDiffuse, 0);
}

TEST_F(LwSceneV3, FogKeywordsAndTheirAliases) {
    struct Case {
        const char* line;
        // A pointer to member lets one loop check a different field for each line.
        double LwFogSettings::*field;
        double value;
    } cases[] = {
        {"FogMinDist 5", &LwFogSettings::minDistance, 5},
        {"FogMinDistance 6", &LwFogSettings::minDistance, 6},
        {"FogMaxDist 50", &LwFogSettings::maxDistance, 50},
        {"FogMaxDistance 60", &LwFogSettings::maxDistance, 60},
        {"FogMinAmount 0.1", &LwFogSettings::minAmount, 0.1},
        {"FogMaxAmount 0.9", &LwFogSettings::maxAmount, 0.9},
    };
    // Two spellings share one field, so each line gets a scene of its own; in a common scene the
    // second would hide a failure of the first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LwScene* s = LoadV3(std::string(c.line) + "\nFogType 1\nBackdropFog 1\nFogColor 0.25 0.5 1\n");
        ASSERT_EQ(s->error, kLwOk);
        EXPECT_DOUBLE_EQ(s->fog->*c.field, c.value);
        EXPECT_EQ(s->fog->type, 1);
        EXPECT_EQ(s->fog->backdropFog, 1);
        EXPECT_FLOAT_EQ(s->fog->colour[1], 0.5f);
    }
    LwScene* s = LoadV3("FogMaxDistance (envelope)\n" + Envelope("  Key 3 0 0 0 0 0 0 0 0\n", 1));
    ASSERT_EQ(s->error, kLwOk);
    ASSERT_NE(s->fog->maxDistanceEnvelope, nullptr);
    // As with angles, an envelope leaves the plain field at its default, here 1.
    EXPECT_DOUBLE_EQ(s->fog->maxDistance, 1.0);
}

TEST_F(LwSceneV3, ColourEnvelopesChainRedGreenBlue) {
    LwScene* s =
        LoadV3("AddLight\nLightColor (envelope)\n" + Envelope("  Key 0.1 0 0 0 0 0 0 0 0\n", 1) +
               Envelope("  Key 0.2 0 0 0 0 0 0 0 0\n", 1) + Envelope("  Key 0.3 0 0 0 0 0 0 0 0\n", 1) +
               "AmbientColor 0.5 0.25 0\nAmbientIntensity 0.4\n");
    ASSERT_EQ(s->error, kLwOk);
    // The blocks follow each other in the file and are chained in that order, so red is the head,
    // then green, then blue. The chain has to end after the third.
    LwSceneEnvelope* e = Item(1)->light->colourEnvelope;
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->next, nullptr);
    ASSERT_NE(e->next->next, nullptr);
    EXPECT_EQ(e->next->next->next, nullptr);
    EXPECT_DOUBLE_EQ(e->next->next->first->value, 0.3);
    // The plain colour is untouched by the envelopes and stays at 1.
    EXPECT_FLOAT_EQ(Item(1)->light->colour[0], 1.0f);
    EXPECT_FLOAT_EQ(s->globalLighting->ambientColour[1], 0.25f);
    EXPECT_DOUBLE_EQ(s->globalLighting->ambientIntensity, 0.4);
}

TEST_F(LwSceneV3, MotionChannelsWithShapesAndBehaviours) {
    LwScene* s =
        LoadV3("AddNullObject Ship\nObjectMotion\nNumChannels 2\nChannel 1\n" +
               Envelope("  Key 0 0 0 0 0 0 0 0 0\n  Key 4 1 3 0 0 0 0 0 0\n  Key 4 2 4 0 0 0 0 0 0\n", 3,
                        "  Behaviors 2 5\n") +
               "Channel 5\n" + Envelope("  Key 1.5 0 1 0.5 -0.5 0 0 0 0\n", 1) + "FirstFrame 3\n");
    ASSERT_EQ(s->error, kLwOk);
    LwSceneItem* ship = Item(1);
    EXPECT_EQ(ship->channelCount, 2);
    // Channels are found by the number written in the file, not by their position: number 5 below
    // is the second of two.
    LwSceneEnvelope* y = lw_scene_find_channel(s, ship, 1);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->keyCount, 3);
    // "Behaviors 2 5" gives the behaviour before the first key and then the one after the last
    // key.
    EXPECT_EQ(y->pre, kLwBehaviourRepeat);
    EXPECT_EQ(y->post, kLwBehaviourLinear);
    // The cached key has to point into the list from the start, since evaluation may begin its
    // search there.
    EXPECT_EQ(y->cached, y->first);
    // The third number of a key line is its shape: 4 is stepped, 3 is linear and 1, used in
    // channel 5, is Hermite.
    EXPECT_EQ(y->last->shape, kLwShapeStepped);
    LwSceneKey* k = y->first->next;
    EXPECT_EQ(k->shape, kLwShapeLinear);
    EXPECT_EQ(k->prev, y->first);
    // Stored tangents of the linear span: the span's change.
    EXPECT_DOUBLE_EQ(y->first->p[4], 4.0);
    double v = 0;
    // Halfway along the linear span from 0 to 4, hence 2.
    lw_scene_eval_channel(s, y, 0.5, &v);
    EXPECT_DOUBLE_EQ(v, 2.0);
    // Inside the stepped span between two keys of value 4.
    lw_scene_eval_channel(s, y, 1.5, &v);
    EXPECT_DOUBLE_EQ(v, 4.0);
    LwSceneEnvelope* bank = lw_scene_find_channel(s, ship, 5);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->first->shape, kLwShapeHermite);
    // The numbers after the shape fill p from index 0.
    EXPECT_DOUBLE_EQ(bank->first->p[0], 0.5);
    EXPECT_DOUBLE_EQ(bank->first->p[1], -0.5);
    EXPECT_EQ(s->firstFrame, 3);
}

TEST_F(LwSceneV3, MissingBehavioursLineIsConsumedAnyway) {
    // The first closing brace stands where the Behaviors line belongs and is used up as that line,
    // so a second brace is needed to close the block.
    LwScene* s = LoadV3("AddNullObject Ship\nObjectMotion\nNumChannels 1\nChannel 0\n{ Envelope\n  1\n"
                        "  Key 5 0 0 0 0 0 0 0 0\n}\n}\nFirstFrame 7\n");
    ASSERT_EQ(s->error, kLwOk);
    LwSceneEnvelope* x = lw_scene_find_channel(s, Item(1), 0);
    ASSERT_NE(x, nullptr);
    // Without a Behaviors line both ends fall back to constant.
    EXPECT_EQ(x->pre, kLwBehaviourConstant);
    EXPECT_EQ(x->post, kLwBehaviourConstant);
    EXPECT_DOUBLE_EQ(x->first->value, 5);
    EXPECT_EQ(s->firstFrame, 7);
}

TEST_F(LwSceneV3, AFailedEnvelopeLeavesTheItemWithoutChannels) {
    LwScene* s = LoadV3("AddNullObject Ship\nObjectMotion\nNumChannels 2\nChannel 0\n" +
                        Envelope("  Key 5 0 0 0 0 0 0 0 0\n", 1) +
                        "Channel 1\n{ Envelope\n  1\n  Key 5 0 0\n  Behaviors 1 1\n}\nLastFrame 33\n");
    // The second key line has three numbers and is refused. The scene is still returned with its
    // error set, so what was read can be inspected.
    EXPECT_EQ(s->error, kLwErrFormat);
    // Channel 0 was read in full, but it is dropped along with the failed channel, so the item
    // does not keep half a motion.
    EXPECT_EQ(Item(1)->channels, nullptr);
    EXPECT_EQ(s->lastFrame, 33); // the lines after the bad key are read as keywords
}

TEST_F(LwSceneV3, TruncatedBlocksEndAtTheEndOfTheFile) {
    // Some bodies announce far more channels or keys than follow, up to 2147483647. Reading has to
    // stop with the text and not go by the count. An end inside the numbers or keys of an envelope
    // is an error; an open plugin or clip block is accepted.
    struct Case {
        const char* body;
        int32_t error;
    } cases[] = {
        {"AddNullObject A\nObjectMotion\n", kLwOk},
        {"AddNullObject A\nObjectMotion\nNumChannels 9\n", kLwErrFormat},
        {"AddNullObject A\nObjectMotion\nNumChannels 2147483647\nChannel 0\n", kLwErrFormat},
        {"AddNullObject A\nObjectMotion\nNumChannels 1\nChannel 0\n{ Envelope\n", kLwErrFormat},
        {"AddNullObject A\nObjectMotion\nNumChannels 1\nChannel 0\n{ Envelope\n  2000000000\n"
         "  Key 1 0 0 0 0 0 0 0 0\n",
         kLwErrFormat},
        {"AddNullObject A\nObjectMotion\nNumChannels 1\nChannel 0\n{ Envelope\n  1\n  Key 1 0 0 0 0 0 0 0 0\n"
         "  Behaviors 1 1\n  { ChannelHandler\n",
         kLwOk},
        {"AddNullObject A\nMorphAmount (envelope)\n", kLwErrFormat},
        {"Plugin MasterHandler 1 Master\nData\n", kLwOk},
        {"BGImage\n{ Clip\n  { Still\n", kLwOk},
        {"BGImage\n{ Clip\n  { Sequence\n 1\n", kLwOk},
        {"BGImage\n{ Clip\n  { Brightness\n 0.5\n 1000000\n", kLwErrFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        LwScene* s = LoadV3(c.body);
        // Even a body that ends in an error gives a scene.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->error, c.error);
    }
}

TEST_F(LwSceneV3, PluginBlocksJoinTheirOwners) {
    LwScene* s =
        LoadV3("Plugin ItemMotionHandler 1 Early\nFirstFrame 9\nEndPlugin\n"
               "AddNullObject Ship\nPlugin ItemMotionHandler 1 \"Bouncer\"\nAlpha one\nBeta two\nEndPlugin\n"
               "Plugin DisplacementHandler 2 Wave\nEndPlugin\nPlugin MasterHandler 3 Master\nM\nEndPlugin\n"
               "Plugin PixelFilterHandler 1 Pix\nEndPlugin\nPlugin ImageFilterHandler 1 Img\nEndPlugin\n"
               "Plugin VolumetricHandler 1 Vol\nEndPlugin\nPlugin EnvironmentHandler 1 Env\nEndPlugin\n"
               "Plugin Mystery 1 What\nLastFrame 44\nEndPlugin\nPlugin ChannelHandler 1 Loose\nEndPlugin\n"
               "PreviewLastFrame 45\n");
    ASSERT_EQ(s->error, kLwOk);
    // Without an item the block's lines are keyword lines.
    EXPECT_EQ(s->firstFrame, 9);
    // Passing null as the last argument starts the search, and passing a plugin continues after
    // it.
    LwScenePlugin* p = lw_scene_next_plugin(s, Item(1)->plugins, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pluginClass, kLwPluginItemMotion);
    EXPECT_EQ(p->index, 1);
    // The quotes are part of the name here, whereas a channel handler inside an envelope loses
    // them.
    EXPECT_STREQ(p->serverName, "\"Bouncer\"");
    // Of each data line the first word is kept with a closing zero: "Alpha" takes 6 bytes and
    // "Beta" 5, together 11.
    ASSERT_EQ(p->dataLength, 11);
    // The data has zeros inside, so a string comparison would stop after the first word.
    EXPECT_EQ(std::memcmp(p->data, "Alpha\0Beta\0", 11), 0);
    EXPECT_EQ(lw_scene_next_plugin(s, Item(1)->plugins, p), nullptr);
    ASSERT_NE(Item(1)->object->plugins, nullptr);
    // Displacement plugins go to the object record and not to the item's own list.
    EXPECT_STREQ(Item(1)->object->plugins->serverName, "Wave");
    ASSERT_NE(s->masterPlugins, nullptr);
    EXPECT_EQ(s->masterPlugins->index, 3);
    ASSERT_NE(s->imageProcessing->pixelFilters, nullptr);
    ASSERT_NE(s->imageProcessing->imageFilters, nullptr);
    // Volumetric plugins belong to the fog and environment plugins to the backdrop.
    ASSERT_NE(s->fog->plugins, nullptr);
    ASSERT_NE(s->backdrop->plugins, nullptr);
    // Unknown classes and loose channel handlers are read to their end and kept nowhere.
    EXPECT_EQ(s->lastFrame, 60);
    EXPECT_EQ(s->masterPlugins->next, nullptr);
    EXPECT_EQ(s->previewLastFrame, 45);
}

TEST_F(LwSceneV3, ChannelHandlersInsideEnvelopes) {
    LwScene* s =
        LoadV3("AddNullObject Ship\nObjectMotion\nNumChannels 1\nChannel 0\n{ Envelope\n  1\n"
               "  Key 1 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n  { ChannelHandler\n    \"Noise\"\n    4\n"
               "    Speed 2\n    { Nested\n      Inner 1\n    }\n    Scale 3\n  }\n}\nFirstFrame 2\n");
    ASSERT_EQ(s->error, kLwOk);
    LwSceneEnvelope* e = Item(1)->channels;
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->plugins, nullptr);
    EXPECT_EQ(e->plugins->pluginClass, kLwPluginChannel);
    EXPECT_STREQ(e->plugins->serverName, "Noise");
    EXPECT_EQ(e->plugins->index, 4);
    // "Speed", "Inner" and "Scale" take 6 bytes each. The brace lines leave nothing in the data,
    // but they have to be matched, or the nested closing brace would end the handler early.
    ASSERT_EQ(e->plugins->dataLength, 18);
    EXPECT_EQ(std::memcmp(e->plugins->data, "Speed\0Inner\0Scale\0", 18), 0);
    EXPECT_EQ(s->firstFrame, 2);
}

TEST_F(LwSceneV3, ClipBlocks) {
    LwScene* s = LoadV3("BGImage ignored\n{ Clip\n  { Still\n    \"Images/sky dome.tga\"\n  }\n  Flags 1F\n"
                        "  Negative 1\n  AlphaMode 2\n  Times 0.5 1.5 2.5 3 4\n"
                        "  { Brightness\n    0.75\n    1\n" +
                        Envelope("  Key 2 0 0 0 0 0 0 0 0\n", 1) +
                        "  }\n}\nFGImage\n{ Clip\n  { Sequence\n    3\n    1\n    -2\n    0\n    1\n    40\n"
                        "    \"seq/frame\"\n    .tga\n  }\n}\nFGAlphaImage\n{ Clip\n  { Reference\n    2\n"
                        "    a/b\n    c\n    d\n    e\n  }\n}\nLastFrame 80\n");
    ASSERT_EQ(s->error, kLwOk);
    LwSceneClip* bg = s->compositing->background;
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->kind, kLwClipStill);
    // Quotes are removed and "/" becomes "\", the separator of scene paths. The quotes allow the
    // space in the name.
    EXPECT_STREQ(bg->stillFile, "Images\\sky dome.tga");
    // Flags are written in hexadecimal.
    EXPECT_EQ(bg->flags, 0x1F);
    EXPECT_EQ(bg->negative, 1);
    EXPECT_EQ(bg->alphaMode, 2);
    // The five numbers of a Times line are split: three go to times and the last two to
    // timeValues.
    EXPECT_FLOAT_EQ(bg->times[2], 2.5f);
    EXPECT_EQ(bg->timeValues[1], 4);
    ASSERT_NE(bg->brightness, nullptr);
    EXPECT_FLOAT_EQ(bg->brightness->value, 0.75f);
    // The number after the brightness value tells how many envelope blocks follow.
    EXPECT_EQ(bg->brightness->envelopeCount, 1);
    ASSERT_NE(bg->brightness->envelopes, nullptr);

    LwSceneClip* fg = s->compositing->foreground;
    ASSERT_NE(fg, nullptr);
    EXPECT_EQ(fg->kind, kLwClipSequence);
    ASSERT_NE(fg->sequence, nullptr);
    EXPECT_EQ(fg->sequence->byteValues[0], 3);
    EXPECT_EQ(fg->sequence->byteValues[1], 1);
    // The word fields are unsigned, so -2 is stored as 65534.
    EXPECT_EQ(fg->sequence->wordValues[0], uint16_t(-2));
    EXPECT_EQ(fg->sequence->wordValues[3], 40);
    EXPECT_STREQ(fg->sequence->prefix, "seq\\frame");
    EXPECT_STREQ(fg->sequence->suffix, ".tga");

    LwSceneClip* alpha = s->compositing->foregroundAlpha;
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(alpha->kind, kLwClipReference);
    // A reference block holds one number and then four texts.
    EXPECT_EQ(alpha->reference->value, 2);
    EXPECT_STREQ(alpha->reference->texts[0], "a\\b");
    EXPECT_STREQ(alpha->reference->texts[3], "e");
    EXPECT_EQ(s->lastFrame, 80);
}

TEST_F(LwSceneV3, MalformedClipHeaderLeavesTheImageEmpty) {
    LwScene* s = LoadV3("BGImage\n{ Still\nLastFrame 12\n");
    ASSERT_EQ(s->error, kLwOk);
    // "{ Still" stands where "{ Clip" is expected, so no clip is made. This is not an error, and
    // reading goes on with the next keyword.
    EXPECT_EQ(s->compositing->background, nullptr);
    EXPECT_EQ(s->lastFrame, 12);
}

TEST_F(LwSceneV3, CameraBackdropAndImageProcessing) {
    LwScene* s =
        LoadV3("AddCamera\nCameraName Eye\nShowCamera 1 3\nZoomFactor 3.2\nFrameSize 640 480\n"
               "MaskPosition 1 2 3 4\nPixelAspect 1.1\nApertureHeight 0.2\nSegmentMemory 100\n"
               "LensFStop (envelope)\n" +
               Envelope("  Key 8 0 0 0 0 0 0 0 0\n", 1) +
               "SolidBackdrop 0\nZenithColor 0.1 0.2 0.3\nGlowEffect 1\nGlowRadius 4\nSaturation 0.5\n"
               "LimitDynamicRange 1\nFGDissolve 0.3\nLowClipColor 0.1 0.1 0.1\n");
    ASSERT_EQ(s->error, kLwOk);
    LwSceneItem* eye = Item(1);
    EXPECT_STREQ(eye->name, "Eye");
    EXPECT_EQ(eye->visibility[1], 3);
    LwSceneCamera* c = eye->camera;
    EXPECT_EQ(c->maskHeight, 4);
    EXPECT_DOUBLE_EQ(c->pixelAspect, 1.1);
    EXPECT_DOUBLE_EQ(c->apertureHeight, 0.2);
    EXPECT_EQ(c->segmentMemory, 100);
    // The envelope's key is 8, but the plain field keeps its default of 4.
    EXPECT_DOUBLE_EQ(c->lensFStop, 4.0);
    ASSERT_NE(c->lensFStopEnvelope, nullptr);
    // The frame is 640 by 480, so the horizontal angle has to be the larger one.
    EXPECT_GT(c->horizontalFov, c->verticalFov);
    EXPECT_EQ(s->backdrop->solid, 0);
    EXPECT_FLOAT_EQ(s->backdrop->zenithColour[2], 0.3f);
    EXPECT_EQ(s->imageProcessing->glowEffect, 1);
    EXPECT_DOUBLE_EQ(s->imageProcessing->glowRadius, 4);
    EXPECT_DOUBLE_EQ(s->imageProcessing->saturation, 0.5);
    EXPECT_EQ(s->imageProcessing->limitDynamicRange, 1);
    EXPECT_DOUBLE_EQ(s->compositing->dissolve, 0.3);
    EXPECT_FLOAT_EQ(s->compositing->lowClipColour[0], 0.1f);
}

TEST_F(LwSceneV3, BonesTakeTheFalloffTypeAndRestSettings) {
    LwScene* s =
        LoadV3("AddNullObject Body\nAddBone\nBoneFalloffType 5\nAddBone\nBoneName Arm\nBoneActive 0\n"
               "BoneRestPosition 0 1 2\nBoneRestDirection 90 0 0\nBoneRestLength 0.5\n"
               "BoneWeightMapName arm weights\nBoneStrength 2\nBoneMaxRange 3\nBoneLimitedRange 1\n"
               "ShowBone 2 1\n");
    ASSERT_EQ(s->error, kLwOk);
    // Bones are items like others: Body is item 1 and its bones are items 2 and 3.
    LwSceneBone* first = Item(2)->bone;
    LwSceneBone* arm = Item(3)->bone;
    // The type line comes after this bone was added, so it keeps the default 3. The bone added
    // afterwards takes the 5.
    EXPECT_EQ(first->falloffType, 3);
    EXPECT_EQ(arm->falloffType, 5);
    EXPECT_EQ(arm->active, 0);
    EXPECT_DOUBLE_EQ(arm->restPosition[2], 2);
    EXPECT_DOUBLE_EQ(arm->restDirection[0], 90 * kLwSceneDegrees);
    EXPECT_DOUBLE_EQ(arm->restLength, 0.5);
    EXPECT_STREQ(arm->weightMapName, "arm weights");
    EXPECT_DOUBLE_EQ(arm->strength, 2);
    EXPECT_DOUBLE_EQ(arm->maxRange, 3);
    EXPECT_EQ(arm->limitedRange, 1);
    EXPECT_EQ(arm->ownerId, 1);
    // Visibility lies in the item and not in its bone record.
    EXPECT_EQ(Item(3)->visibility[0], 2);
}

TEST_F(LwSceneV3, ARepeatedSettingReplacesItsEnvelope) {
    LwScene* s =
        LoadV3("AddNullObject A\nObjectDissolve (envelope)\n" + Envelope("  Key 1 0 0 0 0 0 0 0 0\n", 1) +
               "ObjectDissolve (envelope)\n" + Envelope("  Key 2 0 0 0 0 0 0 0 0\n", 1) +
               "ObjectMotion\nNumChannels 1\nChannel 0\n" + Envelope("  Key 1 0 0 0 0 0 0 0 0\n", 1) +
               "ObjectMotion\nNumChannels 1\nChannel 2\n" + Envelope("  Key 1 0 0 0 0 0 0 0 0\n", 1));
    ASSERT_EQ(s->error, kLwOk);
    ASSERT_NE(Item(1)->object->objectDissolveEnvelope, nullptr);
    EXPECT_DOUBLE_EQ(Item(1)->object->objectDissolveEnvelope->first->value, 2);
    // The new envelope replaces the old one. Were it appended instead, the chain would look like
    // the parts of a colour.
    EXPECT_EQ(Item(1)->object->objectDissolveEnvelope->next, nullptr);
    ASSERT_NE(Item(1)->channels, nullptr);
    // The second ObjectMotion replaces the whole channel list, so channel 0 of the first one is
    // gone.
    EXPECT_EQ(Item(1)->channels->channel, 2);
    EXPECT_EQ(Item(1)->channels->next, nullptr);
}

} // namespace
