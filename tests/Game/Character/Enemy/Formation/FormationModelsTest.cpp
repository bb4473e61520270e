// The shipped models of the formation boss: every part its units look up, and the turntable's
// quarters with their seats, shield edges, broken-quarter mounts and wreck points.
#include "Game/Character/Enemy/Formation/EnemyFormationLeader.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table checked below: a model file and the part names that must be found under its
// root. An empty list, as for the centre model, leaves just the check that the model loads.
struct ModelNames {
    const char* file;
    std::vector<std::string> names;
};

// Copies the looked-up texts into strings, so that they can share a list with plain literals and
// with names built at run time.
std::vector<std::string> Texts(std::initializer_list<TextId> ids) {
    std::vector<std::string> names;
    for (TextId id : ids)
        names.emplace_back(Txt(id));
    return names;
}

// Twenty names in all: the hub and the muzzle, links 0 to 3, joints 0 to 4 and the wreck parts
// numbered 2 to 10. There is one joint more than there are links, and the wreck numbers start at
// 2, so the three loops have different bounds.
std::vector<std::string> LeaderNames() {
    std::vector<std::string> names = Texts({txt::LeaderHub, txt::LeaderMuzzle});
    for (int i = 0; i < 4; ++i)
        names.push_back(EnemyFormationLeader::Link(i));
    for (int i = 0; i <= 4; ++i)
        names.push_back(EnemyFormationLeader::Joint(i));
    for (int i = 2; i <= 10; ++i)
        names.push_back(FormatString(Txt(txt::LeaderWreckPattern), i));
    return names;
}

// A quarter of the table: its seats, and what every quarter carries.
std::vector<std::string> Quarter(std::vector<std::string> seats, bool wreckPoints) {
    for (const char* name : {"TurntableIntactPart", "TurntableBrokenMount"})
        seats.emplace_back(name);
    for (TextId id : {txt::ShieldEdgeA, txt::ShieldEdgeB})
        seats.emplace_back(Txt(id));
    // The wreck points are asked of the first quarter alone; the other three pass false, and a
    // missing point there is no failure.
    if (wreckPoints)
        for (TextId id : {txt::WreckOrigin, txt::WreckEdgeU, txt::WreckEdgeV})
            seats.emplace_back(Txt(id));
    return seats;
}

TEST(FormationModels, EveryShippedFormationModelHasThePartsThatAreLookedUp) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    // A fatal failure inside a helper leaves just that helper. The wrapper ends the test here as
    // well, before models are loaded without a device.
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
    std::vector<std::string> pieces;
    for (int j = 0; j < 16; ++j)
        pieces.push_back("TurntablePiece" + std::to_string(j));
    const ModelNames models[] = {
        {"data\\model\\formationfighter.lws", Texts({txt::CorePart, txt::MuzzlePart})},
        {"data\\model\\formationlauncher.lws",
         Texts({txt::LauncherHitA, txt::LauncherHitB, txt::LaunchPort, txt::LauncherSmokeA, txt::LauncherSmokeB})},
        {"data\\model\\formationguard.lws", Texts({txt::GuardCore, txt::GuardBeamStart, txt::GuardBeamEnd})},
        {"data\\model\\formationbeamer.lws", Texts({txt::BarrelTipA, txt::BarrelBaseA, txt::BeamerChargePart})},
        {"data\\model\\formationleader.lws", LeaderNames()},
        {"data\\model\\turntablea.lws",
         Quarter({"TurntableSeat1", "TurntableSeat2", "TurntableSeat3", "TurntableSeat4", "TurntableSeat5"}, true)},
        {"data\\model\\turntableb.lws", Quarter({"TurntableSeat1", "TurntableSeat2", "TurntableSeatB"}, false)},
        {"data\\model\\turntablec.lws",
         Quarter({"TurntableSeat1", "TurntableSeat2", "TurntableSeatC", "TurntableSeatC21", "TurntableSeatC22"}, false)},
        {"data\\model\\turntabled.lws",
         Quarter({"TurntableSeat1", "TurntableSeat2", "TurntableSeat3", "TurntableSeat4", "TurntableSeatD21",
                  "TurntableSeatD22"},
                 false)},
        {"data\\model\\turntablebroken.lws", pieces},
        {"data\\model\\turntablecentre.lws", {}},
    };
    for (const ModelNames& model : models) {
        const int id = gGraphicsDevice.LoadModel(model.file, "");
        SceneNode* root = gGraphicsDevice.GetNode(id);
        // Fatal, because the name checks go through root. The names themselves use EXPECT, so one
        // run lists every missing part of every model that loads.
        ASSERT_NE(root, nullptr) << model.file;
        for (const std::string& name : model.names)
            EXPECT_NE(root->FindByName(name.c_str()), nullptr) << model.file << ": " << name;
        // Each tree goes before the next model is loaded, so a name can't be met in the nodes of
        // an earlier model.
        gGraphicsDevice.DestroyNodeTree(root);
    }
    gGraphicsDevice.Shutdown();
}

} // namespace
