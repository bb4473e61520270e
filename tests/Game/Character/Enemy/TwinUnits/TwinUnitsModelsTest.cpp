// The shipped models of the twin-unit boss and its units carry every part their classes look up.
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

// Builds the list in the ranges that BossModel in the rig also uses: five fixed names, then for
// each of two rings two side nodes and, for each of three b values, three A struts and six B
// struts. That makes 5 + 2 x (2 + 3 x 9) = 63 names. The formats take r, a, b in that order
// although b is the outer loop.
std::vector<std::string> BossParts() {
    std::vector<std::string> names;
    for (TextId id : {txt::BlastLineStart, txt::BlastLineEnd, txt::CoreLinkNode, txt::CoreAxisFrom, txt::CoreAxisTo})
        names.emplace_back(Txt(id));
    for (int r = 1; r <= 2; ++r) {
        names.push_back(FormatString(Txt(txt::SideNodeAFormat), r));
        names.push_back(FormatString(Txt(txt::SideNodeBFormat), r));
        for (int b = 1; b <= 3; ++b) {
            for (int a = 1; a <= 3; ++a)
                names.push_back(FormatString(Txt(txt::RingStrutAFormat), r, a, b));
            for (int a = 1; a <= 6; ++a)
                names.push_back(FormatString(Txt(txt::RingStrutBFormat), r, a, b));
        }
    }
    return names;
}

TEST(TwinUnitsModels, EveryShippedModelHasThePartsThatAreLookedUp) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    // A fatal failure inside a helper only leaves the helper, so this wrapper is what ends the
    // test when the device does not start.
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
    const std::pair<const char*, std::vector<std::string>> models[] = {
        {"data\\model\\bosstwinunits.lws", BossParts()},
        {"data\\model\\twinunita.lws", {Txt(txt::BarrelBaseA), Txt(txt::BarrelTipA), Txt(txt::WeakPointA)}},
        {"data\\model\\twinunitb.lws", {Txt(txt::HubNode), Txt(txt::BarrelTipB), Txt(txt::WeakPointB)}},
    };
    for (const auto& [file, names] : models) {
        const int id = gGraphicsDevice.LoadModel(file, "");
        SceneNode* root = gGraphicsDevice.GetNode(id);
        // Fatal because the next lines dereference the root; the part checks below are not, so one
        // run reports every part a model lacks.
        ASSERT_NE(root, nullptr) << file;
        for (const std::string& name : names)
            EXPECT_NE(root->FindByName(name.c_str()), nullptr) << file << ": " << name;
        gGraphicsDevice.DestroyNodeTree(root);
    }
    gGraphicsDevice.Shutdown();
}

} // namespace
