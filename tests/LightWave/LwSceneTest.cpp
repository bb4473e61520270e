/*
 * Loads small scene texts and checks the records and query results that come out of them. Load is
 * given a whole file, header lines included, while LoadV3 is given a body alone; Item(n) then
 * picks items by their position in the file, counted from 1. Another load in the same test
 * replaces the scene that Item reads, so item pointers have to be fetched again after it. Tests
 * that want real geometry write a cube object to disk first and pass kLwSceneLoadObjects. The line
 * splitter, the number conversions and the text buffer are tested without a scene.
 */
#include "LightWave/LwFixtures.h"
#include "LightWave/LwSceneFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using LwSceneDatabase = LwSceneFixture;

// A cube whose only layer has the number 0, as LightWave numbers a first layer.
std::vector<uint8_t> Cube() {
    LwoWriter w;
    w.Begin("TAGS").S0("Skin").End();
    lwfix::Layer(w, 0);
    lwfix::CubePoints(w);
    w.Begin("POLS").Id("FACE");
    for (auto& f : lwfix::kCubeFaces) {
        // A face is written as its corner count followed by that many point indexes, so this 4 has
        // to match the length of a kCubeFaces row. With a mismatch the reader would take an index
        // for the next face's count.
        w.U2(4);
        for (int c : f)
            w.Vx(uint32_t(c));
    }
    w.End();
    return LwoForm("LWO2", w.Bytes());
}

// A failed load still returns a scene, because the error is reported in s->error and not by a null
// result. The ASSERT on the pointer comes first since the checks after it read through it.
TEST_F(LwSceneDatabase, HeaderFailuresAreReportedAndLeaveNoBlocks) {
    struct Case {
        const char* text;
        int32_t error;
    } cases[] = {
        {"", kLwErrFormat},           // empty file
        {"\n\n\n", kLwErrFormat},     // only empty lines
        {"LWSC\n", kLwErrFormat},     // no version line
        {"LWSD\n3\n", kLwErrFormat},  // wrong magic
        {"LWSC \n3\n", kLwErrFormat}, // magic must match exactly
        {"LWSC\n2\n", kLwErrFormat},  // unknown version
        {"LWSC\nthree\n", kLwErrFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LwScene* s = Load(c.text);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->error, c.error);
        EXPECT_EQ(s->items, nullptr);
        EXPECT_EQ(s->file, nullptr);
    }
    // Only the two missing header lines leave the blocks absent; a bad version has them.
    Load("");
    // Load leaves its result in scene_ as well as returning it, and these two lines rely on that.
    EXPECT_EQ(lw_scene_fog(scene_), nullptr);
    EXPECT_EQ(lw_scene_compositing(scene_), nullptr);
}

TEST_F(LwSceneDatabase, MissingFileIsAnOpenError) {
    // Calls the loader directly, so no file is written first. The result goes into scene_ so that
    // TearDown releases it, and the path must be kept even though nothing could be opened.
    scene_ = lw_scene_load("no-such.lws", 0, nullptr);
    ASSERT_NE(scene_, nullptr);
    EXPECT_EQ(scene_->error, kLwErrOpen);
    EXPECT_EQ(scene_->fog, nullptr);
    EXPECT_STREQ(scene_->path, "no-such.lws");
}

TEST_F(LwSceneDatabase, EmptyBodyGivesDefaults) {
    // CR LF must count as a line end here: the magic has to match exactly, so a CR left behind on
    // "LWSC" would fail just as the trailing blank does in the header test.
    LwScene* s = Load("LWSC\r\n3\r\n");
    ASSERT_EQ(s->error, kLwOk);
    EXPECT_EQ(s->version, 3);
    EXPECT_EQ(s->items, nullptr);
    EXPECT_EQ(s->itemCount, 0);
    EXPECT_EQ(s->firstFrame, 1);
    EXPECT_EQ(s->lastFrame, 60);
    EXPECT_EQ(s->previewLastFrame, 60);
    EXPECT_DOUBLE_EQ(s->framesPerSecond, 30.0);
    // Options without a caller's record: zero apart from the projection channel mask.
    EXPECT_EQ(s->options.channelMask, 1);
    EXPECT_EQ(s->options.layersPerChannel, 0);
    EXPECT_EQ(s->options.flags, 0u);

    LwFogSettings* fog = lw_scene_fog(s);
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->type, 0);
    EXPECT_DOUBLE_EQ(fog->minDistance, 0);
    EXPECT_DOUBLE_EQ(fog->maxDistance, 1.0);
    EXPECT_DOUBLE_EQ(fog->maxAmount, 1.0);
    EXPECT_FLOAT_EQ(fog->colour[0] + fog->colour[1] + fog->colour[2], 0.0f);
    LwBackdrop* b = lw_scene_backdrop(s);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->solid, 1);
    EXPECT_FLOAT_EQ(b->skyColour[2], 0.9412f);
    ASSERT_NE(lw_scene_compositing(s), nullptr);
    EXPECT_EQ(lw_scene_compositing(s)->background, nullptr);
    ASSERT_NE(lw_scene_image_processing(s), nullptr);
    EXPECT_EQ(lw_scene_image_processing(s)->ditherIntensity, 1);
    EXPECT_DOUBLE_EQ(lw_scene_image_processing(s)->glowRadius, 8.0);
    ASSERT_NE(lw_scene_global_lighting(s), nullptr);
    EXPECT_DOUBLE_EQ(lw_scene_global_lighting(s)->ambientIntensity, 0.25);
    EXPECT_STREQ(lw_scene_version(), "1.0b24");
    // The ops table must hold the very functions that are also callable by name, so that a call
    // through s->ops and a direct call run the same code.
    EXPECT_EQ(s->ops.first_item, &lw_scene_first_item);
    EXPECT_EQ(s->ops.compute_bone_rest, &lw_scene_compute_bone_rest);
}

TEST_F(LwSceneDatabase, LastLineWithoutLineEndIsRead) {
    // Nothing follows the 9, so the reader has to hand over a last line that is ended by the end
    // of the file. If it were dropped, lastFrame would stay at its default of 60.
    LwScene* s = Load("LWSC\n3\nFirstFrame 5\nLastFrame 9");
    ASSERT_EQ(s->error, kLwOk);
    EXPECT_EQ(s->firstFrame, 5);
    EXPECT_EQ(s->lastFrame, 9);
    // Carriage returns alone end lines too; a NUL byte ends the line's text.
    static const char kCrOnly[] = "LWSC\r3\rFirstFrame 6\0junk\rLastFrame 8\r";
    // The length is passed because the literal contains a NUL; built from the pointer alone, the
    // string would stop after "FirstFrame 6". The minus 1 leaves out the literal's own terminator.
    s = Load(std::string(kCrOnly, sizeof kCrOnly - 1));
    ASSERT_EQ(s->error, kLwOk);
    EXPECT_EQ(s->firstFrame, 6);
    EXPECT_EQ(s->lastFrame, 8);
}

TEST_F(LwSceneDatabase, OverlongLinesAreCutNotOverrun) {
    // Long enough to pass both limits. "BoneWeightMapName " plus 1,500 letters is 1,518 bytes; the
    // cut at 1,023 leaves 1,005 letters, which is still more than the 255 the field can keep.
    const std::string longName(1500, 'w');
    LwScene* s = LoadV3("AddBone\nBoneWeightMapName " + longName + "\nBoneName " + longName +
                        "\nBoneRestLength 2.5\nAddNullObject " + longName + "\n");
    ASSERT_EQ(s->error, kLwOk);
    LwSceneItem* bone = Item(1);
    ASSERT_NE(bone, nullptr);
    // The line is cut at 1,023 bytes and the field at 255; the rest of the line is not a new line.
    EXPECT_EQ(std::strlen(bone->bone->weightMapName), size_t(kLwSceneText - 1));
    EXPECT_EQ(std::strlen(bone->name), size_t(kLwSceneText - 1));
    // This value stands right after an overlong line, so it is only right if the reader skipped
    // the remainder up to the real line end.
    EXPECT_DOUBLE_EQ(bone->bone->restLength, 2.5);
    ASSERT_NE(Item(2), nullptr);
    EXPECT_EQ(Item(2)->kind, kLwItemObject);
    EXPECT_EQ(Item(3), nullptr);
}

// The last entry takes the rest of the line with its inner and trailing blanks, while blanks
// before an entry are skipped. An n of 1 is handled like 2: "  x   y  z " gives "x" and "y  z ".
TEST(LwSceneSplit, EntriesAndCounts) {
    struct Case {
        const char* line;
        int n;
        // The result is not simply the number of words. When n - 1 words are found the rest counts
        // as an entry even if it is empty, so "Key" with n = 2 gives 2 and "a b" with n = 3 gives
        // 3. With fewer words it is the word count, but at least 1: "a" with n = 3 gives 1, and so
        // does an empty line.
        int count;
        std::vector<std::string> entries; // the first max(n, 2) entries
    } cases[] = {
        {"Key 1 2", 2, 2, {"Key", "1 2"}},
        {"Key", 2, 2, {"Key", ""}},
        {"", 2, 1, {"", ""}},
        {"   ", 3, 1, {"", "", ""}},
        {"a", 3, 1, {"a", "", ""}},
        {"a \t b", 3, 3, {"a", "b", ""}},
        {"  x   y  z ", 1, 2, {"x", "y  z "}},
        {"", 1, 1, {"", ""}},
        {"Key 0 1 2 3 4 5 6 7 8 9", 10, 10, {"Key", "0", "1", "2", "3", "4", "5", "6", "7", "8 9"}},
        {"Key 0 1 2 3 4 5 6 7", 10, 10, {"Key", "0", "1", "2", "3", "4", "5", "6", "7", ""}},
        {"Key 0 1 2 3 4 5 6", 10, 8, {"Key", "0", "1", "2", "3", "4", "5", "6", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + std::to_string(c.n));
        // The splitter takes a plain char*, so each case is copied from its literal into an array
        // of its own. The longest case has 23 characters, well within 64.
        char line[64];
        std::snprintf(line, sizeof line, "%s", c.line);
        // Twelve slots cover the largest n used, which is 10. Entries that got no text must be
        // empty strings and not null, since callers may read them without looking at the count.
        char* tokens[12];
        EXPECT_EQ(lw_scene_split_line(nullptr, line, c.n, tokens), c.count);
        for (size_t i = 0; i < c.entries.size(); ++i) {
            ASSERT_NE(tokens[i], nullptr);
            EXPECT_EQ(std::string(tokens[i]), c.entries[i]) << "entry " << i + 1;
        }
    }
}

TEST(LwSceneNumbers, ConversionsAreBoundedAndLocaleFree) {
    // Leading blanks are skipped and reading stops at the first character that is no digit. Values
    // out of range are clamped to the nearest limit, and text without a number gives 0.
    struct IntCase {
        const char* text;
        int32_t value;
    } ints[] = {{" 12abc", 12}, {"-7", -7}, {"+3", 3}, {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
                {"x1", 0},      {"", 0}};
    for (auto& c : ints)
        EXPECT_EQ(lw_scene_atoi(c.text), c.value) << c.text;
    // A result that is not finite becomes 0, so "1e999", "nan" and "inf" cannot put an infinity or
    // a NaN into a scene. Trailing text is ignored: " -1.25e2x" is -1.25 times 100.
    struct RealCase {
        const char* text;
        double value;
    } reals[] = {
        {"0.5", 0.5}, {" -1.25e2x", -125.0}, {"3", 3.0}, {".5", 0.5}, {"1e999", 0}, {"nan", 0}, {"inf", 0},
        {"--1", 0}};
    for (auto& c : reals)
        EXPECT_DOUBLE_EQ(lw_scene_atof(c.text), c.value) << c.text;
    // The digits fill a signed 32-bit value, so "FFFFFFFF" is -1. More than eight significant
    // digits saturate to the same -1 instead of keeping the low ones, which for "123456789ABC"
    // would have been 0x56789ABC.
    struct HexCase {
        const char* text;
        int32_t value;
    } hexes[] = {{"40010002", 0x40010002}, {"10000000", 0x10000000},
                 {"FFFFFFFF", -1},         {"0x1f", 31},
                 {"123456789ABC", -1},     {"zz", 0}};
    for (auto& c : hexes)
        EXPECT_EQ(lw_scene_atox(c.text), c.value) << c.text;
}

TEST(LwSceneAppendText, BuffersGrowWithTerminators) {
    char* data = nullptr;
    // The buffer is passed by address because growing may move it, and the used size counts
    // terminators: "ab" takes 3 bytes, "c" another 2, giving 5. The caller owns the buffer and
    // releases it with free.
    int32_t used = lw_scene_append_text(nullptr, &data, 0, "ab");
    EXPECT_EQ(used, 3);
    used = lw_scene_append_text(nullptr, &data, used, "c");
    ASSERT_EQ(used, 5);
    EXPECT_EQ(std::memcmp(data, "ab\0c\0", 5), 0);
    std::free(data);
}

// The item name is the file name without its directory and last extension, then ":Layer" and the
// number, so "box.old.lwo" keeps its inner dot. Slashes are stored as backslashes, and the one
// after a drive letter is doubled.
TEST_F(LwSceneDatabase, LoadObjectLayerNamesWithoutLoading) {
    LwScene* s = LoadV3("LoadObjectLayer 1 Objects/ship.lwo\nLoadObjectLayer 2 Objects/ship.lwo\n"
                        "LoadObjectLayer 1 C:/models/box.old.lwo\n");
    ASSERT_EQ(s->error, kLwOk);
    ASSERT_EQ(s->itemCount, 3);
    EXPECT_STREQ(Item(1)->name, "ship:Layer1");
    EXPECT_STREQ(Item(1)->object->fileName, "Objects\\ship.lwo");
    EXPECT_EQ(Item(1)->object->layer, 1);
    EXPECT_EQ(Item(1)->object->nullObject, 0);
    EXPECT_EQ(Item(1)->object->morphTarget, -1);
    EXPECT_EQ(Item(1)->object->database, nullptr);
    EXPECT_STREQ(Item(2)->name, "ship:Layer2");
    EXPECT_STREQ(Item(3)->name, "box.old:Layer1");
    EXPECT_STREQ(Item(3)->object->fileName, "C:\\\\models\\box.old.lwo");
    // Objects made by the loader keep the motion settings at 0.
    EXPECT_DOUBLE_EQ(Item(1)->goalStrength, 0);
    EXPECT_DOUBLE_EQ(Item(1)->lookAhead, 0);
}

TEST_F(LwSceneDatabase, LoadingObjectsSharesOneDatabase) {
    // The file is written with a slash, while the scene stores the name with a backslash. The
    // loader has to find the one by the other.
    WriteFile("Objects/ship.lwo", Cube());
    LwScene* s = LoadV3("LoadObjectLayer 1 Objects/ship.lwo\nLoadObjectLayer 1 Objects/ship.lwo\n",
                        kLwSceneLoadObjects);
    ASSERT_EQ(s->error, kLwOk) << s->message;
    LwSceneObject* a = Item(1)->object;
    LwSceneObject* b = Item(2)->object;
    ASSERT_NE(a->database, nullptr);
    ASSERT_NE(b->database, nullptr);
    // A one-layer object that loaded keeps its bare name.
    EXPECT_STREQ(Item(1)->name, "ship");
    // The differing flags show that the two items have separate database records, although both
    // point to the same contents. Only the record without the flag owns these, which keeps them
    // from being freed twice.
    EXPECT_EQ(a->database->flags & kLwObjectShared, 0);
    EXPECT_NE(b->database->flags & kLwObjectShared, 0);
    EXPECT_EQ(b->database->contents, a->database->contents);
    EXPECT_EQ(lw_point_count(b->database), 8);
    // lw_scene_free (in TearDown) releases the clone first and the owner once; the sanitizer
    // build checks it.
}

TEST_F(LwSceneDatabase, ObjectLoadFailuresMarkTheItemAndContinue) {
    WriteFile("Objects/ship.lwo", Cube());
    // Two different failures: the cube file exists but has no layer 2, and none.lwo does not
    // exist. The scene has room for one error and one message, here those of the second failure,
    // so loadStatus is what tells which items failed.
    LwScene* s = LoadV3("LoadObjectLayer 2 Objects/ship.lwo\nLoadObjectLayer 1 Objects/none.lwo\n"
                        "AddNullObject Pivot\nFirstFrame 4\n",
                        kLwSceneLoadObjects);
    EXPECT_EQ(s->error, kLwErrOpen);
    EXPECT_STREQ(s->message, "Objects\\none.lwo");
    EXPECT_EQ(Item(1)->loadStatus, kLwItemLoadFailed);
    EXPECT_EQ(Item(1)->object->database, nullptr);
    // The layer suffix stays because the bare name is given only to a one-layer object that
    // loaded.
    EXPECT_STREQ(Item(1)->name, "ship:Layer2");
    EXPECT_EQ(Item(2)->loadStatus, kLwItemLoadFailed);
    EXPECT_STREQ(Item(2)->name, "none:Layer1");
    EXPECT_EQ(Item(3)->loadStatus, 0);
    EXPECT_EQ(Item(3)->object->nullObject, 1);
    EXPECT_EQ(s->firstFrame, 4);
}

TEST_F(LwSceneDatabase, ObjectsResolveThroughTheOptionsDirectory) {
    // The file lies under models while the scene names it without that directory, so the load
    // succeeds only if options.directory is put in front of the name.
    WriteFile("models/Objects/ship.lwo", Cube());
    LwLoadOptions options;
    std::snprintf(options.directory, sizeof options.directory, "models");
    scene_ = Load("LWSC\n3\nLoadObjectLayer 1 Objects/ship.lwo\n", kLwSceneLoadObjects, &options);
    ASSERT_EQ(scene_->error, kLwOk) << scene_->message;
    EXPECT_NE(Item(1)->object->database, nullptr);
}

TEST_F(LwSceneDatabase, DuplicateNamesDisplayWithTheirPosition) {
    LwScene* s = LoadV3("AddLight\nLightName Light\nAddLight\nLightName Light\nAddLight\nLightName Light\n"
                        "AddLight\nLightName Key\n");
    ASSERT_EQ(s->error, kLwOk);
    EXPECT_STREQ(lw_scene_item_display_name(s, Item(1)), "Light (1)");
    EXPECT_STREQ(lw_scene_item_display_name(s, Item(3)), "Light (3)");
    EXPECT_STREQ(lw_scene_item_display_name(s, Item(4)), "Key");
    // A name used more than once can be found only in its displayed form. The bare "Light" matches
    // none of the three, since it would be ambiguous; "Key" is unique and is displayed without a
    // position.
    EXPECT_EQ(lw_scene_find_item_by_name(s, kLwItemLight, nullptr, "Light (2)"), Item(2));
    EXPECT_EQ(lw_scene_find_item_by_name(s, kLwItemLight, nullptr, "Light"), nullptr);
    // Lights get the motion defaults.
    EXPECT_DOUBLE_EQ(Item(1)->lookAhead, 1.0 / 30);
    EXPECT_DOUBLE_EQ(Item(1)->goalStrength, 1.0);
    EXPECT_DOUBLE_EQ(Item(1)->stiffness[2], 1.0);
    EXPECT_DOUBLE_EQ(Item(1)->light->coneAngle, 30 * kLwSceneDegrees);
}

// Three objects, the third with two bones, then a light and a camera.
const char* kBoneScene = "AddNullObject A\nAddNullObject B\nAddNullObject C\nAddBone\nBoneName Root\n"
                         "AddBone\nBoneName Tip\nParentItem 40000002\nAddLight\nAddCamera\n"
                         "AddNullObject D\nParentItem 10000001\n";

// Items in file order are A, B, C, Root, Tip, the light, the camera and D, so D is item 8 but
// object index 3. Tip's parent 40000002 is bone 0 of object 2, which is Root.
TEST_F(LwSceneDatabase, ItemReferencesAndLookups) {
    LwScene* s = LoadV3(kBoneScene);
    ASSERT_EQ(s->error, kLwOk);
    LwSceneItem *a = Item(1), *b = Item(2), *c = Item(3), *root = Item(4), *tip = Item(5), *light = Item(6),
                *camera = Item(7), *d = Item(8);
    // The leading hex digit of a reference is the kind: 1 object, 2 light, 3 camera, 4 bone. The
    // low 16 bits are a zero-based index, and a bone puts its own index above that of its object:
    // 0x40010002 is bone 1 of object 2.
    EXPECT_EQ(uint32_t(lw_scene_item_ref(s, tip)), 0x40010002u);
    EXPECT_EQ(uint32_t(lw_scene_item_ref(s, root)), 0x40000002u);
    EXPECT_EQ(uint32_t(lw_scene_item_ref(s, b)), 0x10000001u);
    EXPECT_EQ(uint32_t(lw_scene_item_ref(s, d)), 0x10000003u);
    EXPECT_EQ(uint32_t(lw_scene_item_ref(s, light)), 0x20000000u);
    EXPECT_EQ(uint32_t(lw_scene_item_ref(s, camera)), 0x30000000u);
    EXPECT_EQ(lw_scene_item_by_ref(s, kLwItemBone, 2, 1), tip);
    EXPECT_EQ(lw_scene_item_by_ref(s, kLwItemBone, 2, 2), nullptr);
    EXPECT_EQ(lw_scene_item_by_ref(s, kLwItemObject, 0xFFFF, 0), nullptr);
    EXPECT_EQ(lw_scene_item_by_ref(s, 0, 0, 0), nullptr);
    EXPECT_EQ(lw_scene_item_parent(s, tip), root);
    EXPECT_EQ(lw_scene_item_parent(s, d), b);
    EXPECT_EQ(lw_scene_item_parent(s, a), nullptr);

    EXPECT_EQ(lw_scene_first_item(s, kLwItemBone, c), root);
    EXPECT_EQ(lw_scene_first_item(s, kLwItemBone, a), nullptr);
    EXPECT_EQ(lw_scene_first_item(s, kLwItemBone, d), nullptr); // the last item
    // Stepping stays within the kind, and for bones within the owner. Tip has no successor
    // although items follow it, and C goes straight to D past two bones, the light and the camera.
    EXPECT_EQ(lw_scene_next_item(s, tip), nullptr);
    EXPECT_EQ(lw_scene_next_item(s, c), d);
    EXPECT_EQ(lw_scene_bone_owner(s, tip), c);
    EXPECT_EQ(lw_scene_bone_owner(s, a), nullptr);
    EXPECT_EQ(tip->bone->ownerId, c->id);
    EXPECT_EQ(lw_scene_count_items(s, kLwItemObject, nullptr), 4);
    // With an item given, counting stops before it. A and B precede C, so the result 2 is also C's
    // zero-based index, while lw_scene_nth_item below counts from 1.
    EXPECT_EQ(lw_scene_count_items(s, kLwItemObject, c), 2);
    EXPECT_EQ(lw_scene_nth_item(s, c, 2, kLwItemBone), tip);
    EXPECT_EQ(lw_scene_nth_item(s, nullptr, 5, kLwItemObject), nullptr);
    EXPECT_EQ(lw_scene_last_item_before(s, tip->id, kLwItemObject), c);
    EXPECT_EQ(lw_scene_find_item(s, 7), camera);
    EXPECT_EQ(lw_scene_find_item(s, 99), nullptr);
    EXPECT_EQ(lw_scene_item_object(s, a), a->object);
    EXPECT_EQ(lw_scene_item_object(s, tip), nullptr);
    EXPECT_EQ(lw_scene_item_camera(s, camera), camera->camera);

    EXPECT_EQ(lw_scene_set_item_parent(s, a, nullptr), kLwErrParam);
    EXPECT_EQ(lw_scene_set_item_parent(s, a, tip), kLwOk);
    EXPECT_EQ(lw_scene_item_parent(s, a), tip);
}

// The position counter starts again for each owner: item 3 is the second "Bone" under A, while
// item 5 is the only one under B and so keeps its plain name.
TEST_F(LwSceneDatabase, BonesWithEqualNamesCountPerObject) {
    LwScene* s = LoadV3("AddNullObject A\nAddBone\nBoneName Bone\nAddBone\nBoneName Bone\n"
                        "AddNullObject B\nAddBone\nBoneName Bone\n");
    ASSERT_EQ(s->error, kLwOk);
    EXPECT_STREQ(lw_scene_item_display_name(s, Item(3)), "Bone (2)");
    EXPECT_STREQ(lw_scene_item_display_name(s, Item(5)), "Bone");
    EXPECT_EQ(lw_scene_find_item_by_name(s, kLwItemBone, Item(4), "Bone"), Item(5));
}

TEST_F(LwSceneDatabase, LightExclusionUsesDuplicatePositions) {
    // The exclusion stands before the lights it refers to, so it must be kept as a number until it
    // is asked for. Index 1 is the second light, which is item 3.
    LwScene* s = LoadV3("AddNullObject Ship\nExcludeLight 20000001\nAddLight\nLightName Light\n"
                        "AddLight\nLightName Light\nAddLight\nLightName Light\n");
    ASSERT_EQ(s->error, kLwOk);
    LwSceneItem* ship = Item(1);
    EXPECT_EQ(lw_scene_is_excluded(s, ship, 0x20000001), 1);
    EXPECT_EQ(lw_scene_is_excluded(s, ship, 0x20000000), 0);
    EXPECT_EQ(lw_scene_light_affects(s, ship, Item(2)), 1);
    EXPECT_EQ(lw_scene_light_affects(s, ship, Item(3)), 0);
    EXPECT_EQ(lw_scene_light_affects(s, ship, Item(4)), 1);
    // Items without object data are affected by every light and exclude none.
    EXPECT_EQ(lw_scene_light_affects(s, Item(2), Item(3)), 1);
    EXPECT_EQ(lw_scene_exclude_light(s, Item(2), 0x20000000), nullptr);
}

const char* kMovingNull = "AddNullObject Mover\nPivotPosition 1 2 3\nPivotRotation 90 0 -45\nObjectMotion\n"
                          "NumChannels 2\nChannel 0\n{ Envelope\n  2\n  Key 0 0 3 0 0 0 0 0 0\n"
                          "  Key 10 1 3 0 0 0 0 0 0\n  Behaviors 1 1\n}\nChannel 7\n{ Envelope\n  1\n"
                          "  Key 2 0 0 0 0 0 0 0 0\n  Behaviors 1 1\n}\n";

TEST_F(LwSceneDatabase, ParametersFromChannelsAndPivots) {
    LwScene* s = LoadV3(kMovingNull);
    ASSERT_EQ(s->error, kLwOk);
    LwSceneItem* mover = Item(1);
    double x = -1, y = -1, z = -1;
    lw_scene_eval_param(s, mover, kLwParamPosition, 0.5, &x, &y, &z);
    EXPECT_DOUBLE_EQ(x, 5.0);
    // A missing position channel reads as 0, but a missing scale channel reads as 1, so an item
    // without scale keys keeps its size. Channel 7 is the y scale, hence the 2 below.
    EXPECT_DOUBLE_EQ(y, 0.0); // no channel
    EXPECT_DOUBLE_EQ(z, 0.0);
    lw_scene_eval_param(s, mover, kLwParamScale, 0.5, &x, &y, &z);
    EXPECT_DOUBLE_EQ(x, 1.0);
    EXPECT_DOUBLE_EQ(y, 2.0);
    EXPECT_DOUBLE_EQ(z, 1.0);
    lw_scene_eval_param(s, mover, kLwParamPivotPosition, 9, &x, &y, &z);
    EXPECT_DOUBLE_EQ(z, 3.0);
    lw_scene_eval_param(s, mover, kLwParamPivotRotation, 9, &x, &y, &z);
    EXPECT_NEAR(x, 90 * kLwSceneDegrees, 1e-12);
    EXPECT_NEAR(z, -45 * kLwSceneDegrees, 1e-12);
    // 42 serves as a marker: an unknown kind or a null item must leave the outputs as they were.
    x = y = z = 42;
    lw_scene_eval_param(s, mover, 3, 0, &x, &y, &z);
    EXPECT_EQ(x, 42);
    lw_scene_eval_param(s, nullptr, kLwParamPosition, 0, &x, &y, &z);
    EXPECT_EQ(x, 42);
    EXPECT_EQ(mover->channelCount, 2);
    EXPECT_EQ(lw_scene_find_channel(s, mover, 7)->keyCount, 1);
    EXPECT_EQ(lw_scene_find_channel(s, mover, 1), nullptr);
}

TEST_F(LwSceneDatabase, SettingParametersInsertsKeys) {
    LwScene* s = LoadV3(kMovingNull);
    ASSERT_EQ(s->error, kLwOk);
    LwSceneItem* mover = Item(1);
    // Only the x channel exists beforehand, with keys at 0 and 1 second. It gains a third key at
    // 0.25, and channels for y and z have to be created, or they would still read as 0.
    lw_scene_set_param(s, mover, kLwParamPosition, 0.25, 7, 8, 9);
    double x = 0, y = 0, z = 0;
    lw_scene_eval_param(s, mover, kLwParamPosition, 0.25, &x, &y, &z);
    EXPECT_DOUBLE_EQ(x, 7);
    EXPECT_DOUBLE_EQ(y, 8);
    EXPECT_DOUBLE_EQ(z, 9);
    EXPECT_EQ(lw_scene_find_channel(s, mover, 0)->keyCount, 3);
    // Setting at an existing key's time changes that key.
    lw_scene_set_param(s, mover, kLwParamPosition, 1.0, 4, 4, 4);
    EXPECT_EQ(lw_scene_find_channel(s, mover, 0)->keyCount, 3);
    lw_scene_set_param(s, mover, kLwParamPivotPosition, 0, 5, 6, 7);
    EXPECT_DOUBLE_EQ(mover->pivotPosition[1], 6);
    lw_scene_set_param(s, mover, 13, 0, 1, 1, 1); // outside the kinds: nothing
    lw_scene_set_param(s, nullptr, kLwParamPosition, 0, 1, 1, 1);
}

TEST_F(LwSceneDatabase, CameraFieldOfViewFollowsZoomAndFrame) {
    LwScene* s = LoadV3("AddCamera\nZoomFactor 2\nFrameSize 800 400\n");
    ASSERT_EQ(s->error, kLwOk);
    LwSceneCamera* c = Item(1)->camera;
    // The frame is twice as wide as high, so half the width at zoom 2 gives atan(0.5 * 2), a full
    // angle of 90 degrees. The vertical angle depends on the zoom alone, about 53 degrees, and
    // both are stored in radians.
    EXPECT_NEAR(c->horizontalFov, 2 * std::atan(0.5 * 2.0), 1e-12);
    EXPECT_NEAR(c->verticalFov, 2 * std::atan(0.5), 1e-12);
    // An empty frame or a zero zoom keeps the last field of view rather than dividing by zero.
    LoadV3("AddCamera\nZoomFactor 2\nFrameSize 800 0\nZoomFactor 0\n");
    // The camera is fetched again because the load replaced the scene that the earlier pointer
    // belonged to.
    c = Item(1)->camera;
    EXPECT_TRUE(std::isfinite(c->horizontalFov));
    EXPECT_NEAR(c->verticalFov, 2 * std::atan(0.5), 1e-12);
}

} // namespace
