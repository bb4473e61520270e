/*
 * Null-checked reads of the session and player, decoding of spawn-command tokens, and shared
 * set-up and wreck effects for characters. Session and player values are read afresh on each call
 * and fall back to fixed defaults, so callers need no checks of their own. The tag tests look at
 * the command's last token, while the kind tag is found by first stepping over a trailing
 * difficulty tag. Tags, property keys and part names come from the text table through Txt, so both
 * sides of a comparison must use the same table entry.
 */
#include "Game/Character/Enemy/EnemyKind.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/HitShape.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/SpawnArguments.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include "Platform/Log.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace enemykind {

std::int32_t Stage() {
    return gGameSession != nullptr ? gGameSession->stage : 0;
}

std::int32_t Difficulty() {
    return gGameSession != nullptr ? gGameSession->difficulty : 0;
}

std::int32_t ScriptTime() {
    return gGameSession != nullptr ? gGameSession->scriptTime : 0;
}

std::int32_t Counter(const std::string& counterName) {
    return gGameSession != nullptr ? gGameSession->counters.Get(counterName) : 0;
}

float PlayerX() {
    return gGameSession != nullptr && gGameSession->player != nullptr ? gGameSession->player->GetX() : 320.0f;
}

float PlayerY() {
    return gGameSession != nullptr && gGameSession->player != nullptr ? gGameSession->player->GetY() : 240.0f;
}

// Zero hit points still count as alive; only a negative value ends it.
bool PlayerAlive() {
    return gGameSession == nullptr || gGameSession->player == nullptr || gGameSession->player->GetHitPoints() >= 0;
}

bool PlayerHitFlag() {
    return gGameSession != nullptr && gGameSession->player != nullptr && gGameSession->player->hitFlag != 0;
}

// The reference points into the command's own tokens, so it must not outlive params. The static
// string gives the empty command something lasting to refer to.
const std::string& LastToken(const SpawnParameters& params) {
    static const std::string none;
    return params.tokens.empty() ? none : params.tokens.back();
}

bool AllowedAtLeast(const SpawnParameters& params, std::int32_t difficulty) {
    const std::string& last = LastToken(params);
    // An equality, not a lower bound: only 3 passes here, while the two tests below accept
    // anything from their number up.
    if (last == Txt(txt::EnemyTagDifficultyTop))
        return difficulty == 3;
    if (last == Txt(txt::EnemyTagDifficulty2))
        return difficulty >= 2;
    if (last == Txt(txt::EnemyTagDifficulty1))
        return difficulty >= 1;
    // A command with no such tag is allowed on every difficulty, the reverse of AllowedExactly,
    // which refuses it.
    return true;
}

namespace {

bool IsMinimumSenseTag(const std::string& token) {
    return token == Txt(txt::EnemyTagDifficultyTop) || token == Txt(txt::EnemyTagDifficulty2) ||
           token == Txt(txt::EnemyTagDifficulty1);
}

} // namespace

// Strips at most one tag, and only the three that AllowedAtLeast tests. Five tokens ending in such
// a tag give 4; without one they give 5.
std::size_t TokensBeforeDifficultyTag(const SpawnParameters& params) {
    const std::size_t n = params.tokens.size();
    return n > 0 && IsMinimumSenseTag(params.tokens.back()) ? n - 1 : n;
}

const std::string& KindTag(const SpawnParameters& params) {
    static const std::string none;
    const std::size_t n = TokensBeforeDifficultyTag(params);
    // n is 0 for an empty command and also for one made of a difficulty tag alone, so this test
    // keeps n - 1 from wrapping.
    return n == 0 ? none : params.tokens[n - 1];
}

bool AllowedExactly(const SpawnParameters& params, std::int32_t difficulty) {
    static const TextId tags[4] = {txt::EnemyTagDifficulty0, txt::EnemyTagDifficulty1, txt::EnemyTagDifficulty2,
                                   txt::EnemyTagDifficulty3};
    // The difficulty indexes the table below, so the range test has to come first.
    if (difficulty < 0 || difficulty > 3)
        return false;
    return LastToken(params) == Txt(tags[difficulty]);
}

bool IsChildCommand(const SpawnParameters& params) {
    // The length test comes first and keeps the read of token 2 in bounds.
    return params.tokens.size() > 4 && params.tokens[2] == Txt(txt::EnemyChildMarker);
}

// On false, out keeps the value the caller put there, so a default can be set beforehand.
bool TokenFloat(const SpawnParameters& params, std::size_t index, float* out) {
    if (index >= params.tokens.size())
        return false;
    *out = SpawnArgumentFloat(params, index);
    return true;
}

std::int32_t Number(const SpawnParameters& params, std::size_t n, std::int32_t fallback) {
    // Argument 3 is token 4 and so needs at least five tokens. Argument 0 would name token 1 and
    // gets the fallback instead.
    const std::size_t index = n + 1;
    if (n == 0 || index >= params.tokens.size())
        return fallback;
    return SpawnArgumentInt(params, index);
}

void SetCommonProperties(Enemy& enemy, const std::string& name, std::int32_t hitPoints, std::int32_t score,
                         float scale) {
    enemy.SetProperty(Txt(txt::CharacterPropertyName), name);
    SetHitPointsProperty(enemy, hitPoints);
    enemy.SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(score));
    SetScaleProperty(enemy, scale);
}

void SetHitPointsProperty(Enemy& enemy, std::int32_t hitPoints) {
    enemy.SetProperty(Txt(txt::CharacterPropertyHitPoints), std::to_string(hitPoints));
}

void SetScaleProperty(Enemy& enemy, float scale) {
    enemy.SetPropertyFloat(Txt(txt::CharacterPropertyScale), scale);
}

void SetBossGauge(Enemy& enemy, bool on) {
    enemy.SetProperty(Txt(txt::EnemyPropertyHitGauge), Txt(on ? txt::EnemyFlagOn : txt::EnemyFlagOff));
}

void AddCarrierHullHitShapes(Character& hull) {
    hull.AddHitPolygonAtParts(0, kHitAnchoredPolygon,
                              {Txt(txt::CarrierPortPart), Txt(txt::CarrierGunPart4), Txt(txt::CarrierBeamPart),
                               Txt(txt::CarrierGunPart5)});
    // The first four pairs chain from gun part 4 to arm tip A and the next five from gun part 5 to
    // arm tip B, each starting where the last one ended. The final two stand alone. The bound is
    // written out, so another pair means raising it.
    static constexpr TextId kSegments[11][2] = {
        {txt::CarrierGunPart4, txt::CarrierGunPart3},    {txt::CarrierGunPart3, txt::CarrierGunPart2},
        {txt::CarrierGunPart2, txt::CarrierGunPart1},    {txt::CarrierGunPart1, txt::CarrierArmTipPartA},
        {txt::CarrierGunPart5, txt::CarrierGunPart6},    {txt::CarrierGunPart6, txt::CarrierGunPart7},
        {txt::CarrierGunPart7, txt::CarrierGunPart8},    {txt::CarrierGunPart8, txt::CarrierGunPart9},
        {txt::CarrierGunPart9, txt::CarrierArmTipPartB}, {txt::CarrierHullPart1, txt::CarrierHullPart2},
        {txt::CarrierHullPart3, txt::CarrierHullPart4},
    };
    for (const auto& segment : kSegments)
        hull.AddHitShapeBetweenParts(0, kHitSegment, Txt(segment[0]), Txt(segment[1]), 10);
}

float StartCarrierWreck(Character& hull, float y) {
    hull.RestartAnimationCurve();
    hull.AddAnimationKey(60, 45.0f, 0.0f);
    // The plain key's slope is worked out by the curve.
    hull.AddAnimationKey(40, 30.0f, -50000.0f);
    hull.AddAnimationKey(180, 60.0f, 0.0f);
    // A wreck at 400 gets -75 and one at 100 gets 75; heights from 140 to 340 inclusive draw, and
    // only they advance the shared generator.
    if (y > 340.0f)
        return -75.0f;
    if (y < 140.0f)
        return 75.0f;
    return gGameRandom.NextFloat(-75.0f, 75.0f);
}

void BreakApart(Enemy& wreck, float factor, float rate) {
    // The sine rises only until state frames x rate reaches a quarter turn (pi / 2); past that the
    // parts close up and the opacity returns. With a rate of 0.01 the peak is near frame 157, so
    // the wreck's life and the rate have to be chosen together.
    const float s = std::sin(static_cast<float>(wreck.GetStateFrames()) * rate);
    Character::SetTreeBreakFactor(wreck.GetNodeId(), factor * s);
    wreck.SetOpacity(1.0f - s);
}

void LogCommandTooShort(const SpawnParameters& params) {
    log_notice(Txt(txt::EnemyCommandTooShort), params.tokens.empty() ? "" : params.tokens[0].c_str());
}

bool NodeScreenPosition(std::int32_t nodeId, float* x, float* y) {
    SceneNode* node = gGraphicsDevice.GetNode(nodeId);
    if (node == nullptr)
        return false;
    return node->GetScreenPosition(x, y, nullptr);
}

// Leaves out untouched when the node is missing.
bool NodeWorldPosition(std::int32_t nodeId, plat::Vec3* out) {
    SceneNode* node = gGraphicsDevice.GetNode(nodeId);
    if (node == nullptr)
        return false;
    node->GetWorldPosition(&out->x, &out->y, &out->z);
    return true;
}

} // namespace enemykind
