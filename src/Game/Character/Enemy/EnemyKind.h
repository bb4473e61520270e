#pragma once
// What the enemy kinds share: the tests their creators decide with (stage, difficulty, last-token
// tags, counters, the child marker), reading spawn tokens the kinds read themselves, the common
// properties, and the values the session and the player give them.
#include "Game/SpawnParameters.h"
#include "Platform/GfxMath.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class Character;
class Enemy;

namespace enemykind {

std::int32_t Stage();
std::int32_t Difficulty();
std::int32_t ScriptTime();
std::int32_t Counter(const std::string& counterName);
// The player's position; the field's centre without a player.
float PlayerX();
float PlayerY();
bool PlayerHitFlag();
// False while the player's hit points are negative (its death drift); true without a player.
bool PlayerAlive();

// The last element of the command, whatever its index; empty for an empty command.
const std::string& LastToken(const SpawnParameters& params);
// Minimum sense: the top tag only on difficulty 3, tag 2 from 2 on, tag 1 from 1 on, else always.
bool AllowedAtLeast(const SpawnParameters& params, std::int32_t difficulty);
// Exact sense: only a difficulty tag equal to the difficulty allows.
bool AllowedExactly(const SpawnParameters& params, std::int32_t difficulty);
// The variant tag of a kind whose command may end in a minimum-sense difficulty tag after it: the
// token before such a tag, else the last token.
const std::string& KindTag(const SpawnParameters& params);
// The command's length without such a trailing difficulty tag.
std::size_t TokensBeforeDifficultyTag(const SpawnParameters& params);
// More than four tokens and token 2 the child marker.
bool IsChildCommand(const SpawnParameters& params);
// Token `index` read as a decimal number (atof rule); false when the command is too short.
bool TokenFloat(const SpawnParameters& params, std::size_t index, float* out);
// The n-th integer argument (n from 1: token n + 1); `fallback` when the command has none.
std::int32_t Number(const SpawnParameters& params, std::size_t n, std::int32_t fallback = 0);

// The value of the session's difficulty (0 when out of range).
template <class T> T PerDifficulty(const std::array<T, 4>& values) {
    const std::int32_t d = Difficulty();
    return values[static_cast<std::size_t>(d >= 0 && d < 4 ? d : 0)];
}
// The same with the four values as arguments, as the kinds' tables list them (d0 / d1 / d2 / d3).
template <class T> T D(T d0, T d1, T d2, T d3) {
    return PerDifficulty<T>({d0, d1, d2, d3});
}

// Name, hit points, score and scale through the enemy's property keys, in that order.
void SetCommonProperties(Enemy& enemy, const std::string& name, std::int32_t hitPoints, std::int32_t score,
                         float scale);
void SetHitPointsProperty(Enemy& enemy, std::int32_t hitPoints);
void SetScaleProperty(Enemy& enemy, float scale);
void SetBossGauge(Enemy& enemy, bool on);

// The carrier hull's hit shapes (the escorted middle boss and the escort carrier share the hull's
// part names): the quad through port, arm roots and beam muzzle, then eleven segments of width 10
// along both arms and the hull's two lines.
void AddCarrierHullHitShapes(Character& hull);
// The carrier hull's wreck: its arms' animation from now (to 45, 30, then 60 by 180 frames) and
// the vertical drift of its sinking path for a wreck at height y: down from high up, up from low
// down, else drawn from the game generator within 75 either way.
float StartCarrierWreck(Character& hull, float y);

// A wreck's break-up at its state frame s: the model's break factor `factor` x sin(s x `rate`) and
// the opacity 1 - sin(s x `rate`).
void BreakApart(Enemy& wreck, float factor, float rate);

// Said for a command that lacks tokens its class reads; the creator declines.
void LogCommandTooShort(const SpawnParameters& params);

// Screen position of a scene node of the registry; false when there is none.
bool NodeScreenPosition(std::int32_t nodeId, float* x, float* y);
// World position (in its camera's world) of a scene node of the registry; false when there is none.
bool NodeWorldPosition(std::int32_t nodeId, plat::Vec3* out);

} // namespace enemykind
