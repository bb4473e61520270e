/*
 * Turns shots, direct kills and text properties into an enemy's life and death. A shot runs
 * through HitTest to Damage and, once no hit points remain, to OnShotDown, which adds score, item
 * and popup after Die; Kill goes straight to Die without them. Die resets the state before it
 * calls OnKilled, so a subclass can pick its next state there. Tick counts the frames that state
 * logic reads and runs the countdown, while RefreshNode and the gauge helpers pass the result on
 * to the model and the status display.
 */
#include "Game/Character/Enemy.h"

#include "Data/NumberText.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/SpawnArguments.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualScorePopups.h"
#include "Visual/VisualStatus.h"
#include "Visual/VisualWorld.h"

#include <cstdlib>

namespace {

constexpr std::size_t kChildRoom = 100;
// Far outside the 640 x 480 field, so a new enemy stays out of view until its own code places it.
constexpr float kParkedX = -1000.0f;
constexpr float kParkedY = -1000.0f;
constexpr float kHitFlash = 0.5f;
constexpr std::int64_t kDamageScore = 100;
constexpr std::int32_t kChargedShotKind = 1;
constexpr std::int32_t kDamageCategory = 1;
constexpr std::int32_t kKillCategory = 0;
constexpr std::int32_t kKillPopupType = 0;

ScoreCounter* PlayerScore() {
    if (gGameSession == nullptr || gGameSession->player == nullptr)
        return nullptr;
    return gGameSession->player->score;
}

bool IsOnText(const std::string& value) {
    return value == Txt(txt::EnemyFlagOn) || value == Txt(txt::EnemyFlagOnAlternative);
}

} // namespace

void EnemyStatus::Reset() {
    *this = EnemyStatus();
    killCounterName = Txt(txt::EnemyKillCounterDefault);
}

Enemy::Enemy() {
    isTarget_ = 1;
    EnemyStatus::Reset();
    ResetEnemy();
}

Enemy::~Enemy() {
    if (nodeId != -1) {
        if (SceneNode* node = gGraphicsDevice.GetNode(nodeId))
            gGraphicsDevice.DestroyNodeTree(node);
    }
}

void Enemy::ResetEnemy() {
    EnemyStatus::Reset();
    children_.reserve(kChildRoom);
    arguments.clear();
}

bool Enemy::Tick() {
    Character::Tick();
    ++stateFrames;
    // Die raises this flag, and it holds until the next Tick clears it.
    killedThisFrame = 0;
    // The clock stops at 0 and stands still while the enemy is killed; a negative value means no
    // clock and is left alone.
    if (countdown > 0 && killed == 0)
        --countdown;
    return true;
}

// An enemy kept on stage still shows its clock after a kill, because it may have another life to
// play.
bool Enemy::ShowsCountdown() const {
    return countdown >= 0 && (keepOnStage != 0 || killed == 0);
}

bool Enemy::PostUpdate() {
    if (ShowsCountdown()) {
        if (VisualStatus* status = FindVisualAs<VisualStatus>(txt::VisualNameStatus))
            status->ShowTime(countdown);
    }
    return Character::PostUpdate();
}

std::int32_t Enemy::Damage(std::int32_t amount) {
    flashIntensity = kHitFlash;
    return Character::Damage(amount);
}

bool Enemy::SetProperty(const std::string& key, const std::string& value) {
    // The base class gets the first look, so a key it accepts never reaches the enemy's own
    // properties.
    if (Character::SetProperty(key, value))
        return true;
    if (key == Txt(txt::EnemyPropertyHitGauge)) {
        showsHitGauge = IsOnText(value) ? 1 : 0;
    } else if (key == Txt(txt::EnemyPropertyKeepOnStage)) {
        keepOnStage = IsOnText(value) ? 1 : 0;
    } else if (key == Txt(txt::EnemyPropertyScorePopup)) {
        scorePopup = IsOnText(value) ? 1 : 0;
    } else if (key == Txt(txt::EnemyPropertyCountdown)) {
        countdown = countdownStart = ReadLeadingInt(value);
        // A new countdown also revives the enemy: without this a boss entering its next life would
        // stay marked as killed and Tick would not count.
        killed = 0;
    } else if (key == Txt(txt::EnemyPropertyLives)) {
        lives = ReadLeadingInt(value);
    } else {
        return false;
    }
    return true;
}

bool Enemy::OnKilled() {
    return true;
}

void Enemy::Vanish() {}

void Enemy::OnShot(Character*) {}

// Token 1 names the kill counter, and the tokens from index 2 on become integers, so arguments[0]
// comes from tokens[2]. A model index of -1 skips the model copy.
bool Enemy::Initialize(const SpawnParameters& params) {
    if (params.modelIndex != -1) {
        nodeId = gGraphicsDevice.InstantiateNodeTree(gGraphicsDevice.GetNode(params.modelIndex));
        if (VisualWorld* world = FindVisualAs<VisualWorld>(txt::VisualNameWorld))
            world->AttachNode(nodeId);
    }
    SetAnimationTime(0.0f);
    SetPosition3D(kParkedX, kParkedY, 0.0f, nullptr);
    killCounterName =
        params.tokens.size() >= 2 ? params.tokens[1] : std::string(Txt(txt::EnemyKillCounterDefault));
    for (std::size_t i = 2; i < params.tokens.size(); ++i)
        arguments.push_back(SpawnArgumentInt(params, i));
    return true;
}

bool Enemy::HitTest(bool shotMode, Character* other, Enemy** damaged, std::int32_t* result) {
    bool touched = false;
    std::int32_t bits = 0;
    if (damaged != nullptr)
        *damaged = nullptr;
    // An enemy at 0 hit points cannot be touched, which also keeps one death from being counted
    // twice by later shots in the same frame.
    if (hitPoints > 0 && other != nullptr) {
        UpdateHitArea();
        const std::int32_t id = hitArea_.HitTest(other->GetHitArea(), true);
        if (id != kHitNoId) {
            if (shotMode) {
                // A pass-through shape reports no touch, yet it still counts as blocked below: id
                // 4 gives touched false, kHitBlocked and no damage.
                touched = (id & kShapePassShots) == 0;
                OnShot(other);
                const auto* shot = dynamic_cast<const AttackObject*>(other);
                const std::int32_t kind = shot != nullptr ? shot->GetShotKind() : -1;
                // Armour and pass-through shapes block every shot, while id 8 blocks only kind 1;
                // a kind 0 shot on the same shape does damage.
                const bool blocked = (id & (kShapeArmour | kShapePassShots)) != 0 ||
                                     ((id & kShapeStopsCharged) != 0 && kind == kChargedShotKind);
                if (blocked) {
                    bits = kHitBlocked;
                } else {
                    // Anything that is not an AttackObject hits with power 0, but still flashes
                    // the enemy and earns the damage score.
                    const std::int32_t left = Damage(shot != nullptr ? shot->GetPower() : 0);
                    if (ScoreCounter* score = PlayerScore())
                        score->AddScaled(kDamageScore, kDamageCategory);
                    bits = kHitDamaged;
                    if (damaged != nullptr && showsHitGauge != 0 && keepOnStage == 0)
                        *damaged = this;
                    if (left < 1)
                        OnShotDown();
                }
            } else {
                touched = (id & kShapeHarmless) == 0;
            }
        }
    }
    if (result != nullptr)
        *result = bits;
    return touched;
}

// Die comes first, so OnKilled has already run when the position is read for the item and the
// popup. A score of 10000 gives an item worth 100.
void Enemy::OnShotDown() {
    Die();
    if (ScoreCounter* score = PlayerScore())
        score->AddScaled(scoreValue, kKillCategory);
    // The score property is never negative, so the division cannot wrap.
    const auto worth = static_cast<std::int32_t>(static_cast<std::uint64_t>(scoreValue) / 100u);
    if (gGameSession != nullptr)
        gGameSession->DropScoreItem(static_cast<float>(static_cast<std::int32_t>(position.x)),
                                    static_cast<float>(static_cast<std::int32_t>(position.y)), worth, 0.0f,
                                    0.0f, false, false, false);
    if (scorePopup != 0) {
        if (VisualScorePopups* popups = FindVisualAs<VisualScorePopups>(txt::VisualNameScorePopups))
            popups->Add(position.x, position.y, worth, kKillPopupType, 0.0f, 0.0f);
    }
}

bool Enemy::Kill() {
    return Die();
}

bool Enemy::Die() {
    killed = 1;
    killedThisFrame = 1;
    ++killCount;
    SetHitPoints(0);
    // State -1 is the default death state. It has to be set before OnKilled, or it would overwrite
    // the state a subclass chooses there.
    state = -1;
    stateFrames = 0;
    if (gGameSession != nullptr)
        gGameSession->counters.Increment(killCounterName);
    return OnKilled();
}

void Enemy::SetState(std::int32_t value, std::int32_t frames) {
    state = value;
    stateFrames = frames;
}

bool Enemy::RefreshNode() {
    SceneNode* node = gGraphicsDevice.GetNode(nodeId);
    if (node == nullptr)
        return true;
    ApplyPosition();
    node->SetRotation(rotation_);
    SetTreeColor(nodeId, flashColor[0] * flashIntensity, flashColor[1] * flashIntensity,
                 flashColor[2] * flashIntensity, opacity);
    return true;
}

void Enemy::DebugLog(const std::string& text) {
    // Kept for the behaviours that trace themselves; the hook writes nowhere.
    const std::string line = text;
    (void)line;
}

StatusGaugeTarget Enemy::GaugeTarget() const {
    StatusGaugeTarget target;
    target.name = name;
    target.hitPoints = hitPoints;
    target.maximum = maxHitPoints;
    // Counts the lives still in reserve: with 2 lives this is 1 before the first kill and 0 after
    // it.
    target.livesLeftIndex = lives - killCount - 1;
    return target;
}

void Enemy::ShowOnBossGauge() const {
    if (VisualStatus* status = FindVisualAs<VisualStatus>(txt::VisualNameStatus)) {
        const StatusGaugeTarget target = GaugeTarget();
        status->SetTargetGauge(0, &target);
    }
}

void Enemy::ShowBossGauge(bool on) {
    if (VisualStatus* status = FindVisualAs<VisualStatus>(txt::VisualNameStatus))
        status->ShowBossGauge(on ? 1 : 0);
}
