/*
 * Flies a ball in a straight line and makes smaller balls from it at set frames. Update moves the
 * shot, lets Split run while it is inside the 640 by 480 screen, ends it when it leaves or
 * outlives its time, and reports contact with the player. Copies go through Create with a
 * generation one higher and are handed on through AddChild. Vanish just starts the shrinking,
 * which Update counts and Draw2D shows.
 */
#include "Game/Character/SplittingShot.h"

#include "Data/RandomGenerator.h"
#include "Game/Character/AttackDrawing.h"
#include "Game/Character/AttackItems.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"

#include <algorithm>

namespace {

// How a shot splits at each difficulty.
struct SplitRule {
    std::int32_t period;
    std::int32_t copies;
    float spread;
    float divisor;
    float speedFactor;
    float sizeFactor;
    // Copies may split again while the splitting shot's generation is below this.
    std::int32_t generationLimit;
    bool randomAngle;
};

// In the three fan rows divisor is copies - 1, so the factor in Split runs from 1 to -1: the first
// row turns its copies by 0.5, 0 and -0.5. The last row draws its angles at random and leaves
// spread and divisor unread.
constexpr SplitRule kRules[4] = {
    {25, 3, 0.5f, 2.0f, 0.4f, 0.5f, 1, false},
    {16, 5, 0.5f, 4.0f, 0.2f, 0.5f, 1, false},
    {22, 2, 0.333f, 1.0f, 0.6f, 0.6f, 2, false},
    {4, 4, 0.0f, 1.0f, 0.018f, 0.4f, 1, true},
};

constexpr float kBoxHalf = 0.05f;
constexpr float kItemWorth = 0.3f;
constexpr std::int32_t kVanishFrames = 9;
constexpr std::int32_t kSheetBase = 430;
constexpr float kSheetSize = 28.0f;
constexpr int kLayer = 15;

std::int32_t Difficulty() {
    return gGameSession != nullptr ? std::clamp(gGameSession->difficulty, 0, 3) : 0;
}

} // namespace

SplittingShot* SplittingShot::Create(const SplittingShotParams& params) {
    return new SplittingShot(params);
}

SplittingShot::SplittingShot(const SplittingShotParams& params) : params_(params) {
    if (SceneNode* source = NodeById(params_.sourceNode))
        SetPositionVec(source->GetPositionVec(SceneSpace::Screen));
    else
        SetXYZ(params_.x, params_.y, params_.z);
    velocity_ = PolarToVec3(params_.angle, params_.speed);
    // Size 30 gives a box 3 pixels across, far smaller than the picture. SetParams does not resize
    // it.
    const float h = kBoxHalf * params_.size;
    AddHitShape(0, kHitBox, -h, -h, h, h);
}

void SplittingShot::Split() {
    const SplitRule& rule = kRules[Difficulty()];
    // Splits fall in the middle of each period: with 25, at frames 12, 37, 62.
    if (frame % rule.period != rule.period / 2)
        return;
    for (std::int32_t i = 0; i < rule.copies; ++i) {
        // sourceNode stays -1 in the copy, so its constructor starts it from x, y, z.
        SplittingShotParams copy;
        copy.x = position.x;
        copy.y = position.y;
        copy.z = position.z;
        if (rule.randomAngle)
            copy.angle = params_.angle + 1.0f + gGameRandom.NextFloat(1.0f, -1.0f);
        else
            copy.angle = params_.angle + 1.0f +
                         rule.spread * (1.0f - 2.0f * static_cast<float>(i) / rule.divisor);
        copy.speed = params_.speed * rule.speedFactor;
        // Tests the parent's generation: with limit 1, copies of a generation 0 shot may split and
        // copies of a generation 1 shot may not, which ends the chain.
        copy.maySplit = params_.generation < rule.generationLimit ? 1 : 0;
        copy.size = params_.size * rule.sizeFactor;
        copy.generation = params_.generation + 1;
        SplittingShot* child = Create(copy);
        DropAttackItem(position.x, position.y, static_cast<std::int32_t>(copy.size * kItemWorth));
        AddChild(child);
    }
}

bool SplittingShot::Update() {
    MoveBy(velocity_.x, velocity_.y, velocity_.z);
    if (params_.maySplit != 0 && !vanishing_ && position.x > 0.0f && position.x < 640.0f && position.y > 0.0f &&
        position.y < 480.0f)
        Split();
    if (IsOffScreen())
        Kill();
    // Generation 0 has no time limit. Past the limit Vanish is called on every Update, which works
    // because it does not reset the counter.
    if (params_.generation > 0 && frame >= params_.lifetime)
        Vanish();
    // The tenth count kills the shot, just as the scale in Draw2D would reach zero.
    if (vanishing_ && ++vanishCounter_ > kVanishFrames)
        Kill();
    Player* player = gGameSession != nullptr ? gGameSession->player : nullptr;
    return player != nullptr && Touches(*player);
}

void SplittingShot::Vanish() {
    ClearHitArea();
    vanishing_ = true;
}

void SplittingShot::Draw2D() {
    if (IsDead())
        return;
    const ImageTable& images = gGraphicsDevice.GetImageTable();
    const auto found = images.find(kSheetBase + params_.generation);
    const TextureRegion region = found != images.end() ? found->second : TextureRegion();
    const float scale = (1.0f - 0.1f * static_cast<float>(vanishCounter_)) * params_.size / kSheetSize;
    gGraphicsDevice.GetSpriteBatch(kLayer)->AddSprite(region, position.x, position.y, scale, scale, 0.0f, 1.0f,
                                                      kColorWhite, 0, 0.0f);
}
