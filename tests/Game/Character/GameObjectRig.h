#pragma once
// A game of its own for game-object tests: gGameSession points at a fresh session with a player at
// (320, 240) that has a score counter and a 4 x 4 hit box; both random generators and the input
// port are put back afterwards, visuals the test registers are removed, and objects left in the
// session's lists are deleted.
#include "Data/RandomGenerator.h"
#include "Game/Character/ChargeShot.h"
#include "Game/Character/ChargeWeapon.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Item.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/ModelTable.h"
#include "Game/ScoreCounter.h"
#include "Graphics/GraphicsDevice.h"
#include "Input/InputManager.h"
#include "Visual/StageTimelineState.h"
#include "Game/Character/RigVisuals.h"
#include "Visual/VisualManager.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A charge weapon whose level and held ball the test sets.
class TestWeapon : public ChargeWeapon {
public:
    float GetChargeLevel() const override { return level; }
    ChargeShot* GetShot() const override { return ball.get(); }

    float level = 0.0f;
    std::unique_ptr<ChargeShot> ball = std::make_unique<ChargeShot>();
};

// A stage timeline visual reporting a state the test sets.
class TestTimeline : public Visual, public StageTimelineState {
public:
    std::int32_t GetState() const override { return state; }
    std::int32_t state = -1;
};

class GameObjectRig {
    // First, so that they hold what was there before the rig's own session existed.
    GameSession* previous_ = gGameSession;
    RandomGenerator game_ = gGameRandom;
    RandomGenerator looks_ = gEffectRandom;

public:
    GameObjectRig() {
        gGameSession = &session;
        player = new Player();
        session.player = player;
        savedScore_ = player->score;
        if (player->score == nullptr)
            player->score = &score_;
        savedWeapon_ = player->weapon;
        player->weapon = &weapon;
        player->ClearHitArea();
        player->AddHitShape(0, kHitBox, -2.0f, -2.0f, 2.0f, 2.0f);
        PlacePlayer(320.0f, 240.0f);
        gInputManager.ResetPort(1);
    }

    ~GameObjectRig() {
        // What the test's objects left in the session's lists, and the models its kinds needed.
        DeleteAll(session.enemies);
        DeleteAll(session.playerShots);
        DeleteAll(session.enemyObjects);
        DeleteAll(session.scoreItems);
        session.models->ReleaseAll();
        visuals_.RemoveAll();
        gInputManager.ResetPort(1);
        if (player->score == &score_)
            player->score = savedScore_;
        player->weapon = savedWeapon_;
        gGraphicsDevice.GetImageTable().clear();
        gGameRandom = game_;
        gEffectRandom = looks_;
        gGameSession = previous_;
    }

    GameObjectRig(const GameObjectRig&) = delete;
    GameObjectRig& operator=(const GameObjectRig&) = delete;

    ScoreCounter& Score() { return *player->score; }

    // Moves the player and its hit box, as the player's own update does every frame.
    void PlacePlayer(float x, float y) {
        player->SetXY(x, y);
        player->UpdateHitArea();
    }

    // Registers a visual under the name for the rig's lifetime.
    template <class T>
    T* AddVisual(const std::string& name, std::unique_ptr<T> visual = std::make_unique<T>()) {
        return visuals_.Add(name, std::move(visual));
    }

    GameSession session;
    Player* player = nullptr;
    TestWeapon weapon;

private:
    template <class List> static void DeleteAll(List& list) {
        for (auto* object : list)
            delete object;
        list.clear();
    }

    ScoreCounter score_;
    ScoreCounter* savedScore_ = nullptr;
    ChargeWeapon* savedWeapon_ = nullptr;
    RigVisuals visuals_;
};
