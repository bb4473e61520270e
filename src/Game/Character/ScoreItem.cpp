/*
 * Runs a collectable item worth score or energy from launch to pickup. The constructor picks a
 * tier from the worth, and the tier settles size, drift, launch speed and whether the item is a
 * sprite or a chain of models. Update moves the item with the velocity left by the previous call,
 * then chooses a target and steers towards it, or lets the item drift. Draw hands sprites back to
 * the caller but draws labels and markers itself. Memory for the items comes from one shared block
 * pool.
 */
#include "Game/Character/ScoreItem.h"

#include "Data/BlockPool.h"
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/ChargeWeapon.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/StageTimeline.h"
#include "Game/VisualLookup.h"
#include "Graphics/BatchVertex.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Input/InputManager.h"
#include "Visual/VisualScoreItems.h"
#include "Visual/VisualScorePopups.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

constexpr float kPi = 3.14159265f;

struct Tier {
    // Lowest scaled worth of the tier.
    std::int32_t from;
    // A scale for two kinds of picture, so it falls from 0.45 to 0.03 where the models begin; the
    // hit radius uses a separate factor for each kind.
    float size;
    float drift;
    float launchFactor;
    // Levels of the model chains; 0 for sprite tiers.
    std::int32_t models;
};

// Rows must ascend by their first number, because TierOf stops at the first one it does not reach.
// kTierCount and kFirstModelTier repeat the table's shape and must change with it.
constexpr Tier kTiers[] = {
    {0, 0.25f, 0.055f, 1.0f, 0},    {50, 0.35f, 0.05f, 0.8f, 0},   {200, 0.45f, 0.045f, 0.6f, 0},
    {1000, 0.03f, 0.035f, 0.5f, 1}, {5000, 0.05f, 0.03f, 0.3f, 2}, {20000, 0.075f, 0.025f, 0.1f, 3},
    {100000, 0.1f, 0.02f, 0.0f, 4},
};
constexpr std::int32_t kTierCount = 7;
constexpr std::int32_t kFirstModelTier = 3;

constexpr std::int32_t kAnimationFrames = 36;
constexpr std::int32_t kEnergyCell = 500;
constexpr std::int32_t kScoreCell = 550;
constexpr float kSpriteSpin = 0.001f;
constexpr float kModelSpin = 0.03f;
constexpr float kSpriteRadius = 25.0f;
constexpr float kModelRadius = 150.0f;
constexpr float kChainAngle = 3.14f;
// Each level of the chains is smaller than the one it hangs from.
constexpr float kChainScaleA = 0.57735f;
constexpr float kChainScaleB = 0.333333f;

constexpr std::int32_t kIdleFrames = 40;
constexpr std::int32_t kSmoothingFrames = 50;
constexpr float kHomingGain = 0.000040000003f;
constexpr float kHomingReach = 1000.0f;
constexpr float kSpiralTurn = 0.8f;
constexpr float kStraightGain = 15.0f;
constexpr float kSmoothing = 0.9090909f;
constexpr float kPullGain = 0.001f;
constexpr float kPullClamp = 5.5f;
constexpr float kStoreDistance = 20.0f;
constexpr float kDecay = 0.8f;
constexpr float kStillSpeed = 0.01f;
constexpr float kSpeedClamp = 6.5f;
constexpr float kChargeThreshold = 0.01f;
constexpr int kChargeButton = 5;
constexpr int kGamePort = 1;

constexpr std::int32_t kDarkStage = 5;
constexpr std::int32_t kDarkState = 14;
constexpr float kDarkScale = 1.5f;
constexpr std::int32_t kLabelLayer = 5;
constexpr std::int32_t kLabelValue = 3000;
constexpr int kLabelFont = 3;
constexpr float kLabelOffset = 10.0f;
constexpr float kLabelAlpha = 0.9f;
constexpr float kNoLimit = 1.0e9f;
constexpr float kMarkerRadius = 350.0f;
constexpr float kMarkerAlpha = 0.3f;
constexpr float kTriangleSpread = 0.66f;

// A rate of 10000 stands for 1.0. A worth of 600 at rate 20000 scales to 1200 and lands in tier 3;
// a negative worth stays in tier 0.
std::int32_t TierOf(std::int32_t value) {
    const std::int32_t rate = gGameSession != nullptr ? gGameSession->scoreRateB : 10000;
    // In double: a float rate of 0.0001 would put 50 x 1.0 just below 50.
    const auto t = static_cast<std::int64_t>(static_cast<double>(rate) * static_cast<double>(value) * 0.0001);
    std::int32_t tier = 0;
    while (tier + 1 < kTierCount && t >= kTiers[tier + 1].from)
        ++tier;
    return tier;
}

SceneNode* Node(std::int32_t id) {
    return gGraphicsDevice.GetNode(id);
}

void TurnNode(SceneNode* node, float pitch, float yaw, float roll) {
    node->RotatePitch(pitch);
    node->RotateYaw(yaw);
    node->RotateRoll(roll);
}

// Shows one look's chain, hides the other's and hangs the item under that look's group.
void ShowLook(std::int32_t item, std::int32_t shown, std::int32_t hidden, std::int32_t group) {
    if (SceneNode* n = Node(shown))
        n->SetVisible(true);
    if (SceneNode* n = Node(hidden))
        n->SetVisible(false);
    SceneNode* node = Node(item);
    SceneNode* parent = Node(group);
    // If either node is missing, the item keeps the parent it has.
    if (node != nullptr && parent != nullptr)
        node->SetParent(parent, false);
}

bool DarkStage() {
    if (gGameSession == nullptr || gGameSession->stage != kDarkStage)
        return false;
    return CurrentTimelineState() == kDarkState;
}

// Doubles each channel, caps it at 0xFF and forces full opacity: 0x00406090 becomes 0xFF80C0FF.
std::uint32_t Brightened(std::uint32_t colour) {
    std::uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t channel = std::min<std::uint32_t>(((colour >> shift) & 0xFFu) * 2u, 0xFFu);
        out |= channel << shift;
    }
    return out;
}

BlockPool& ItemPool() {
    // Never destroyed: an item deleted during the program's exit still has its pool.
    static BlockPool* pool = new BlockPool(sizeof(ScoreItem));
    return *pool;
}

} // namespace

void* ScoreItem::operator new(std::size_t size) {
    // A larger object would overrun its block, so it is refused.
    if (size > ItemPool().BlockSize())
        throw std::bad_alloc();
    return ItemPool().Allocate();
}

// Turning the exception into null lets the nothrow new expression skip the constructor and yield
// null.
void* ScoreItem::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return ScoreItem::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void ScoreItem::operator delete(void* block) noexcept {
    ItemPool().Release(block);
}

void ScoreItem::operator delete(void* block, const std::nothrow_t&) noexcept {
    ItemPool().Release(block);
}

void ScoreItem::ReservePool(std::size_t count) {
    ItemPool().Reserve(count);
}

std::size_t ScoreItem::PoolCapacity() {
    return ItemPool().Capacity();
}

std::uint32_t PackAlpha(float alpha, std::uint32_t colour) {
    return batch_pack_alpha(alpha, colour);
}

// The result is null when the pool cannot supply a block, so callers must test it.
ScoreItem* CreateScoreItem(float x, float y, std::int32_t value, float launchSpeed, float margin, float vx,
                           float vy, bool scoreKind, bool attracted, bool straight) {
    return new (std::nothrow)
        ScoreItem(x, y, value, launchSpeed, margin, vx, vy, scoreKind, attracted, straight);
}

ScoreItem::ScoreItem(float x, float y, std::int32_t worth, float launchSpeed, float offMargin, float vx,
                     float vy, bool isScore, bool isAttracted, bool straight) {
    SetXYZ(x, y, 0.0f);
    margin = offMargin;
    value = worth;
    scoreKind = isScore ? 1 : 0;
    attracted = isAttracted ? 1 : 0;
    tier = TierOf(worth);
    const Tier& t = kTiers[tier];
    size = t.size;
    drift = t.drift;
    // The top tier's factor is 0, so such an item starts with vx and vy alone.
    const float speedLimit = launchSpeed * t.launchFactor;

    if (tier < kFirstModelTier) {
        // A draw at the top of the range would be one frame past the animation.
        frameIndex = gGameRandom.NextInt(0, kAnimationFrames - 1);
        if (frameIndex >= kAnimationFrames)
            frameIndex = 0;
        spin = kSpriteSpin;
        // Cut to a whole number: the smallest sprite gets 6 from 6.25, and the smallest model
        // below gets 4 from 4.5.
        radius = static_cast<std::int32_t>(size * kSpriteRadius);
    } else {
        BuildModel(t.models);
        spin = kModelSpin;
        radius = static_cast<std::int32_t>(size * kModelRadius);
    }

    const auto r = static_cast<float>(radius);
    AddHitShape(0, kHitBox, -r, -r, r, r);

    // The order of the gGameRandom draws matters: sprites have already drawn a frame, and the mode
    // is drawn only when straight is false. Adding or moving a draw shifts the later values of the
    // sequence.
    phase = gGameRandom.NextFloat(0.0f, 2.0f);
    const float launch = gGameRandom.NextFloat(0.0f, speedLimit);
    PolarToXY(phase, launch, &velocityX, &velocityY);
    velocityX += vx;
    velocityY += vy;
    homingMode = straight ? 2 : gGameRandom.NextInt(0, 1);
}

void ScoreItem::BuildModel(std::int32_t levels) {
    // Without the item layer (or its models) the item flies and is collected without a picture.
    const VisualScoreItems* layer = FindVisualAs<VisualScoreItems>(txt::VisualNameScoreItems);
    if (layer == nullptr)
        return;
    nodeId = gGraphicsDevice.CreateMeshNode();
    chainA = gGraphicsDevice.CreateMeshNode();
    chainB = gGraphicsDevice.CreateMeshNode();
    SceneNode* root = Node(nodeId);
    Node(chainA)->SetParent(root, false);
    Node(chainB)->SetParent(root, false);

    SceneNode* lastA = Node(chainA);
    SceneNode* lastB = Node(chainB);
    for (std::int32_t i = 0; i < levels; ++i) {
        // Both chains get the same angles, so a change of kind keeps the pose. Drawing from
        // gEffectRandom leaves the gGameRandom sequence the same whether or not the layer exists.
        const float pitch = gEffectRandom.NextFloat(0.0f, kChainAngle);
        const float yaw = gEffectRandom.NextFloat(0.0f, kChainAngle);
        const float roll = gEffectRandom.NextFloat(0.0f, kChainAngle);
        if (SceneNode* a = Node(gGraphicsDevice.InstantiateNodeTree(Node(layer->modelA)))) {
            TurnNode(a, pitch, yaw, roll);
            a->SetParent(lastA, false);
            if (i > 0)
                a->SetUniformScale(kChainScaleA);
            // The next level hangs from this one, so the scales multiply: the third level of chain
            // A is about 0.333 of the first, that of chain B about 0.111. A level that fails to
            // instantiate is skipped, and the next hangs from the last good one.
            lastA = a;
        }
        if (SceneNode* b = Node(gGraphicsDevice.InstantiateNodeTree(Node(layer->modelB)))) {
            TurnNode(b, pitch, yaw, roll);
            b->SetParent(lastB, false);
            if (i > 0)
                b->SetUniformScale(kChainScaleB);
            lastB = b;
        }
    }
    if (scoreKind != 0)
        ShowLook(nodeId, chainA, chainB, layer->groupA);
    else
        ShowLook(nodeId, chainB, chainA, layer->groupB);
    // Both chains hang under the root, so this one scale sizes the whole model.
    root->SetUniformScale(size);
    ApplyPosition();
}

ScoreItem::~ScoreItem() {
    if (SceneNode* node = Node(nodeId))
        gGraphicsDevice.DestroyNodeTree(node);
}

bool ScoreItem::IsStraight() const {
    // Anything but the two spirals homes straight.
    return homingMode != 0 && homingMode != 1;
}

// Returns true when the player's touch counts as a pickup. An item stored in the charging shot is
// instead counted and marked dead in here.
bool ScoreItem::Update() {
    Player* player = gGameSession != nullptr ? gGameSession->player : nullptr;
    if (player == nullptr)
        return false;

    MoveBy(velocityX, velocityY, 0.0f);
    phase += spin;
    if (tier < kFirstModelTier) {
        if (++frameIndex >= kAnimationFrames)
            frameIndex = 0;
    } else if (SceneNode* node = Node(nodeId)) {
        TurnNode(node, spin, spin, spin);
    }

    homingThisFrame = 0;
    bool onPlayer = false;
    bool homing = false;
    const Character* target = nullptr;
    // Homing starts at frame 41 at the earliest, even for an attracted item, and stops while hit
    // points are below zero.
    if (player->GetHitPoints() >= 0 && frame > kIdleFrames) {
        const ChargeWeapon* weapon = player->weapon;
        // A suspended weapon or the attracted flag sends either kind to the player. Otherwise
        // score goes only to the weapon's shot, and only while it is charging; energy goes to the
        // player when hitFlag is 0 or a collect request is set. A null shot leaves the item
        // without a target.
        if (player->weaponSuspended != 0 || attracted != 0) {
            target = player;
            onPlayer = true;
        } else if (scoreKind != 0) {
            if (weapon != nullptr && weapon->GetChargeLevel() > kChargeThreshold)
                target = weapon->GetShot();
        } else if (player->hitFlag == 0 || gGameSession->collectRequest != 0) {
            target = player;
            onPlayer = true;
        }
    }

    if (target != nullptr) {
        const float dx = target->GetX() - position.x;
        const float dy = target->GetY() - position.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        const std::int32_t m = homingFrames;
        homingThisFrame = 1;
        homingFrames = m + 1;
        homing = true;
        // Multiplying by reach cancels the distance, so the pull depends on homing time alone: k *
        // 1000 is 4 pixels a frame at first and grows by 0.04 with each count. The straight mode's
        // factor of 15 makes that 60, which the clamp at the end cuts to 6.5 per axis.
        const float k = static_cast<float>(m + 100) * kHomingGain;
        // On the target itself there is no direction to home in: the pull stops.
        const float reach = distance > 0.0f ? std::fabs(kHomingReach / distance) : 0.0f;
        float wx = 0.0f;
        float wy = 0.0f;
        // Modes 0 and 1 add a sideways part of 0.8 times the offset, turned a quarter turn one way
        // or the other, so the item curls in.
        if (homingMode == 0) {
            wx = k * reach * (dx - kSpiralTurn * dy);
            wy = k * reach * (dy + kSpiralTurn * dx);
        } else if (homingMode == 1) {
            wx = k * reach * (dx + kSpiralTurn * dy);
            wy = k * reach * (dy - kSpiralTurn * dx);
        } else {
            wx = kStraightGain * k * reach * dx;
            wy = kStraightGain * k * reach * dy;
        }
        if (attracted != 0) {
            wx *= 2.0f;
            wy *= 2.0f;
        }
        // For the first 49 counts the velocity moves one eleventh of the way to the wanted one:
        // from 0 towards 4.4 it reaches 0.4. Later the wanted velocity is taken directly.
        if (m + 1 < kSmoothingFrames) {
            velocityX = (wx * 0.1f + velocityX) * kSmoothing;
            velocityY = (wy * 0.1f + velocityY) * kSmoothing;
        } else {
            velocityX = wx;
            velocityY = wy;
        }

        // Close to the player an extra pull grows with the offset and the count, which now
        // advances by 2 a frame. At dx = 60 and m = 48 it adds 3. Between the two distances each
        // axis is held to 5.5; nearer in, only the final 6.5 applies.
        if (onPlayer && distance < farDistance) {
            homingFrames = m + 2;
            velocityX += dx * static_cast<float>(m + 2) * kPullGain;
            velocityY += dy * static_cast<float>(m + 2) * kPullGain;
            if (distance >= nearDistance) {
                velocityX = std::clamp(velocityX, -kPullClamp, kPullClamp);
                velocityY = std::clamp(velocityY, -kPullClamp, kPullClamp);
            }
        }
        // Reached only by score items homing on the weapon's shot: the worth goes into the held
        // counters, not to the player directly.
        if (!onPlayer && distance < kStoreDistance) {
            if (gGameSession != nullptr) {
                gGameSession->counters.Add(Txt(txt::CounterHeldBonus), value);
                gGameSession->counters.Add(Txt(txt::CounterHeldItems), 1);
            }
            SetDead();
            if (VisualScorePopups* popups = FindVisualAs<VisualScorePopups>(txt::VisualNameScorePopups))
                popups->RestartCounterPulse();
        }
    }

    // Without a target the vertical speed dies away by a fifth per frame while drift keeps pushing
    // towards negative x.
    if (!homing) {
        if (std::fabs(velocityY) > kStillSpeed)
            velocityY *= kDecay;
        velocityX -= drift;
    }
    // Turning back only when moving outwards keeps an item already past the edge from flipping
    // each frame.
    if ((position.y < 0.0f && velocityY < 0.0f) || (position.y > 480.0f && velocityY > 0.0f))
        velocityY = -velocityY;
    velocityX = std::clamp(velocityX, -kSpeedClamp, kSpeedClamp);
    velocityY = std::clamp(velocityY, -kSpeedClamp, kSpeedClamp);
    if (IsOutside())
        SetDead();

    if (!Touches(*player))
        return false;
    // A straight item flying to the weapon's shot is not picked up by crossing the player, nor is
    // an idle one while the charge button is held. Spiral items are picked up on touch in either
    // case.
    return onPlayer || !IsStraight() || (!homing && !gInputManager.IsHeld(kChargeButton, kGamePort));
}

// Returns true only when out has been filled with a sprite to queue. Model tiers return false,
// since their nodes carry the picture and the label and marker are drawn directly.
bool ScoreItem::Draw(std::uint32_t scoreColour, std::uint32_t energyColour, float spriteWeight,
                     float markerWeight, Sprite* out) {
    const std::uint32_t colour = scoreKind != 0 ? scoreColour : energyColour;
    if (tier < kFirstModelTier) {
        if (spriteWeight <= 0.0f || out == nullptr)
            return false;
        const ImageTable& images = gGraphicsDevice.GetImageTable();
        const auto found = images.find((scoreKind != 0 ? kScoreCell : kEnergyCell) + frameIndex);
        Sprite sprite;
        // An unknown cell still yields a sprite, with an empty region.
        sprite.source = SpriteSource(found != images.end() ? found->second : TextureRegion());
        sprite.x = position.x;
        sprite.y = position.y;
        sprite.z = 0.0f;
        sprite.colour = PackAlpha(spriteWeight * alphaFactor, colour);
        sprite.scaleX = size;
        sprite.scaleY = size;
        sprite.angle = phase;
        if (DarkStage()) {
            // Replaces the packed colour, so the weight and alphaFactor no longer dim the sprite.
            sprite.colour = Brightened(colour);
            sprite.scaleX *= kDarkScale;
            sprite.scaleY *= kDarkScale;
        }
        *out = sprite;
        return true;
    }

    if (value >= kLabelValue) {
        char text[32];
        // Energy is shown at a tenth of its stored value: 5000 is printed as 500.
        std::snprintf(text, sizeof text, Txt(txt::ScoreItemValueFormat), scoreKind != 0 ? value : value / 10);
        gFontSet.DrawText(gGraphicsDevice.GetSpriteBatch(kLabelLayer).Get(), position.x + kLabelOffset,
                          position.y + kLabelOffset, text, kLabelFont, 1.0f, 1.0f, 0.0f, kLabelAlpha, colour,
                          kNoLimit, kNoLimit);
    }
    if (markerWeight > 0.0f) {
        const float r = size * kMarkerRadius;
        const float alpha = markerWeight * kMarkerAlpha;
        const auto corner = [&](float turn, float* cx, float* cy) {
            *cx = position.x + r * std::cos(turn);
            *cy = position.y + r * std::sin(turn);
        };
        RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kLabelLayer);
        float x[4];
        float y[4];
        // Score gets a square made of two triangles, energy a single triangle with one corner at
        // phase. Both turn as phase advances.
        if (scoreKind != 0) {
            for (int i = 0; i < 4; ++i)
                corner(phase + static_cast<float>(i) * kPi * 0.5f, &x[i], &y[i]);
            triangles->AddTriangleSolid(x[0], y[0], x[1], y[1], x[2], y[2], colour, alpha);
            triangles->AddTriangleSolid(x[2], y[2], x[3], y[3], x[0], y[0], colour, alpha);
        } else {
            corner(phase - kTriangleSpread * kPi, &x[0], &y[0]);
            corner(phase + kTriangleSpread * kPi, &x[1], &y[1]);
            corner(phase, &x[2], &y[2]);
            triangles->AddTriangleSolid(x[0], y[0], x[1], y[1], x[2], y[2], colour, alpha);
        }
    }
    return false;
}

// Does nothing, not even scaling, if the kind already matches. Otherwise the value is scaled and
// cut to a whole number, 55 at rate 0.1 giving 5, while tier, size and hit radius stay as they
// were at creation.
void ScoreItem::SetKind(float rate, bool isScore) {
    if ((scoreKind != 0) == isScore)
        return;
    value = static_cast<std::int32_t>(static_cast<float>(value) * rate);
    scoreKind = isScore ? 1 : 0;
    if (Node(nodeId) == nullptr)
        return;
    const VisualScoreItems* layer = FindVisualAs<VisualScoreItems>(txt::VisualNameScoreItems);
    const std::int32_t groupA = layer != nullptr ? layer->groupA : -1;
    const std::int32_t groupB = layer != nullptr ? layer->groupB : -1;
    if (isScore)
        ShowLook(nodeId, chainA, chainB, groupA);
    else
        ShowLook(nodeId, chainB, chainA, groupB);
}

// The whole radius must be past the limit, and the right side allows twice the margin. With margin
// 50 and radius 6 the item is out below x = -56 or above x = 746.
bool ScoreItem::IsOutside() const {
    const auto r = static_cast<float>(radius);
    return position.x + r < -margin || position.x - r > 640.0f + 2.0f * margin || position.y + r < -20.0f ||
           position.y - r > 500.0f;
}
