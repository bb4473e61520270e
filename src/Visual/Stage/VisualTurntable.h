#pragma once
// A turntable of four seat models round a root, hung into the linked scene view: it offers nineteen
// seat nodes to a boss, turns the whole table by quarter turns on request and at the end breaks the
// models apart into falling, tumbling pieces. It draws nothing itself; the linked scene's camera
// draws its nodes.
#include "Platform/GfxMath.h"
#include "Visual/Stage/FormationSeats.h"
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <array>
#include <cstdint>
#include <string>

class SceneNode;

class VisualTurntable : public Visual, public FormationSeats {
public:
    static constexpr int kModels = 4;
    static constexpr int kSeats = 19;
    static constexpr int kPiecesPerModel = 16;
    static constexpr int kPieces = kModels * kPiecesPerModel;
    static constexpr float kTurnStep = 0.75f;
    static constexpr float kQuarter = 90.0f;
    static constexpr float kRadiansPerDegree = 0.0174533f;
    static constexpr float kRootHeight = -0.85f;
    static constexpr float kFallGrowth = 0.0003f;

    struct Piece {
        // Scene units per frame along the piece's own y.
        float fall = 0.0f;
        plat::Quat spin{0.0f, 0.0f, 0.0f, 1.0f};
    };

    // Loads the four models, the centre model and the broken model; the tokens are not read.
    explicit VisualTurntable(const VisualScriptLine& tokens);
    // Takes the loaded models (node ids, -1 for one that failed); the broken model only serves as
    // the source of its copies and is destroyed once they are made.
    VisualTurntable(const std::array<std::int32_t, kModels>& models, std::int32_t centre, std::int32_t brokenSource);
    ~VisualTurntable() override;

    bool Update() override;
    void Reset() override;
    // Hide detaches the table.
    bool Command(const VisualCommand& command) override;

    // -1: the root; 0..3: model i; anything else 0.
    std::int32_t GetModelNode(std::int32_t index) const override;
    // -1: the root; 0..18: seat i (-1 when the model lacks it); anything else -1.
    std::int32_t GetSeatNode(std::int32_t index) const override;
    void HideSeat(std::int32_t index) override;
    // The next quarter turn, unless one is running.
    void StartTurn() override;
    // Hangs the root on the linked scene's anchor and resets; `withoutLastWave` turns the centre
    // model the other way and hides seats 13 to 18.
    void Prepare(bool withoutLastWave) override;
    // The table leaves the linked scene and is no longer drawn.
    virtual void Detach();
    void BreakApart() override;

    // Model i's file: the format with the letter 'a' + i.
    static std::string ModelFile(int i);
    // Which model seat i sits on, and its node name there.
    static int SeatModel(int seat);
    static std::string SeatName(int seat);
    static std::string PieceName(int piece);

    float GetTurnAngle() const { return turnAngle; }
    bool IsTurning() const { return turning; }
    std::int32_t GetTurnSteps() const { return turnSteps; }
    bool IsBroken() const { return broken; }
    const Piece& GetPiece(int i) const { return pieces[static_cast<std::size_t>(i)]; }
    std::int32_t GetCentreNode() const { return centreId; }
    std::int32_t GetBrokenNode(int i) const { return brokenIds[static_cast<std::size_t>(i)]; }

private:
    static std::array<std::int32_t, kModels> LoadModels();
    SceneNode* Root() const;
    SceneNode* FindInModel(int model, const std::string& name) const;

    SceneNode* root_ = nullptr;
    std::int32_t rootId = -1;
    std::array<std::int32_t, kModels> modelIds{};
    std::array<std::int32_t, kSeats> seatIds{};
    std::array<std::int32_t, kSeats> seatParentIds{};
    bool broken = false;
    std::int32_t centreId = -1;
    std::array<std::int32_t, kModels> brokenIds{};
    std::array<Piece, kPieces> pieces{};
    std::int32_t turnSteps = 0;
    float turnAngle = 0.0f;
    bool turning = false;
};
