/*
 * Feeds the state of a session, value by value, into one 64-bit hash. Each byte is mixed in by xor
 * and then multiply, so the result depends on the order as well as the values: two digests can be
 * compared only when both were made by the same sequence of additions.
 */
#include "Support/GameStateDigest.h"

#include "Data/RandomGenerator.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Item.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"

#include <cstddef>
#include <string>

namespace {

struct Digest {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    // Hashes the bytes as they lie in memory, so pass plain numbers and enums; padding in a struct
    // would add bytes with no fixed value.
    template <class T> void Add(T value) { Bytes(&value, sizeof value); }
    // The closing zero is hashed too and marks where the name ends.
    void Text(const std::string& s) { Bytes(s.data(), s.size() + 1); }
    void Object(const Character& c) {
        Add(c.GetX());
        Add(c.GetY());
        Add(c.GetHitPoints());
        const HitArea& area = c.GetHitArea();
        Add(area.Shapes().size());
        for (const HitShape& shape : area.Shapes()) {
            Add(shape.type);
            Add(shape.id);
            for (int i = 0; i < shape.PointCount() && i < 8; ++i) {
                Add(shape.worldPoints[i].x);
                Add(shape.worldPoints[i].y);
            }
        }
    }
};

} // namespace

std::uint64_t GameStateDigest(const GameSession& s) {
    Digest d;
    d.Add(s.frameCounter);
    d.Add(s.scriptTime);
    d.Add(s.stage);
    d.Add(s.mode == GameMode::ReplayPlayback ? GameMode::Play : s.mode);
    if (const Player* player = s.player) {
        d.Object(*player);
        d.Add(player->countdown);
        d.Add(player->invulnerableFrames);
        d.Add(player->respawnCount);
        d.Add(player->Score().total);
        for (const std::int64_t c : player->Score().categories)
            d.Add(c);
    }
    for (const auto& [name, value] : s.counters.Values()) {
        d.Text(name);
        d.Add(value);
    }
    d.Add(s.enemies.size());
    d.Add(s.playerShots.size());
    d.Add(s.enemyObjects.size());
    d.Add(s.scoreItems.size());
    for (const Enemy* e : s.enemies)
        d.Object(*e);
    for (const AttackObject* o : s.playerShots)
        d.Object(*o);
    for (const Character* o : s.enemyObjects)
        d.Object(*o);
    for (const Item* i : s.scoreItems) {
        d.Object(*i);
        d.Add(i->GetValue());
    }
    // Draws from a copy: taking the number from gGameRandom itself would move the game's sequence
    // on and change the run being measured.
    RandomGenerator next = gGameRandom;
    d.Add(next.NextU32());
    return d.h;
}
