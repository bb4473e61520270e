/*
 * Builds a table of four seat models and a centre model under one root node and finds the seat
 * nodes by name inside the models. Nodes are kept as ids and looked up again at each use, so a
 * model or seat that is absent is skipped. Prepare hangs the root in the linked scene and then
 * resets the table. StartTurn and BreakApart only set up state; Update carries out the turning and
 * the falling frame by frame. Reset undoes turns, hidden seats and the wreck's visibility, but
 * leaves the root on its present parent.
 */
#include "Visual/Stage/VisualTurntable.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MotionTrack.h"
#include "Graphics/SceneNode.h"
#include "Visual/Stage/VisualSceneLinked.h"
#include "Visual/VisualManager.h"

namespace {

constexpr float kHalfTurn = 3.1415927f;
// The first seat of model 3 in kSeatPlaces, so the last wave is that model's six seats, 13 to 18.
constexpr int kLastWaveFirst = 13;
constexpr float kMaxFall = -0.003f;
constexpr float kMaxSpin = 0.005f;

struct SeatPlace {
    int model;
    TextId name;
    // 0: a plain name; else the digit put into the name's format.
    int digit;
};

// The position in this table is the seat index used by seatIds, seatParentIds and the callers, so
// reordering it renumbers the seats. Models 0 to 3 hold seats 0 to 4, 5 to 7, 8 to 12 and 13 to
// 18.
constexpr SeatPlace kSeatPlaces[VisualTurntable::kSeats] = {
    {0, txt::TurntableSeat, 1},   {0, txt::TurntableSeat, 2},   {0, txt::TurntableSeat, 3},
    {0, txt::TurntableSeat, 4},   {0, txt::TurntableSeat, 5},   {1, txt::TurntableSeat, 1},
    {1, txt::TurntableSeat, 2},   {1, txt::TurntableSeatB, 0},  {2, txt::TurntableSeat, 1},
    {2, txt::TurntableSeat, 2},   {2, txt::TurntableSeatC, 0},  {2, txt::TurntableSeatC2, 1},
    {2, txt::TurntableSeatC2, 2}, {3, txt::TurntableSeat, 1},   {3, txt::TurntableSeat, 2},
    {3, txt::TurntableSeat, 3},   {3, txt::TurntableSeat, 4},   {3, txt::TurntableSeatD2, 1},
    {3, txt::TurntableSeatD2, 2},
};

SceneNode* NodeOf(std::int32_t id) {
    return gGraphicsDevice.GetNode(id);
}

plat::Quat TurnAbout(float degrees) {
    // The sign is flipped, so a growing turn angle gives a falling angle about y: 90 degrees
    // becomes about -1.5708 radians.
    return MakeRotationAxis({0.0f, 1.0f, 0.0f}, degrees * -VisualTurntable::kRadiansPerDegree);
}

} // namespace

std::string VisualTurntable::ModelFile(int i) {
    return FormatString(Txt(txt::TurntableModelFile), 'a' + i);
}

int VisualTurntable::SeatModel(int seat) {
    return kSeatPlaces[seat].model;
}

std::string VisualTurntable::SeatName(int seat) {
    const SeatPlace& place = kSeatPlaces[seat];
    // The format receives a character code, not a number: digit 2 is passed as '2'. This works for
    // the digits 1 to 9 only.
    return place.digit == 0 ? std::string(Txt(place.name)) : FormatString(Txt(place.name), '0' + place.digit);
}

std::string VisualTurntable::PieceName(int piece) {
    return FormatString(Txt(txt::TurntablePiece), piece);
}

std::array<std::int32_t, VisualTurntable::kModels> VisualTurntable::LoadModels() {
    std::array<std::int32_t, kModels> models{};
    for (int i = 0; i < kModels; ++i)
        models[static_cast<std::size_t>(i)] =
            gGraphicsDevice.LoadModel(ModelFile(i).c_str(), Txt(txt::TurntableModelArg));
    return models;
}

VisualTurntable::VisualTurntable(const VisualScriptLine&)
    : VisualTurntable(LoadModels(),
                      gGraphicsDevice.LoadModel(Txt(txt::TurntableCentreModel), Txt(txt::TurntableCentreArg)),
                      gGraphicsDevice.LoadModel(Txt(txt::TurntableBrokenModel), Txt(txt::TurntableBrokenArg))) {}

VisualTurntable::VisualTurntable(const std::array<std::int32_t, kModels>& models, std::int32_t centre,
                                 std::int32_t brokenSource)
    : modelIds(models), centreId(centre) {
    groupMask = kVisualGroupStage;
    // The arrays start out zeroed, so -1 has to be filled in for seats and wrecks that are not
    // found below.
    seatIds.fill(-1);
    seatParentIds.fill(-1);
    brokenIds.fill(-1);
    rootId = gGraphicsDevice.CreateNode();
    // The pointer is kept beside the id so that Root can tell whether the id still means this
    // node.
    root_ = NodeOf(rootId);
    for (int i = 0; i < kModels; ++i) {
        if (SceneNode* model = NodeOf(modelIds[static_cast<std::size_t>(i)])) {
            // Half of a half turn per model sets them a quarter turn apart: 0, 90, 180 and 270
            // degrees.
            model->RotateYaw(static_cast<float>(i) * kHalfTurn * 0.5f);
            model->SetParent(root_, false);
        }
    }
    if (SceneNode* centre = NodeOf(centreId))
        centre->SetParent(root_, false);
    for (int s = 0; s < kSeats; ++s) {
        SceneNode* seat = FindInModel(SeatModel(s), SeatName(s));
        if (seat == nullptr)
            continue;
        seatIds[static_cast<std::size_t>(s)] = seat->GetId();
        // The original parent is noted so that Reset can put the seat back under it.
        seatParentIds[static_cast<std::size_t>(s)] = seat->GetParent() != nullptr ? seat->GetParent()->GetId() : -1;
    }
    SceneNode* source = NodeOf(brokenSource);
    if (source != nullptr) {
        for (int i = 0; i < kModels; ++i) {
            SceneNode* mount = FindInModel(i, Txt(txt::TurntableBrokenMount));
            // Each model with a mount gets its own copy, so the four wrecks can be shown and moved
            // separately.
            SceneNode* copy = mount != nullptr ? NodeOf(gGraphicsDevice.InstantiateNodeTree(source)) : nullptr;
            if (copy == nullptr)
                continue;
            copy->SetParent(mount, false);
            brokenIds[static_cast<std::size_t>(i)] = copy->GetId();
        }
        // The source goes only after the loop, since every copy is made from it.
        gGraphicsDevice.DestroyNodeTree(source);
    }
    VisualTurntable::Reset();
}

VisualTurntable::~VisualTurntable() {
    // A root still hung in the linked scene may already have gone with that scene's camera.
    if (SceneNode* root = Root())
        gGraphicsDevice.DestroyNodeTree(root);
}

SceneNode* VisualTurntable::Root() const {
    SceneNode* root = NodeOf(rootId);
    // An id that now resolves to another node fails the comparison and gives null. The stored
    // pointer is only compared, not followed, so it may be stale.
    return root != nullptr && root == root_ ? root : nullptr;
}

SceneNode* VisualTurntable::FindInModel(int model, const std::string& name) const {
    SceneNode* node = NodeOf(modelIds[static_cast<std::size_t>(model)]);
    return node != nullptr ? node->FindByName(name.c_str()) : nullptr;
}

void VisualTurntable::Reset() {
    turnAngle = 0.0f;
    turning = false;
    turnSteps = 0;
    if (SceneNode* root = Root()) {
        root->SetPosition({0.0f, kRootHeight, 0.0f});
        root->SetRotation(TurnAbout(0.0f));
    }
    for (int s = 0; s < kSeats; ++s) {
        SceneNode* seat = NodeOf(seatIds[static_cast<std::size_t>(s)]);
        if (seat == nullptr)
            continue;
        // The local placement under the parent is not reset here; only the parent and the
        // visibility are restored.
        seat->SetParent(NodeOf(seatParentIds[static_cast<std::size_t>(s)]), false);
        seat->SetVisible(true);
    }
    for (int i = 0; i < kModels; ++i) {
        if (SceneNode* model = NodeOf(modelIds[static_cast<std::size_t>(i)]))
            model->SetTime(0.0f);
        if (SceneNode* intact = FindInModel(i, Txt(txt::TurntableIntactPart)))
            intact->SetVisible(true);
        if (SceneNode* wreck = NodeOf(brokenIds[static_cast<std::size_t>(i)])) {
            wreck->SetTime(0.0f);
            wreck->SetVisible(false);
        }
    }
    if (SceneNode* centre = NodeOf(centreId))
        centre->SetTime(0.0f);
    broken = false;
}

bool VisualTurntable::Update() {
    if (turning) {
        turnAngle += kTurnStep;
        // The target is counted from the start position, not from the current angle: the second
        // turn runs from 90 to 180. At 0.75 degrees per update a quarter turn takes 120 updates.
        // The angle is not wrapped, so a fifth turn ends at 450.
        const float end = static_cast<float>(turnSteps) * kQuarter;
        if (turnAngle >= end) {
            turnAngle = end;
            turning = false;
        }
        if (SceneNode* root = Root())
            root->SetRotation(TurnAbout(turnAngle));
    }
    if (broken) {
        for (int i = 0; i < kModels; ++i) {
            for (int j = 0; j < kPiecesPerModel; ++j) {
                // Pieces lie in blocks of 16 per model: piece 5 of model 2 is entry 37.
                Piece& piece = pieces[static_cast<std::size_t>(i * kPiecesPerModel + j)];
                if (SceneNode* node = FindInModel(i, PieceName(j))) {
                    node->MoveY(piece.fall);
                    // The spin is a fixed step combined with the current rotation, so the tumbling
                    // adds up over the updates.
                    node->SetRotation(plat::quat_multiply(piece.spin, node->GetRotation()));
                }
                // The fall gains speed after the move: a piece starting at -0.001 moves by -0.001,
                // then -0.0013, then -0.0016.
                piece.fall -= kFallGrowth;
            }
        }
    }
    return true;
}

bool VisualTurntable::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (Visual::Command(command))
        return true;
    if (command[1] != Txt(txt::VisualKeywordHide))
        return false;
    // Only the parent link is cut. The visual stays active, so a running turn or fall goes on.
    Detach();
    return true;
}

std::int32_t VisualTurntable::GetModelNode(std::int32_t index) const {
    if (index == -1)
        return rootId;
    // A model that failed to load keeps its stored id of -1, which differs from the 0 for an index
    // out of range.
    return index >= 0 && index < kModels ? modelIds[static_cast<std::size_t>(index)] : 0;
}

std::int32_t VisualTurntable::GetSeatNode(std::int32_t index) const {
    if (index == -1)
        return rootId;
    return index >= 0 && index < kSeats ? seatIds[static_cast<std::size_t>(index)] : -1;
}

void VisualTurntable::HideSeat(std::int32_t index) {
    if (index < 0 || index >= kSeats)
        return;
    if (SceneNode* seat = NodeOf(seatIds[static_cast<std::size_t>(index)]))
        seat->SetVisible(false);
}

void VisualTurntable::StartTurn() {
    if (turning)
        return;
    // Raising the step count moves the target that Update turns towards. A request during a turn
    // is dropped, not queued.
    turnSteps += 1;
    turning = true;
}

void VisualTurntable::Prepare(bool withoutLastWave) {
    // Without the linked view there is no anchor: the table stays out of every scene.
    auto* view = dynamic_cast<VisualSceneLinked*>(gVisualManager.Find(Txt(txt::PlayerSceneView4)));
    SceneNode* anchor = view != nullptr ? view->GetAnchorNode() : nullptr;
    if (SceneNode* root = Root())
        root->SetParent(anchor, false);
    // Reset has to come before the hiding below, because it makes the seats visible again.
    Reset();
    SceneNode* centre = NodeOf(centreId);
    if (withoutLastWave) {
        if (centre != nullptr)
            centre->SetRotationAngles(0.0f, kHalfTurn, 0.0f);
        for (int s = kLastWaveFirst; s < kSeats; ++s)
            HideSeat(s);
    } else if (centre != nullptr) {
        // This is 270 degrees against 180 without the last wave, a quarter turn apart.
        centre->SetRotationAngles(0.0f, 1.5f * kHalfTurn, 0.0f);
    }
}

void VisualTurntable::Detach() {
    if (SceneNode* root = Root())
        root->SetParent(nullptr, false);
}

void VisualTurntable::BreakApart() {
    broken = true;
    for (int i = 0; i < kModels; ++i) {
        if (SceneNode* intact = FindInModel(i, Txt(txt::TurntableIntactPart)))
            intact->SetVisible(false);
        if (SceneNode* wreck = NodeOf(brokenIds[static_cast<std::size_t>(i)]))
            wreck->SetVisible(true);
    }
    // The pieces are drawn afresh at every break, which is why Reset need not clear them.
    for (Piece& piece : pieces) {
        piece.fall = gEffectRandom.NextFloat(0.0f, kMaxFall);
        const float roll = gEffectRandom.NextFloat(-kMaxSpin, kMaxSpin);
        const float pitch = gEffectRandom.NextFloat(-kMaxSpin, kMaxSpin);
        const float yaw = gEffectRandom.NextFloat(-kMaxSpin, kMaxSpin);
        // The three angles are drawn into locals first because C++ leaves the evaluation order of
        // arguments open; this fixes the order in which the random numbers are used.
        piece.spin = MakeRotationYawPitchRoll(yaw, pitch, roll);
    }
}
