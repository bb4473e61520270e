#pragma once
// The Knight's minions under test: each kind's model registered under its kind key, commands sent
// through the character factory as the Knight sends them, and a stand-in for the Knight's mount
// nodes (a node under the stage camera at a screen position).
#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/CharacterFactory.h"
#include "Game/ModelTable.h"
#include "Game/Character/Player.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <algorithm>
#include <string>
#include <vector>

class KnightMinionTest : public EnemyKindTest {
protected:
    // Sends the command [kind key, tokens...] through the factory; null when it was refused.
    template <class T> std::unique_ptr<T> Send(TextId kind, std::vector<std::string> tokens) {
        tokens.insert(tokens.begin(), Txt(kind));
        return Take<T>(CharacterFactory::Create(tokens, *rig->session.models));
    }
    // A small stand-in model of the kind, with every part its class looks up, registered under
    // its kind key: the gun, pods and launcher point their muzzles along -x.
    void RegisterMinionModel(TextId kind) {
        if (kind == txt::KindKnightGunner)
            RegisterModel(kind, BuildModel({{txt::GunnerRear, {1, 0, 0}},
                                            {txt::GunnerMuzzle, {-1, 0, 0}},
                                            {txt::GunnerTail, {-1.5f, 0.5f, 0}}}));
        else if (kind == txt::KindKnightDrone || kind == txt::KindKnightPathFlyer)
            RegisterModel(kind, BuildModel({{txt::KnightPodRear, {0.5f, 0, 0}},
                                            {txt::KnightPodNose, {-0.5f, 0, 0}},
                                            {txt::KnightPodFin, {0, 0.4f, 0}}}));
        else if (kind == txt::KindKnightLauncher)
            RegisterModel(kind, BuildModel({{txt::LauncherBase, {0.6f, -0.3f, 0}},
                                            {txt::LauncherBody, {0.3f, 0, 0}},
                                            {txt::LauncherMuzzle, {-0.6f, 0, 0}}}));
        else if (kind == txt::KindKnightEscort)
            RegisterModel(kind, BuildModel({{txt::KnightEscortCore, {0, 0, 0}}}));
        else if (kind == txt::KindKnightCharger)
            RegisterModel(kind, BuildModel({{txt::KnightChargerHit1, {-1, 0, 0}},
                                            {txt::KnightChargerHit2, {-0.3f, 0.2f, 0}},
                                            {txt::KnightChargerHit3, {0.3f, 0.2f, 0}},
                                            {txt::KnightChargerHit4, {1, 0, 0}},
                                            {txt::KnightChargerMuzzle, {-1.1f, 0, 0}},
                                            {txt::KnightChargerBeamTail, {-0.8f, 0, 0}}}));
    }
    // A stand-in for a node of the Knight's model.
    std::int32_t Mount(float x, float y) { return LaunchNode(x, y); }
    void MoveMount(std::int32_t mount, float x, float y) { gGraphicsDevice.GetNode(mount)->SetScreenXY(x, y); }
    void PlacePlayer(float x, float y) { rig->player->SetXY(x, y); }
    std::int32_t Counter(const std::string& name) const { return rig->session.counters.Get(name); }
    std::int32_t Counter(TextId name) const { return Counter(Txt(name)); }
    bool HasCounter(TextId name) const { return rig->session.counters.Values().count(Txt(name)) != 0; }
    void Frame(Enemy& enemy) {
        Step(enemy);
        StepFired();
    }
    std::size_t BulletsOf(std::int32_t type) const {
        const auto bullets = Bullets();
        return static_cast<std::size_t>(
            std::count_if(bullets.begin(), bullets.end(), [&](const EnemyBullet* b) { return b->GetType() == type; }));
    }
    template <class T> std::vector<T*> FiredOf() const {
        std::vector<T*> found;
        for (const auto& object : fired)
            if (auto* typed = dynamic_cast<T*>(object.get()))
                found.push_back(typed);
        return found;
    }
    // How many hit shapes the enemy has with the given id.
    static std::size_t ShapesWithId(Enemy& enemy, std::int32_t id) {
        enemy.UpdateHitArea();
        const auto& shapes = enemy.GetHitArea().Shapes();
        return static_cast<std::size_t>(
            std::count_if(shapes.begin(), shapes.end(), [&](const auto& s) { return s.id == id; }));
    }
};
