#include "Game/Character/Enemy/EnemySlowTrap.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Visual/TrailElementParams.h"
#include "Visual/VisualBullets.h"
#include "Visual/VisualTrails.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr std::int32_t kRingLayer = 15;
constexpr std::int32_t kChargedShot = 1;
// Touching the player does no harm; shots pass and do no damage, though each is still reported.
constexpr std::int32_t kTrapShapeId = kShapeHarmless | kShapePassShots;
constexpr float kRegionSize = 64.0f;

VisualTrails* Trails() {
    return FindVisualAs<VisualTrails>(txt::VisualNameTrails);
}

constexpr bool kCompressedPicture = true;

} // namespace

Character* EnemySlowTrap::Create(const SpawnParameters& params) {
    // Mode, x and y: a command without them would place the trap nowhere it was meant to be.
    if (params.tokens.size() < 5) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemySlowTrap(params);
}

void EnemySlowTrap::PreloadTextures() {
    gGraphicsDevice.PreloadTexture(Txt(txt::SlowTrapTexture), kCompressedPicture);
}

EnemySlowTrap::EnemySlowTrap(const SpawnParameters& params) {
    Initialize(params);
    // The texture is loaded once for the trap's life, whatever its returns.
    textureSlot = gGraphicsDevice.LoadTexture(Txt(txt::SlowTrapTexture), kCompressedPicture);
    Setup();
    RefreshNode();
}

EnemySlowTrap::~EnemySlowTrap() {
    if (mode == 1)
        EraseCounter(Txt(txt::KindSlowTrap));
    RemoveTrail();
    gGraphicsDevice.ReleaseTexture(textureSlot);
    // The node goes with the Enemy part.
}

void EnemySlowTrap::RemoveTrail() {
    if (trailHandle == -1)
        return;
    if (VisualTrails* trails = Trails())
        trails->RemoveTrail(trailHandle);
    trailHandle = -1;
}

void EnemySlowTrap::Setup() {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::SlowTrapName));
    enemykind::SetHitPointsProperty(*this, 1);
    SetProperty(Txt(txt::CharacterPropertyScore), "300");
    mode = arguments.empty() ? 0 : arguments[0];
    if (mode == 0) {
        SetXYZ(static_cast<float>(arguments.size() > 1 ? arguments[1] : 0),
               static_cast<float>(arguments.size() > 2 ? arguments[2] : 0), 0.0f);
    } else if (mode == 1) {
        SetXYZ(enemykind::PlayerX(), enemykind::PlayerY(), 0.0f);
        SetCounter(Txt(txt::KindSlowTrap), 1);
    }
    direction = gGameRandom.NextFloat(0.0f, 2.0f);

    // The model clone, or the node of the life before, goes before a new one is made.
    if (SceneNode* old = gGraphicsDevice.GetNode(nodeId))
        gGraphicsDevice.DestroyNodeTree(old);
    nodeId = gGraphicsDevice.CreateMeshNode();
    if (SceneNode* own = gGraphicsDevice.GetNode(nodeId)) {
        VisualBullets* layer = FindVisualAs<VisualBullets>(txt::VisualNameBullets);
        if (CameraNode* camera = layer != nullptr ? layer->GetOwnCamera() : nullptr)
            own->SetParent(camera, false);
    }

    RemoveTrail();
    if (VisualTrails* trails = Trails()) {
        TrailElementParams ribbon;
        ribbon.nodeA = nodeId;
        ribbon.spread = 250.0f;
        ribbon.count = 45;
        ribbon.life = 59;
        ribbon.colour = 0xFF080880u;
        ribbon.size = 2.0f;
        trailHandle = trails->AddTrail(&ribbon);
    }

    ClearHitArea();
    AddHitShape(kTrapShapeId, kHitCircle, 0.0f, 0.0f, 20.0f);
    SetState(0, 0);
}

void EnemySlowTrap::OnShot(Character* shot) {
    const auto* attack = dynamic_cast<const AttackObject*>(shot);
    if (attack != nullptr && attack->GetShotKind() == kChargedShot && !IsKilled())
        Kill();
}

bool EnemySlowTrap::Update() {
    const float speed = enemykind::D(0.0f, 0.1f, 0.15f, 0.2f);
    if (mode == 0) {
        const plat::Vec3 v = PolarToVec3(direction, speed);
        MoveBy(v.x, v.y, 0.0f);
        float x = position.x;
        float y = position.y;
        if (x > kMaxX) {
            direction = 1.0f - direction;
            x = kMaxX;
        }
        if (x < kMinX) {
            direction = 1.0f - direction;
            x = kMinX;
        }
        if (y > kMaxY) {
            direction = -direction;
            y = kMaxY;
        }
        if (y < kMinY) {
            direction = -direction;
            y = kMinY;
        }
        SetXY(x, y);
    } else if (mode == 1) {
        SetXY(enemykind::PlayerX(), enemykind::PlayerY());
    }
    if (state == -1 && stateFrames == kReturnFrames) {
        if (enemykind::Counter(Txt(txt::TrapsCleared)) == 1)
            SetDead();
        else
            Return();
    }
    RefreshNode();
    return true;
}

void EnemySlowTrap::Return() {
    RemoveTrail();
    Setup();
    const auto y = static_cast<float>(gGameRandom.NextInt(30, 450));
    const auto x = static_cast<float>(gGameRandom.NextInt(30, 500));
    SetXY(x, y);
    killed = 0;
    moved = 1;
    UpdateHitArea();
    PlaySound(Txt(txt::SlowTrapCue));
}

bool EnemySlowTrap::OnKilled() {
    ClearHitArea();
    if (trailHandle != -1) {
        if (VisualTrails* trails = Trails())
            trails->EndTrail(trailHandle);
    }
    const float x = std::trunc(position.x);
    const float y = std::trunc(position.y);
    if (gGameSession != nullptr) {
        gGameSession->DropScoreItem(x, y, 300, 0.0f, 0.0f, true, false, false);
        gGameSession->DropScoreItem(x, y, 300, 0.0f, 0.0f, false, false, false);
    }
    PlaySound(Txt(txt::SlowTrapBreakCue));
    return true;
}

float EnemySlowTrap::RingSize() const {
    const auto s = static_cast<float>(stateFrames);
    if (state == -1)
        return 3.0f * (1.0f - s / static_cast<float>(kReturnFrames));
    return 3.0f * std::min(s / 90.0f, 1.0f);
}

void EnemySlowTrap::Ring(std::int32_t k, float* scale, float* alpha) const {
    const auto n = static_cast<float>(frame);
    const float f = n / 60.0f - static_cast<float>(frame / 60);
    const float w = k == 0 ? f : (k == kRings - 1 ? 1.0f - f : 1.0f);
    *scale = (1.0f - (static_cast<float>(k) + f) * 0.1666667f) * RingSize();
    *alpha = 0.3f * w;
}

void EnemySlowTrap::Draw2D() {
    RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(kRingLayer);
    const TextureRegion region(textureSlot, 0.0f, 0.0f, kRegionSize, kRegionSize, kRegionSize / 2, kRegionSize / 2);
    for (std::int32_t k = 0; k < kRings; ++k) {
        float scale = 0.0f;
        float alpha = 0.0f;
        Ring(k, &scale, &alpha);
        batch->AddSprite(region, position.x, position.y, scale, scale, 0.0f, alpha, kColorWhite, 0, 0.0f);
    }
}
