/*
 * Turns a hub and its ring of link beams as one, with the hub riding on a tracked model's node.
 * State 0 makes the spokes on its first frame, lengthens them and waits until all are done; state
 * 1 is the pause before a new set. Both the natural end of the spokes and a charged shot lead to
 * AfterAllSpokesDone, which either starts that pause or sets stopped for good. One shared
 * spokeParams carries length and angle to the live spokes, so Update sets the length before it
 * hands the parameters out.
 */
#include "Game/Character/Enemy/EnemyBeamWheel.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/AttackSupport.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualTrackedModels.h"

#include <algorithm>

namespace {

constexpr std::size_t kTokenLength = 4;
constexpr std::size_t kTokenAngle = 5;
constexpr std::size_t kTokenStep = 6;
// Kind key, name, four integers and decimals up to the angle step, then the tag.
constexpr std::size_t kTokenCount = 8;
constexpr float kScale = 0.55f;
constexpr std::int32_t kHitPoints = 99999;
constexpr float kHubRadius = 30.0f;
constexpr float kStartX = 800.0f;
constexpr float kViewDepthOffset = 2.5f;
constexpr std::int32_t kChargedShot = 1;

bool Regrows() {
    return enemykind::Difficulty() >= 2;
}

} // namespace

Character* EnemyBeamWheel::Create(const SpawnParameters& params) {
    // The difficulty test comes first, so a command meant for another difficulty is dropped
    // without a log entry, and only one that applies here is reported as too short.
    if (!enemykind::AllowedExactly(params, enemykind::Difficulty()))
        return nullptr;
    if (params.tokens.size() < kTokenCount) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new EnemyBeamWheel(params);
}

EnemyBeamWheel::EnemyBeamWheel(const SpawnParameters& params) {
    Initialize(params);
    Setup(params);
    RefreshNode();
}

EnemyBeamWheel::~EnemyBeamWheel() {
    for (ObjectRef<LinkBeam>& spoke : spokes) {
        if (LinkBeam* beam = spoke.Get())
            beam->Kill();
    }
}

void EnemyBeamWheel::Setup(const SpawnParameters& params) {
    enemykind::SetCommonProperties(*this, Txt(txt::KindBeamWheel), kHitPoints, 0, kScale);

    // Without the tracked model or the hub's own node, the hub keeps its parent and starts at
    // depth 0. Otherwise the depth uses the same offset and factor as FollowNode, so both place
    // the hub on the same scale.
    float z = 0.0f;
    const auto* tracked = FindVisualAs<VisualTrackedModels>(txt::VisualTypeTrackedModels);
    SceneNode* own = NodeOf(nodeId);
    SceneNode* carrier = tracked == nullptr ? nullptr : NodeOf(tracked->GetMainNode());
    if (own != nullptr && carrier != nullptr) {
        own->SetParent(carrier, false);
        z = (tracked->GetTrackDepth() - kViewDepthOffset) * kViewToDepth;
    }
    SetPosition3D(kStartX, static_cast<float>(enemykind::Number(params, 1)), z, nullptr);

    AddHitShapeAtPart(1, kHitCircle, Txt(txt::BeamWheelHubPart), static_cast<std::int32_t>(kHubRadius), 0);
    stopped = 0;
    // Number and TokenFloat count differently: by the spawn order, Number's 1 and 2 are y and
    // spoke count at tokens 2 and 3, while TokenFloat takes the token index itself.
    spokeCount = enemykind::Number(params, 2);
    enemykind::TokenFloat(params, kTokenLength, &spokeLength);
    enemykind::TokenFloat(params, kTokenAngle, &baseAngle);
    enemykind::TokenFloat(params, kTokenStep, &angleStep);
    growth = 1.0f;

    spokeParams = LinkBeamParams();
    spokeParams.sourceNode = FindPart(Txt(txt::BeamWheelSpokePart));
    spokeParams.colour = Color(0.0f, 0.0f, 1.0f, 0.8f);
    spokeParams.width = 20.0f;
    spokeParams.hitWidth = 16.0f;
}

float EnemyBeamWheel::SpokeAngle(std::size_t i) const {
    // A full turn is 2.0, so four spokes stand at 0, 0.5, 1.0 and 1.5 plus baseAngle. Callers loop
    // over existing spokes or up to spokeCount, so a count of 0 never reaches the division.
    return static_cast<float>(i) * 2.0f / static_cast<float>(spokeCount) + baseAngle;
}

void EnemyBeamWheel::FollowNode() {
    plat::Vec3 screen;
    if (!NodeScreenPosition(nodeId, &screen))
        return;
    PlaceAt({screen.x, screen.y, (screen.z - kViewDepthOffset) * kViewToDepth});
    moved = 1;
}

void EnemyBeamWheel::AfterAllSpokesDone() {
    if (Regrows()) {
        SetState(1);
        growth = 0.0f;
    } else {
        stopped = 1;
    }
}

bool EnemyBeamWheel::Update() {
    FollowNode();
    if (state == 0) {
        if (stateFrames == 1) {
            for (std::int32_t i = 0; i < spokeCount; ++i) {
                spokeParams.angle = SpokeAngle(static_cast<std::size_t>(i));
                // Only the set made on the hub's very first frame appears at full length; later
                // sets start at 0 and grow. Old entries stay in the list, and entry spokeCount + i
                // gets the angle of entry i plus one full turn, so new spokes still line up.
                spokeParams.length = frame == 1 ? spokeLength : 0.0f;
                LinkBeam* spoke = LinkBeam::Create(spokeParams);
                spokes.emplace_back(spoke);
                AddChild(spoke);
            }
        }
        // Regrowth from 0 takes about 200 frames at 0.005 and 100 at 0.01. The first set skips
        // this, since growth starts at 1.
        if (growth < 1.0f)
            growth = std::min(1.0f, growth + enemykind::PerDifficulty(kGrowthPerFrame));
        spokeParams.length = spokeLength * growth;
        // A spoke the session has already deleted counts as done.
        const bool allDone = !spokes.empty() && std::all_of(spokes.begin(), spokes.end(), [](const auto& s) {
            return s.Get() == nullptr || s->GetState() == LinkBeam::kDone;
        });
        if (allDone)
            AfterAllSpokesDone();
    } else if (state == 1) {
        if (stateFrames == kRegrowDelay && stopped == 0)
            SetState(0);
    }
    // The hub goes on turning during the regrow pause, so the next set starts from the advanced
    // baseAngle. The model turns by the same step in degrees with the sign reversed.
    if (state != -1 && stopped == 0) {
        baseAngle += angleStep;
        RotateZ(angleStep * -180.0f);
        for (std::size_t i = 0; i < spokes.size(); ++i) {
            spokeParams.angle = SpokeAngle(i);
            if (LinkBeam* spoke = spokes[i].Get())
                spoke->SetParams(spokeParams);
        }
    }
    if (position.x < kLeftEdge || frame == kLifetime)
        SetDead();
    return true;
}

void EnemyBeamWheel::OnShot(Character* shot) {
    const auto* attack = dynamic_cast<const AttackObject*>(shot);
    if (attack == nullptr || attack->GetShotKind() != kChargedShot)
        return;
    // On the lower difficulties the first pass sets stopped, so the cue plays once and the other
    // spokes only vanish.
    for (ObjectRef<LinkBeam>& spoke : spokes) {
        if (LinkBeam* beam = spoke.Get())
            beam->Vanish();
        if (stopped != 0)
            continue;
        PlaySound(Txt(txt::BeamWheelCue));
        AfterAllSpokesDone();
    }
}
