/*
 * Turns scene recipes into scene files with the qfdata tool and checks them by reading them back.
 * Structure and settings are read through the scene loader, while sampled motion and parent
 * numbers come from the text that the tool's lws command prints. The fixture's Write produces one
 * fixed output path, which both ways of reading then use. The loader depends on a global file
 * opener, which must be set around each load. Malformed recipes are checked by their messages, and
 * the last test loads the scenes of the built data archive together with the objects they use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Data/PackArchiveSet.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwScene.h"
#include "Support/QfdataRecipeTest.h"

namespace fs = std::filesystem;

namespace {

// Recipes and the lws output give angles in degrees, while a loaded scene holds radians: -90
// becomes about -1.5708.
constexpr double kDegrees = 3.14159265358979323846 / 180;

struct SceneDeleter {
    // The free function takes the address of a pointer, so it gets the address of this parameter,
    // a copy of the one the unique_ptr holds. A null scene never reaches this, as unique_ptr skips
    // its deleter then.
    void operator()(LwScene* s) const { lw_scene_free(&s); }
};
using ScenePtr = std::unique_ptr<LwScene, SceneDeleter>;

// The result can be empty, or a scene that carries an error, so callers test the pointer first and
// then its error field. The opener is global: it is set just for this load and cleared afterwards,
// so a later object load must set it again.
ScenePtr LoadScene(const std::string& path) {
    lw_set_file_opener(lw_open_disk_file);
    ScenePtr s(lw_scene_load(path.c_str(), 0, nullptr));
    lw_set_file_opener(nullptr);
    return s;
}

// Compares display names, not recipe names: an object file shows as "oak:Layer2", and items that
// share a name get a number. The first match in list order wins, and null means none. The item
// belongs to the scene and must not outlive it.
LwSceneItem* ItemNamed(LwScene* s, const char* name) {
    for (LwSceneItem* i = s->items; i; i = i->next)
        if (std::string(name) == lw_scene_item_display_name(s, i))
            return i;
    return nullptr;
}

// The line of `qfdata lws` output for one item and sample, as three numbers.
std::vector<double> Sample(const std::string& out, int item, const std::string& time, const char* what) {
    // For item 1 at 0.5 this gives "item 1 time 0.5 position ". The word after the number keeps
    // item 1 from matching item 10. The time is compared as text, so it must be spelled as the
    // tool prints it.
    const std::string prefix = "item " + std::to_string(item) + " time " + time + " " + what + " ";
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(prefix, 0) == 0) {
            // Numbers that can't be read stay 0, so a line that was found always gives three
            // values.
            std::istringstream v(line.substr(prefix.size()));
            double x = 0, y = 0, z = 0;
            v >> x >> y >> z;
            return {x, y, z};
        }
    // An empty result means that no line matched. Callers must check the size before indexing.
    return {};
}

class QfdataSceneTest : public QfdataRecipeTest {
protected:
    // Each call overwrites the same recipe and the same scene, so a test must finish with one
    // result before writing the next.
    ToolRun Write(const std::string& recipe) {
        dir_.WriteFile("scene.recipe", recipe);
        return RunQfdata({"scene", "scene.recipe", "out/scene.lws"});
    }
};

TEST_F(QfdataSceneTest, RecipeReadsBackWithItemsAndSettings) {
    // Statements such as parent, pivot or zoom apply to the item named last before them, so the
    // order of lines decides what they change. The items used as parents here come before their
    // children.
    const ToolRun run = Write("frames 10 250 25\n"
                              "ambient 0.5 0.5 0.5 0.4\n"
                              "backdrop 0.1 0.2 0.3\n"
                              "fog 2 50 500 0.4 0.5 0.6\n"
                              "background pics/sky.dds\n"
                              "null Root\n"
                              "object Tree trees\\oak.lwo 2\n"
                              "parent Root\n"
                              "pivot 1 2 3\n"
                              "bone Trunk\n"
                              "rest 0 1 0 0 -90 0 4\n"
                              "weightmap TrunkMap\n"
                              "bone Branch\n"
                              "parent Trunk\n"
                              "rest 0 0 4 30 0 0 2.5\n"
                              "light Sun\n"
                              "type spot\n"
                              "colour 1 0.5 0.25\n"
                              "intensity 0.75\n"
                              "camera Eye\n"
                              "parent Root\n"
                              "zoom 2.5\n"
                              "align 0.2\n");
    ASSERT_EQ(0, run.exitCode) << run.err;
    ScenePtr s = LoadScene("out/scene.lws");
    ASSERT_TRUE(s);
    ASSERT_EQ(kLwOk, s->error) << s->message;
    EXPECT_EQ(3, s->version);
    EXPECT_EQ(10, s->firstFrame);
    EXPECT_EQ(250, s->lastFrame);
    // The recipe gives only one frame range, and the preview range must follow it.
    EXPECT_EQ(10, s->previewFirstFrame);
    EXPECT_EQ(250, s->previewLastFrame);
    EXPECT_DOUBLE_EQ(25, s->framesPerSecond);
    // Root, Tree, Trunk, Branch, Sun and Eye: bones count as items of their own.
    ASSERT_EQ(6, s->itemCount);

    LwSceneItem* root = ItemNamed(s.get(), "Root");
    ASSERT_NE(nullptr, root);
    // A null is an object item with a flag set, not a separate kind, so it has object data too.
    ASSERT_TRUE(root->object);
    EXPECT_EQ(1, root->object->nullObject);
    EXPECT_EQ(nullptr, lw_scene_item_parent(s.get(), root));

    // Object items are named after their file and layer.
    LwSceneItem* tree = ItemNamed(s.get(), "oak:Layer2");
    ASSERT_NE(nullptr, tree);
    ASSERT_TRUE(tree->object);
    // The name Tree given in the recipe isn't shown by the loaded scene, which names the item
    // after its file and layer. In the recipe it serves as the handle that other statements refer
    // to.
    EXPECT_STREQ("trees\\oak.lwo", tree->object->fileName);
    EXPECT_EQ(2, tree->object->layer);
    EXPECT_EQ(root, lw_scene_item_parent(s.get(), tree));
    EXPECT_DOUBLE_EQ(2, tree->pivotPosition[1]);

    LwSceneItem* trunk = ItemNamed(s.get(), "Trunk");
    LwSceneItem* branch = ItemNamed(s.get(), "Branch");
    ASSERT_NE(nullptr, trunk);
    ASSERT_NE(nullptr, branch);
    // A bone belongs to the object above it in the recipe. Branch is therefore owned by the tree
    // although its parent is Trunk: owner and parent are separate links.
    EXPECT_EQ(trunk, lw_scene_first_item(s.get(), kLwItemBone, tree));
    EXPECT_EQ(tree, lw_scene_bone_owner(s.get(), branch));
    EXPECT_EQ(tree, lw_scene_item_parent(s.get(), trunk)); // a root bone hangs from its object
    EXPECT_EQ(trunk, lw_scene_item_parent(s.get(), branch));
    ASSERT_TRUE(trunk->bone);
    EXPECT_DOUBLE_EQ(1, trunk->bone->restPosition[1]);
    // The rest statement gives three position values, three angles and a length, so -90 is the
    // second angle and 4 the length. The small tolerance only allows for rounding in the
    // conversion to radians.
    EXPECT_NEAR(-90 * kDegrees, trunk->bone->restDirection[1], 1e-12);
    EXPECT_DOUBLE_EQ(4, trunk->bone->restLength);
    EXPECT_STREQ("TrunkMap", trunk->bone->weightMapName);
    // Naming a weight map also sets the weight-map-only flag. Branch names none and must read back
    // as an empty string, not a null pointer.
    EXPECT_EQ(1, trunk->bone->weightMapOnly);
    ASSERT_TRUE(branch->bone);
    EXPECT_NEAR(30 * kDegrees, branch->bone->restDirection[0], 1e-12);
    EXPECT_DOUBLE_EQ(2.5, branch->bone->restLength);
    EXPECT_STREQ("", branch->bone->weightMapName);

    LwSceneItem* sun = ItemNamed(s.get(), "Sun");
    ASSERT_NE(nullptr, sun);
    ASSERT_TRUE(sun->light);
    EXPECT_EQ(2, sun->light->type);
    EXPECT_FLOAT_EQ(0.25f, sun->light->colour[2]);
    EXPECT_DOUBLE_EQ(0.75, sun->light->intensity);

    LwSceneItem* eye = ItemNamed(s.get(), "Eye");
    ASSERT_NE(nullptr, eye);
    ASSERT_TRUE(eye->camera);
    EXPECT_DOUBLE_EQ(2.5, eye->camera->zoomFactor);
    EXPECT_EQ(root, lw_scene_item_parent(s.get(), eye));
    // One align statement sets the first two controllers together and stores its number as the
    // look-ahead.
    EXPECT_EQ(kLwControlAlignToPath, eye->controllers[0]);
    EXPECT_EQ(kLwControlAlignToPath, eye->controllers[1]);
    EXPECT_DOUBLE_EQ(0.2, eye->lookAhead);

    LwFogSettings* fog = lw_scene_fog(s.get());
    ASSERT_NE(nullptr, fog);
    EXPECT_EQ(2, fog->type);
    // The fog statement has no word for this: the backdrop is fogged along with the scene. In the
    // same way, a backdrop given as a single colour reads back as solid.
    EXPECT_EQ(1, fog->backdropFog);
    EXPECT_DOUBLE_EQ(50, fog->minDistance);
    EXPECT_DOUBLE_EQ(500, fog->maxDistance);
    EXPECT_FLOAT_EQ(0.6f, fog->colour[2]);
    LwBackdrop* backdrop = lw_scene_backdrop(s.get());
    ASSERT_NE(nullptr, backdrop);
    EXPECT_EQ(1, backdrop->solid);
    EXPECT_FLOAT_EQ(0.3f, backdrop->backdropColour[2]);
    LwCompositing* compositing = lw_scene_compositing(s.get());
    ASSERT_NE(nullptr, compositing);
    ASSERT_NE(nullptr, compositing->background);
    // The recipe wrote this path with a forward slash, and the scene holds it with a backslash.
    EXPECT_STREQ("pics\\sky.dds", compositing->background->stillFile);
}

// Keys of every shape read back through `qfdata lws`: at its key times a channel holds the
// key's value whatever the shape, and between them the shapes whose value is plain arithmetic.
TEST_F(QfdataSceneTest, KeysAndBehavioursSampleBack) {
    // Each channel uses another shape, so one run covers them all. The last line gives x a second
    // key at time 2, which must replace the first: x then rises from 0 to 20 and not to 10. The
    // scale statement sets all three factors, and the later sx key changes only the first.
    const ToolRun run = Write("frames 0 100 30\n"
                              "null Mover\n"
                              "key x 0 0 linear\n"
                              "key x 2 10 linear\n"
                              "key y 0 5 step\n"
                              "key y 1.5 -5 step\n"
                              "key z 0 1 hermite 0 3\n"
                              "key z 1 4 hermite 3 0\n"
                              "key h 0 0\n"
                              "key h 1 90\n"
                              "key p 0 10 bezier 0 0\n"
                              "key p 1 20 bezier 0 0\n"
                              "key b 0 -30 bez2 0 0 0.25 -10\n"
                              "key b 1 30 bez2 -0.25 10 0 0\n"
                              "behaviour x constant repeat\n"
                              "scale 2 3 4\n"
                              "key sx 1 6 tcb 0.5 0 0\n"
                              "key x 2 20 linear\n"); // replaces the key at 2
    ASSERT_EQ(0, run.exitCode) << run.err;
    // The times go in as text and are looked up again in the same spelling.
    const ToolRun lws = RunQfdata({"lws", "out/scene.lws", "0", "0.5", "1", "2", "3"});
    ASSERT_EQ(0, lws.exitCode) << lws.err;
    struct Case {
        const char* time;
        const char* what;
        std::vector<double> expected;
    };
    // Worked values: at 3 seconds x has passed its last key at 2 and repeats from 3 - 2 = 1,
    // giving 10. At 1 second y is still 5, as its next step comes at 1.5. At 0.5 z is 1 + 3 * 0.5
    // = 2.5, because both tangents equal the rise of 3. The rotations at 0.5 are midpoints: 45
    // between 0 and 90, 15 between 10 and 20, and 0 between -30 and 30.
    const Case cases[] = {
        {"0", "position", {0, 5, 1}},     {"1", "position", {10, 5, 4}}, // a step holds through its span
        {"2", "position", {20, -5, 4}},   // keys hold at their times; the replaced key is gone
        {"3", "position", {10, -5, 4}},   // x repeats after its last key; y and z stay constant
        {"0.5", "position", {5, 5, 2.5}}, // Hermite tangents equal to the rise make a straight line
        {"0", "rotation", {0, 10, -30}},  {"1", "rotation", {90, 20, 30}},
        {"0.5", "rotation", {45, 15, 0}}, // two TCB keys, flat Bezier tangents, a point-symmetric bez2
        {"0", "scale", {2, 3, 4}},        {"1", "scale", {6, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " at " + c.time);
        const std::vector<double> v = Sample(lws.out, 1, c.time, c.what);
        // Must be an ASSERT, since the loop below indexes three values and a missing line yields
        // none.
        ASSERT_EQ(3u, v.size()) << lws.out;
        for (int k = 0; k < 3; ++k)
            // Two-dimensional Bezier spans search their time to within 1e-4 seconds.
            EXPECT_NEAR(c.expected[size_t(k)], v[size_t(k)], 0.01) << "component " << k;
    }
}

// Parents are written as item references; every kind of item can be a parent, bones of a later
// object included.
TEST_F(QfdataSceneTest, ParentsResolveToTheSameItems) {
    // The mix puts bones between objects and gives parents of each kind: object, bone, light and
    // camera. N follows the bones of B but starts an item of its own, and D1 hangs from a bone of
    // another object.
    const ToolRun run = Write("object A a.lwo\n"
                              "object B b.lwo\n"
                              "bone B1\n"
                              "bone B2\n"
                              "parent B1\n"
                              "null N\n"
                              "parent B2\n"
                              "light L\n"
                              "parent A\n"
                              "light L2\n"
                              "camera C\n"
                              "parent L2\n"
                              "object D d.lwo\n"
                              "parent C\n"
                              "bone D1\n"
                              "parent B2\n");
    ASSERT_EQ(0, run.exitCode) << run.err;
    const ToolRun lws = RunQfdata({"lws", "out/scene.lws"});
    ASSERT_EQ(0, lws.exitCode) << lws.err;
    // Items are numbered from 1 in recipe order, and parent 0 means none. B1 has no parent
    // statement yet shows parent 2, its object. D1 belongs to item 9 but shows parent 4, which is
    // B2.
    const char* expected[] = {
        "item 1 object parent 0 name a:Layer1", "item 2 object parent 0 name b:Layer1",
        "item 3 bone parent 2 name B1",         "item 4 bone parent 3 name B2",
        "item 5 object parent 4 name N",        "item 6 light parent 1 name L",
        "item 7 light parent 0 name L2",        "item 8 camera parent 7 name C",
        "item 9 object parent 8 name d:Layer1", "item 10 bone parent 4 name D1",
    };
    // The newline ends the match, so that "name L" can't be satisfied by a longer name such as
    // "name L2".
    for (const char* line : expected)
        EXPECT_NE(std::string::npos, lws.out.find(std::string(line) + "\n")) << line << "\n" << lws.out;
}

TEST_F(QfdataSceneTest, ItemsSharingANameAreToldApartByTheirHandles) {
    // The second word is a handle used only to refer to the item, so both pieces keep the name
    // Piece. Parent statements use the handle: the first Burst must hang from item 1 and the
    // second from item 3.
    const ToolRun run = Write("null Piece Piece1\n"
                              "null Burst Burst1\n"
                              "parent Piece1\n"
                              "null Piece Piece2\n"
                              "null Burst Burst2\n"
                              "parent Piece2\n");
    ASSERT_EQ(0, run.exitCode) << run.err;
    const ToolRun lws = RunQfdata({"lws", "out/scene.lws"});
    ASSERT_EQ(0, lws.exitCode) << lws.err;
    // The dump numbers the items that share a name, as the scene's readers do.
    const char* expected[] = {"item 1 object parent 0 name Piece (1)", "item 2 object parent 1 name Burst (1)",
                              "item 3 object parent 0 name Piece (2)", "item 4 object parent 3 name Burst (2)"};
    for (const char* line : expected)
        EXPECT_NE(std::string::npos, lws.out.find(std::string(line) + "\n")) << line << "\n" << lws.out;
    const ToolRun clash = Write("null Piece Piece1\nnull Other Piece1\n");
    EXPECT_NE(0, clash.exitCode);
    EXPECT_NE(std::string::npos, clash.err.find("line 2: \"Piece1\" names two items")) << clash.err;
}

TEST_F(QfdataSceneTest, MalformedRecipesFailWithTheirLine) {
    ExpectRecipesFail(
        "scene", "bad.lws",
        {
            {"bone first", "bone B\n", "line 1: bone \"B\" must follow its object"},
            {"bone after light", "object O o.lwo\nlight L\nbone B\n",
             "line 3: bone \"B\" must follow its object"},
            {"statement before item", "position 1 2 3\n", "line 1: \"position\" before any item"},
            {"unknown statement", "null N\nwobble 1\n", "line 2: unknown statement \"wobble\""},
            {"unknown parent", "null N\n\nparent Nobody\n", "line 3: no item is named \"Nobody\""},
            {"parent loop", "null A\nparent B\nnull B\nparent A\n", "parents form a loop"},
            {"own parent", "null A\nparent A\n", "line 2: parents form a loop"},
            {"unknown channel", "null N\nkey q 0 1\n", "line 2: unknown channel \"q\""},
            {"unknown shape", "null N\nkey x 0 1 wiggle\n", "line 2: unknown key shape \"wiggle\""},
            {"bezier arity", "null N\nkey x 0 1 bezier 1\n", "line 2: missing outgoing tangent"},
            {"unknown behaviour", "null N\nbehaviour x constant bounce\n",
             "line 2: unknown behaviour \"bounce\""},
            {"rest on a null", "null N\nrest 0 0 0 0 0 0 1\n", "line 2: \"rest\" belongs to a bone"},
            {"zoom on a light", "light L\nzoom 2\n", "line 2: \"zoom\" belongs to a camera"},
            {"same name", "null N\nlight N\n", "line 2: \"N\" names two items"},
            {"absolute object", "object O /etc/o.lwo\n", "line 1: object file must be relative"},
            {"drive object", "object O C:o.lwo\n", "line 1: object file must be relative"},
            {"quoted name", "null \"N\"\n", "line 1: item name may not hold quotes"},
            {"frames backwards", "frames 10 5\n", "line 1: last frame must be a whole number from 10"},
            {"fog backwards", "fog 1 100 50 0 0 0\n", "line 1: fog end must lie from 100"},
            {"extra words", "camera C\nzoom 2 3\n", "line 2: unexpected \"3\""},
        });
}

// The scenes of the default data set: they load, name the nodes the game looks up, and every
// object they use lies beside them (relative to the scene's folder) and loads; every bone's
// weight map is in its object.
TEST_F(QfdataSceneTest, ShippedScenesLoadWithTheirObjects) {
    // Unpacks the built archive into the folder that the scene paths below start from.
    ExtractBuiltArchive("data02.qmb", "data");
    // A skip or fatal failure inside the helper only returns from the helper, so the test has to
    // look for both and stop by itself.
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case {
        const char* scene;
        std::vector<const char*> names; // items that must be there, by display name
        bool camera;
    };
    // Names are display names, so objects loaded from a file appear with their layer, such as
    // "ship:Layer1", while nulls appear under their plain name.
    const Case cases[] = {
        {"model/ship.lws", {"PlayerShipNode", "ship:Layer1", "shipflame:Layer1"}, false},
        {"scene/stage1.lws",
         {"PlayerShipNode", "StageOneBossNode", "GridDetachableNode", "StageOneCamera", "BeaconLower",
          "BeaconUpper"},
         true},
        {"model/knight.lws", {"KnightMountA", "KnightMountB", "KnightPiece4", "KnightChest"}, false},
        {"scene/knightentry.lws", {"KnightEntryCamera", "KnightEntryNode", "PlayerShipNode"}, true},
        {"scene/launcheranchor.lws", {"LauncherAnchorCamera", "LauncherAnchorNode"}, true},
        {"scene/carrieranchor.lws", {"CarrierAnchorCamera", "CarrierAnchorRight", "CarrierAnchorLeft"}, true},
        {"model/lasergunship.lws", {"LaserGunshipTurret", "LaserGunshipMuzzle", "LaserGunshipFrame1"}, false},
        {"model/carrier.lws", {"TriCentre", "TriCornerA", "CarrierMount1", "CarrierMuzzle1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        const fs::path path = fs::path("data") / c.scene;
        ScenePtr s = LoadScene(path.string());
        ASSERT_TRUE(s);
        ASSERT_EQ(kLwOk, s->error) << s->message;
        for (const char* name : c.names)
            EXPECT_NE(nullptr, ItemNamed(s.get(), name)) << name;
        // Checked both ways: a scene marked true must have a camera, and one marked false must
        // have none.
        EXPECT_EQ(c.camera, lw_scene_first_item(s.get(), kLwItemCamera, nullptr) != nullptr);
        for (LwSceneItem* i = s->items; i; i = i->next) {
            // Nulls have no file to load. The kind is tested first, so object data is read only
            // for object items.
            if (i->kind != kLwItemObject || i->object->nullObject)
                continue;
            std::string file = i->object->fileName;
            // Scenes store backslashes, which are turned round so that the path can be joined to
            // the scene's folder and opened on the disk.
            std::replace(file.begin(), file.end(), '\\', '/');
            SCOPED_TRACE(file);
            // LoadScene cleared the opener when it finished, so it is set again for this load and
            // cleared right after it.
            lw_set_file_opener(lw_open_disk_file);
            LwObjectDatabase* o = lw_object_create(0);
            // Object files are found from the scene's own folder: for "model/ship.lws" the search
            // starts in data/model.
            const std::string objectPath = (path.parent_path() / file).string();
            const int error = lw_object_load_format(o, objectPath.c_str(), kLwFormatLwo2, nullptr);
            lw_set_file_opener(nullptr);
            EXPECT_EQ(kLwOk, error) << lw_error_text_of(error);
            // Walks only the bones owned by this object, since their weight maps have to be in the
            // file just loaded.
            for (LwSceneItem* b = lw_scene_first_item(s.get(), kLwItemBone, i); b;
                 b = lw_scene_next_item(s.get(), b)) {
                bool found = false;
                // Both type and name must match, so a map of another type with the same name
                // doesn't count. Only the object's first layer is searched.
                for (const auto& m : o->firstLayer->vmaps)
                    found =
                        found || (m.type == lw_id("WGHT") && std::string(m.name) == b->bone->weightMapName);
                EXPECT_TRUE(found) << b->name << " weight map " << b->bone->weightMapName;
            }
            // Freed only after the bone loop, which still reads the object's maps. Each object is
            // loaded anew, even when several items use the same file.
            lw_object_free(&o);
        }
    }
}

} // namespace
