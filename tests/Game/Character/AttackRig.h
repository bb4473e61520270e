#pragma once
// A game of its own for the attack-object tests: gGameSession points at a fresh session whose
// player stands at (320, 240) with a 4 x 4 hit box; the player's hit flag makes every item an
// energy item at rate 1.0, so an item is worth exactly what the object asked for. The scene
// device is open, a stand-in for the bullets layer lends its camera under that layer's name, and
// nodes the test makes hang under that camera at view depth 2.5. Both random generators, the
// visuals the test registers and the scene registry are put back afterwards.
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/Item.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Support/SceneTestDevice.h"
#include "Game/Character/RigVisuals.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The bullets layer as the attack objects see it: a visual with a camera under the layer's name.
class BulletsLayerStandIn : public Visual {
public:
    BulletsLayerStandIn() { cameraIndex = gGraphicsDevice.CreateCamera(); }
};

// One item the session holds: where it was dropped and what it is worth.
struct DroppedItem {
    float x = 0.0f;
    float y = 0.0f;
    std::int32_t value = 0;
};

class AttackRig {
    GameSession* previous_ = gGameSession;
    RandomGenerator game_ = gGameRandom;
    RandomGenerator looks_ = gEffectRandom;

public:
    explicit AttackRig(std::int32_t difficulty = 0) {
        OpenSceneTestDevice(640, 480, &device);
        gGameSession = &session;
        session.difficulty = difficulty;
        session.scoreRateB = 10000;
        player = new Player();
        session.player = player;
        player->hitFlag = 1;
        PlacePlayer(320.0f, 240.0f);
        bullets = AddVisual(Txt(txt::VisualNameBullets), std::make_unique<BulletsLayerStandIn>());
    }

    ~AttackRig() {
        visuals_.RemoveAll();
        ClearLists();
        gGameRandom = game_;
        gEffectRandom = looks_;
        gGameSession = previous_;
        gGraphicsDevice.Shutdown();
    }

    AttackRig(const AttackRig&) = delete;
    AttackRig& operator=(const AttackRig&) = delete;

    // Moves the player and its hit box; an empty box makes it untouchable.
    void PlacePlayer(float x, float y, bool touchable = true) {
        player->ClearHitArea();
        if (touchable)
            player->AddHitShape(0, kHitBox, -2.0f, -2.0f, 2.0f, 2.0f);
        player->SetXY(x, y);
        player->UpdateHitArea();
    }

    template <class T>
    T* AddVisual(const std::string& name, std::unique_ptr<T> visual = std::make_unique<T>()) {
        return visuals_.Add(name, std::move(visual));
    }

    // A node under the bullets layer's camera placed at a logical screen point.
    std::int32_t AddNode(float x, float y, const char* name = "part", std::int32_t parent = -1) {
        const std::int32_t id = gGraphicsDevice.CreateNode();
        SceneNode* n = gGraphicsDevice.GetNode(id);
        n->SetName(name);
        SceneNode* up = parent != -1 ? gGraphicsDevice.GetNode(parent) : Camera();
        n->SetParent(up, false);
        n->SetScreenPositionAtDepth(x, y, 2.5f, false);
        return id;
    }
    void MoveNode(std::int32_t id, float x, float y) {
        gGraphicsDevice.GetNode(id)->SetScreenPositionAtDepth(x, y, 2.5f, false);
    }
    void RemoveNode(std::int32_t id) { gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(id)); }
    CameraNode* Camera() const { return gGraphicsDevice.GetCamera(bullets->cameraIndex); }

    // The items the session holds, oldest first.
    std::vector<DroppedItem> Items() const {
        std::vector<DroppedItem> out;
        for (const Item* item : session.scoreItems)
            out.push_back({item->GetX(), item->GetY(), item->GetValue()});
        return out;
    }
    std::size_t ItemCount() const { return session.scoreItems.size(); }
    void ClearItems() {
        for (Item* item : session.scoreItems)
            delete item;
        session.scoreItems.clear();
    }
    void ClearLists() {
        ClearItems();
        for (Character* object : session.enemyObjects)
            delete object;
        session.enemyObjects.clear();
    }

    // Sprites queued on a render layer.
    static int SpriteCount(int layer) {
        RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(layer);
        int n = 0;
        for (int g = 0; g < batch->GroupCount(); ++g)
            n += static_cast<int>(batch->Group(g).size());
        return n;
    }

    // Steps an object the test holds itself, as the enemy-side list does; whether it touched.
    static bool Step(Character& object) { return object.Step(); }

    SceneTestDevice device;
    GameSession session;
    Player* player = nullptr;
    BulletsLayerStandIn* bullets = nullptr;

private:
    RigVisuals visuals_;
};
