#pragma once
// An endless floor of model tiles gliding past its own camera: a 3 x 3 grid of tiles and one extra
// model on a root whose depth, sideways speed and forward drift follow three motion tracks run by
// the visual's frame. Tiles that fall behind leap ahead, so the floor never ends. Riders hang
// their nodes under the root; the linked scene view follows the sideways phase.
#include "Graphics/MotionTrack.h"
#include "Visual/OwnedCamera.h"
#include "Visual/VisualScriptLine.h"
#include "Visual/VisualTrackedModels.h"

#include <array>
#include <cstdint>

class SceneNode;

class VisualTrackedFloor : public VisualTrackedModels {
public:
    static constexpr int kTiles = 9;
    static constexpr int kModels = 4;
    // Model of each tile: 0 A, 1 B, 2 C (D, index 3, replaces moved columns after ReplaceTiles).
    static constexpr std::array<int, kTiles> kTileModels = {2, 2, 0, 2, 2, 0, 1, 1, 2};
    static constexpr float kStartDepth = 5.25f;
    static constexpr float kStartSpeed = 0.006f;
    static constexpr float kStartDrift = 0.0015f;
    static constexpr float kLeapPhase = 3.0f;
    static constexpr float kTileSpacing = 2.0f;
    static constexpr float kLeap = 6.0f;
    static constexpr float kFogStart = 1.0f;
    static constexpr float kFogEnd = 4.8f;
    static constexpr float kTimeStep = 0.008333334f;
    static constexpr float kStrength = 0.01f;

    // Loads models A to E by their file names; the tokens are not read.
    explicit VisualTrackedFloor(const VisualScriptLine& tokens);
    // Takes the loaded source models A to D and model E (node ids, -1 for one that failed).
    VisualTrackedFloor(const std::array<std::int32_t, kModels>& sources, std::int32_t extra);
    ~VisualTrackedFloor() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    // DepthTo, SpeedTo, AlignRow, ReplaceTiles, PlainObjects; true for any keyword once the base
    // has declined it, false only for too few tokens or a keyword short of its numbers.
    bool Command(const VisualCommand& command) override;

    float GetPhase() const override { return phaseX; }
    float GetTrackDepth() const override;
    std::int32_t GetMainNode() const override { return rootId; }

    float GetPhaseY() const { return phaseY; }
    float GetExtraX() const { return extraX; }
    float GetExtraY() const { return extraY; }
    std::int32_t GetColumnMoves() const { return columnMoves; }
    std::int32_t GetRowMoves() const { return rowMoves; }
    std::int32_t GetFrame() const { return frame; }
    bool KeepsTiles() const { return keepTiles; }
    bool IsPlain() const { return plain; }
    bool DriftsAbsolute() const { return absoluteDrift; }
    // Node id of tile i's holder (-1 none) and of the extra model.
    std::int32_t GetTile(int i) const { return tiles[static_cast<std::size_t>(i)]; }
    std::int32_t GetExtraModel() const { return extraModel; }
    std::int32_t GetSourceModel(int i) const { return models[static_cast<std::size_t>(i)]; }
    // The effect values a draw sets: its time and its ripple strength.
    float EffectTime() const { return static_cast<float>(frame) * kTimeStep; }
    float EffectStrength() const { return plain ? 0.0f : kStrength; }

private:
    static std::array<std::int32_t, kModels> LoadSources();
    SceneNode* Node(std::int32_t id) const;
    void DestroyTiles();
    // Holder of tile i under the root with an instance of model `model` in it.
    void MakeTile(int i, int model);
    void MoveColumn();
    void MoveRow();

    OwnedCamera camera_;
    std::int32_t rootId = -1;
    std::array<std::int32_t, kTiles> tiles{};
    std::array<std::int32_t, kModels> models{};
    std::int32_t extraModel = -1;
    float phaseX = 0.0f;
    float phaseY = 0.0f;
    float extraX = 0.0f;
    float extraY = 0.0f;
    std::int32_t columnMoves = 0;
    std::int32_t rowMoves = 0;
    // Read by the constant depth query, which moves its clock.
    mutable MotionTrack depthTrack;
    MotionTrack speedTrack;
    MotionTrack driftTrack;
    std::int32_t frame = 0;
    bool absoluteDrift = false;
    bool keepTiles = true;
    bool plain = false;
};
