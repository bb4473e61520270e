#pragma once
// The warships' test game: the hull model with its parts where the shipped model has them, and
// the stage scene's camera with a course node in the player's plane that tests move by hand.
#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Game/Character/Enemy/EnemyBattleship.h"
#include "Graphics/CameraNode.h"

#include <string>
#include <vector>

class BattleshipTest : public EnemyKindTest {
protected:
    void SetUp() override;

    // The scene camera and its node "course" at a screen position in the player's plane.
    void MakeCourse(float x, float y);
    void MoveCourse(float x, float y);
    std::vector<std::string> Command(TextId kind, std::vector<std::string> more) const;
    // Steps until the wreck is gone, counting the blasts' frames; returns the frames stepped.
    int SinkToEnd(EnemyBattleship& ship);

    std::int32_t model = -1;
    CameraNode* courseCamera = nullptr;
    std::int32_t courseNode = -1;
};
