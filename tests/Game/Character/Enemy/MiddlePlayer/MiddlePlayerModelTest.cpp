// The shipped model of the rival ship carries every part its class looks up: the core, both shells,
// and nine pieces under each holder that the holder's own search finds.
#include "Game/Character/Enemy/MiddlePlayer/EnemyMiddlePlayer.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(MiddlePlayerModel, TheShippedModelHasItsPartsAndNinePiecesUnderEachHolder) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
    const int id = gGraphicsDevice.LoadModel("data\\model\\middleplayer.lws", "");
    SceneNode* root = gGraphicsDevice.GetNode(id);
    ASSERT_NE(root, nullptr);
    for (TextId part : {txt::MiddlePlayerCorePart, txt::MiddlePlayerShellPartA, txt::MiddlePlayerShellPartB})
        EXPECT_NE(root->FindByName(Txt(part)), nullptr) << Txt(part);
    std::set<SceneNode*> pieces;
    for (TextId holderName : {txt::MiddlePlayerPiecesA, txt::MiddlePlayerPiecesB}) {
        SceneNode* holder = root->FindByName(Txt(holderName));
        ASSERT_NE(holder, nullptr) << Txt(holderName);
        for (std::int32_t n = 1; n <= EnemyMiddlePlayer::kPieces; ++n) {
            SceneNode* piece = holder->FindByName(EnemyMiddlePlayer::PiecePart(n).c_str());
            ASSERT_NE(piece, nullptr) << Txt(holderName) << " " << n;
            // Something to see under each.
            EXPECT_FALSE(piece->GetChildren().empty()) << n;
            pieces.insert(piece);
        }
    }
    EXPECT_EQ(pieces.size(), 18u);
    gGraphicsDevice.DestroyNodeTree(root);
    gGraphicsDevice.Shutdown();
}

} // namespace
