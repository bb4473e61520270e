#include "Game/Character/Enemy/EnemyBeamWheel.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackObject.h"
#include "Game/Character/AttackSupport.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/Log.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualTrackedModels.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::size_t kTokenY = 2;
constexpr std::size_t kTokenLength = 4;
constexpr std::size_t kTokenAngle = 5;
constexpr std::size_t kTokenStep = 6;
// Kind key, name, four integers and decimals up to the angle step, then the tag.
constexpr std::size_t kTokenCount = 8;
constexpr float kScale = 0.55f;
constexpr float kHitPoints = 99999.0f;
constexpr float kHubRadius = 30.0f;
constexpr float kStartX = 800.0f;
constexpr float kViewDepthOffset = 2.5f;
constexpr std::int32_t kChargedShot = 1;
const TextId kDifficultyTags[4] = {txt::DifficultyTag0, txt::DifficultyTag1, txt::DifficultyTag2,
                                   txt::DifficultyTag3};

bool Regrows() {
    return AttackDifficulty() >= 2;
}

} // namespace

Character* EnemyBeamWheel::Create(const SpawnParameters& params) {
    const std::int32_t difficulty = std::clamp(AttackDifficulty(), 0, 3);
    if (params.tokens.empty() || params.tokens.back() != Txt(kDifficultyTags[difficulty]))
        return nullptr;
    if (params.tokens.size() < kTokenCount) {
        log_warning(Txt(txt::BeamWheelMissingArguments), params.tokens[0].c_str(),
                    params.tokens.size() > 1 ? params.tokens[1].c_str() : "");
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
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindBeamWheel));
    SetPropertyFloat(Txt(txt::CharacterPropertyScale), kScale);
    SetPropertyFloat(Txt(txt::CharacterPropertyHitPoints), kHitPoints);
    SetPropertyFloat(Txt(txt::CharacterPropertyScore), 0.0f);

    float z = 0.0f;
    const auto* tracked = FindVisualAs<VisualTrackedModels>(txt::VisualTypeTrackedModels);
    SceneNode* own = NodeOf(nodeId);
    SceneNode* carrier = tracked == nullptr ? nullptr : NodeOf(tracked->GetMainNode());
    if (own != nullptr && carrier != nullptr) {
        own->SetParent(carrier, false);
        z = (tracked->GetTrackDepth() - kViewDepthOffset) * kViewToDepth;
    }
    const auto y = static_cast<float>(std::atoi(params.tokens[kTokenY].c_str()));
    SetPosition3D(kStartX, y, z, nullptr);

    AddHitShapeAtPart(1, kHitCircle, Txt(txt::BeamWheelHubPart), static_cast<std::int32_t>(kHubRadius), 0);
    stopped = 0;
    spokeCount = arguments.size() > 1 ? arguments[1] : 0;
    spokeLength = static_cast<float>(std::atof(params.tokens[kTokenLength].c_str()));
    baseAngle = static_cast<float>(std::atof(params.tokens[kTokenAngle].c_str()));
    angleStep = static_cast<float>(std::atof(params.tokens[kTokenStep].c_str()));
    growth = 1.0f;

    spokeParams = LinkBeamParams();
    spokeParams.sourceNode = FindPart(Txt(txt::BeamWheelSpokePart));
    spokeParams.colour = Color(0.0f, 0.0f, 1.0f, 0.8f);
    spokeParams.width = 20.0f;
    spokeParams.hitWidth = 16.0f;
}

float EnemyBeamWheel::SpokeAngle(std::size_t i) const {
    return static_cast<float>(i) * 2.0f / static_cast<float>(spokeCount) + baseAngle;
}

void EnemyBeamWheel::FollowNode() {
    plat::Vec3 screen;
    if (!NodeScreenPosition(nodeId, &screen))
        return;
    position = {screen.x, screen.y, (screen.z - kViewDepthOffset) * kViewToDepth};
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
                spokeParams.length = frame == 1 ? spokeLength : 0.0f;
                LinkBeam* spoke = LinkBeam::Create(spokeParams);
                spokes.emplace_back(spoke);
                AddChild(spoke);
            }
        }
        if (growth < 1.0f)
            growth = std::min(1.0f, growth + kGrowthPerFrame[std::clamp(AttackDifficulty(), 0, 3)]);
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
    for (ObjectRef<LinkBeam>& spoke : spokes) {
        if (LinkBeam* beam = spoke.Get())
            beam->Vanish();
        if (stopped != 0)
            continue;
        PlaySound(Txt(txt::BeamWheelCue));
        AfterAllSpokesDone();
    }
}
