/*
 * Carries a grid of model tiles, and one further model, on a root node that moves under this
 * visual's own camera. Three keyframe tracks, sampled by frame number, give the root's depth, its
 * x step and its y drift; Command adds keys to them and Update turns the samples into motion. The
 * distance moved gathers in phaseX and phaseY, and when one passes kLeapPhase a column or row
 * leaps ahead, so a fixed set of tiles serves continuing motion. Reset rebuilds both tiles and
 * tracks, and construction ends with it.
 */
#include "Visual/Stage/VisualTrackedFloor.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneNode.h"
#include "Visual/Stage/StageObjectPass.h"

#include <cmath>
#include <cstdlib>

namespace {

const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};
constexpr TextId kModelFiles[VisualTrackedFloor::kModels] = {txt::TrackedModelA, txt::TrackedModelB,
                                                            txt::TrackedModelC, txt::TrackedModelD};
constexpr int kReplacementModel = 3;

// Callers must have checked that the command reaches index i; text that is not a number reads as
// 0.
float Real(const VisualCommand& command, std::size_t i) {
    return static_cast<float>(std::atof(command[i].c_str()));
}

} // namespace

std::array<std::int32_t, VisualTrackedFloor::kModels> VisualTrackedFloor::LoadSources() {
    std::array<std::int32_t, kModels> sources{};
    for (int i = 0; i < kModels; ++i)
        sources[static_cast<std::size_t>(i)] =
            gGraphicsDevice.LoadModel(Txt(kModelFiles[i]), Txt(txt::TrackedModelFolder));
    return sources;
}

VisualTrackedFloor::VisualTrackedFloor(const VisualScriptLine&)
    : VisualTrackedFloor(LoadSources(),
                         gGraphicsDevice.LoadModel(Txt(txt::TrackedModelE), Txt(txt::TrackedModelFolder))) {}

// The object takes over the nodes behind the ids it is given, and its destructor destroys them.
VisualTrackedFloor::VisualTrackedFloor(const std::array<std::int32_t, kModels>& sources, std::int32_t extra)
    : models(sources), extraModel(extra) {
    groupMask = kVisualGroupStage;
    // Reset begins by destroying the tiles whose ids are 0 or more, so the entries must hold -1
    // before its first call.
    tiles.fill(-1);
    cameraIndex = camera_.Create();
    rootId = gGraphicsDevice.CreateMeshNode();
    if (SceneNode* root = Node(rootId))
        root->SetParent(camera_.Get(), false);
    if (SceneNode* extra = Node(extraModel))
        extra->SetParent(Node(rootId), false);
    gGraphicsDevice.RegisterEffect(Txt(txt::StageObjectEffect), Txt(txt::TrackedEffectFile));
    VisualTrackedFloor::Reset();
}

VisualTrackedFloor::~VisualTrackedFloor() {
    // The tiles, the root and model E hang under the camera and go with it; the sources hang nowhere.
    DestroyTiles();
    for (std::int32_t id : models) {
        if (SceneNode* model = Node(id))
            gGraphicsDevice.DestroyNodeTree(model);
    }
    // Without a camera to carry them the root and model E are destroyed here.
    for (std::int32_t id : {extraModel, rootId}) {
        SceneNode* node = Node(id);
        if (node != nullptr && (camera_.Get() == nullptr || node->GetRoot() != camera_.Get()))
            gGraphicsDevice.DestroyNodeTree(node);
    }
}

SceneNode* VisualTrackedFloor::Node(std::int32_t id) const {
    return id >= 0 ? gGraphicsDevice.GetNode(id) : nullptr;
}

void VisualTrackedFloor::DestroyTiles() {
    for (std::int32_t& id : tiles) {
        if (SceneNode* tile = Node(id))
            gGraphicsDevice.DestroyNodeTree(tile);
        id = -1;
    }
}

void VisualTrackedFloor::MakeTile(int i, int model) {
    const std::int32_t id = gGraphicsDevice.CreateMeshNode();
    tiles[static_cast<std::size_t>(i)] = id;
    SceneNode* tile = Node(id);
    if (tile == nullptr)
        return;
    tile->SetParent(Node(rootId), false);
    // Index i is column i / 3 and row i % 3: tile 5 stands in column 1, row 2. MoveColumn and
    // MoveRow count on this layout.
    tile->SetPosition({kTileSpacing * static_cast<float>(i / 3), kTileSpacing * static_cast<float>(i % 3) + 0.5f, 0.0f});
    tile->SetUniformScale(2.0f);
    if (SceneNode* source = Node(models[static_cast<std::size_t>(model)])) {
        if (SceneNode* copy = Node(gGraphicsDevice.InstantiateNodeTree(source)))
            copy->SetParent(tile, false);
    }
}

void VisualTrackedFloor::Reset() {
    // Tiles are rebuilt rather than moved back, since leaps have shifted them and MoveColumn may
    // have changed their models.
    DestroyTiles();
    for (int i = 0; i < kTiles; ++i)
        MakeTile(i, kTileModels[static_cast<std::size_t>(i)]);
    SceneNode* root = Node(rootId);
    if (root != nullptr)
        root->SetPosition({0.0f, 0.0f, kStartDepth});
    if (SceneNode* extra = Node(extraModel)) {
        extra->SetParent(nullptr, false);
        extra->SetParent(root, false);
        extra->SetPosition(kStill);
    }
    phaseX = phaseY = extraX = extraY = 0.0f;
    columnMoves = rowMoves = 0;
    depthTrack.Clear();
    depthTrack.SetTime(0.0f);
    depthTrack.AddPositionKeyAt(0.0f, {0.0f, 0.0f, kStartDepth});
    speedTrack.Clear();
    speedTrack.SetTime(0.0f);
    speedTrack.AddPositionKeyAt(0.0f, {-kStartSpeed, 0.0f, 0.0f});
    driftTrack.Clear();
    driftTrack.SetTime(0.0f);
    // In this track x holds the step per update and y a total distance; absoluteDrift decides
    // which of the two Update reads.
    driftTrack.AddPositionTangentKeyAt(0.0f, {kStartDrift, 0.0f, 0.0f}, {0.0f, kStartDrift, 0.0f});
    frame = 0;
    absoluteDrift = false;
    keepTiles = true;
    plain = false;
}

float VisualTrackedFloor::GetTrackDepth() const {
    depthTrack.SetTime(static_cast<float>(frame));
    return depthTrack.GetPosition().z;
}

bool VisualTrackedFloor::Update() {
    frame += 1;
    const float now = static_cast<float>(frame);
    SceneNode* root = Node(rootId);

    const float depth = GetTrackDepth();
    speedTrack.SetTime(now);
    const float v = speedTrack.GetPosition().x;
    driftTrack.SetTime(now);
    const plat::Vec3 drift = driftTrack.GetPosition();
    // In absolute mode the track's y is a total distance, and m is its difference from the
    // distance already covered. With rowMoves at 3 and phaseY at 0.4 that is 6.4, so a sample of
    // 6.5 gives m = 0.1. The factor 2 has to equal kTileSpacing, which MoveRow takes off phaseY
    // for each row.
    const float m = absoluteDrift ? drift.y - (2.0f * static_cast<float>(rowMoves) + phaseY) : drift.x;
    if (root != nullptr) {
        const plat::Vec3 at = root->GetLocalPosition();
        root->SetPosition({at.x, at.y, depth});
        root->MoveX(v);
        root->MoveY(-m);
    }
    phaseX -= v;
    extraX -= v;
    phaseY += m;
    extraY += m;

    SceneNode* extra = Node(extraModel);
    // Model E is carried along by the root, and these steps of 1 bring it back.
    if (extraX > 1.0f && keepTiles) {
        if (extra != nullptr)
            extra->MoveX(1.0f);
        extraX -= 1.0f;
    }
    // Stepping at 0.5 rather than 1 centres the offset round zero: 0.52 becomes -0.48.
    if (extraY > 0.5f) {
        if (extra != nullptr)
            extra->MoveY(1.0f);
        extraY -= 1.0f;
    }
    if (phaseX > kLeapPhase)
        MoveColumn();
    if (phaseY > kLeapPhase)
        MoveRow();
    return true;
}

void VisualTrackedFloor::MoveColumn() {
    // Columns leap in turn, 0, 1, 2 and then 0 again; with columnMoves at 4 it is column 1, tiles
    // 3 to 5.
    const int c = columnMoves % 3;
    for (int i = 3 * c; i < 3 * c + 3; ++i) {
        SceneNode* tile = Node(tiles[static_cast<std::size_t>(i)]);
        if (tile == nullptr)
            continue;
        tile->MoveX(kLeap);
        if (keepTiles)
            continue;
        // Only the model copy below the tile is exchanged; the tile node stays, with its position
        // and scale.
        if (!tile->GetChildren().empty())
            gGraphicsDevice.DestroyNodeTree(tile->GetChildren().front());
        if (SceneNode* source = Node(models[kReplacementModel])) {
            if (SceneNode* copy = Node(gGraphicsDevice.InstantiateNodeTree(source)))
                copy->SetParent(tile, false);
        }
    }
    // Subtracting the spacing instead of zeroing keeps the overshoot for the next leap.
    phaseX -= kTileSpacing;
    columnMoves += 1;
}

void VisualTrackedFloor::MoveRow() {
    const int r = rowMoves % 3;
    // Steps of 3 pick the same row from each column: rowMoves at 5 gives r = 2, so tiles 2, 5 and
    // so on.
    for (int i = r; i < kTiles; i += 3) {
        if (SceneNode* tile = Node(tiles[static_cast<std::size_t>(i)]))
            tile->MoveY(kLeap);
    }
    phaseY -= kTileSpacing;
    // Counts on without wrapping at 3, because Update and Command work out the total distance from
    // it.
    rowMoves += 1;
}

bool VisualTrackedFloor::Draw() {
    CameraNode* camera = camera_.Get();
    if (camera == nullptr)
        return true;
    RenderPassSettings settings = StageObjectPass(kFogStart, kFogEnd, EffectTime(), EffectStrength());
    camera->RenderScene(&settings);
    return true;
}

bool VisualTrackedFloor::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (Visual::Command(command))
        return true;
    const std::string& keyword = command[1];
    if (keyword == Txt(txt::TrackedKeyDepthTo)) {
        if (command.size() < 4)
            return false;
        depthTrack.SetTime(static_cast<float>(frame));
        const float current = depthTrack.GetPosition().z;
        // The first key repeats the track's present value, so the ease starts without a jump; the
        // second sets the goal.
        depthTrack.AddPositionTangentKey(0.0f, {0.0f, 0.0f, current}, kStill);
        depthTrack.AddPositionTangentKey(Real(command, 2), {0.0f, 0.0f, Real(command, 3)}, kStill);
    } else if (keyword == Txt(txt::TrackedKeySpeedTo)) {
        if (command.size() < 4)
            return false;
        speedTrack.SetTime(static_cast<float>(frame));
        const float current = speedTrack.GetPosition().x;
        speedTrack.AddPositionTangentKey(0.0f, {current, 0.0f, 0.0f}, kStill);
        // The speed is negated, as in Reset: 0.1 in the command means -0.1 in x per update, which
        // makes phaseX grow.
        speedTrack.AddPositionTangentKey(Real(command, 2), {-Real(command, 3), 0.0f, 0.0f}, kStill);
    } else if (keyword == Txt(txt::TrackedKeyAlignRow)) {
        // Without its duration there is nothing to ease over; the drift stays as it is.
        if (command.size() < 3)
            return false;
        driftTrack.SetTime(static_cast<float>(frame));
        const float current = driftTrack.GetPosition().x;
        const float travelled = 2.0f * static_cast<float>(rowMoves) + phaseY;
        driftTrack.AddPositionTangentKey(0.0f, {current, travelled, 0.0f}, {0.0f, current, 0.0f});
        // The goal is the next whole distance beyond the present one: 6.4 goes to 7, and exactly 6
        // also goes to 7. The key before it carries the current step as its y tangent and this one
        // carries none, so the running drift eases to a stop.
        driftTrack.AddPositionTangentKey(Real(command, 2), {0.0f, std::floor(travelled + 1.0f), 0.0f}, kStill);
        absoluteDrift = true;
    } else if (keyword == Txt(txt::TrackedKeyReplaceTiles)) {
        // Nothing changes at once: a column swaps its models when it next leaps, and Update stops
        // stepping model E in x.
        keepTiles = false;
    } else if (keyword == Txt(txt::TrackedKeyPlainObjects)) {
        plain = true;
    }
    return true;
}
