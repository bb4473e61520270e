/*
 * Lays out repeated copies of three models in three groups, hangs the groups on one assembly node
 * under the visual's own camera, and scrolls them. Update slides each group by the scroll rate and
 * adds the same distance to its entry in offsets, which decides when the group jumps by its
 * repeat. Draw only reads what Update left in level and pulse, so the light and the glows follow
 * the last update.
 */
#include "Visual/Stage/VisualSpinningModels.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Graphics/TextureRegion.h"
#include "Platform/Log.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kCopiesAB = 4;
constexpr int kCopiesC = 10;
constexpr int kGlowsPerCopy = 6;
constexpr float kDegree = 0.0174533f;
constexpr float kDropA = 0.045f;
constexpr float kDropB = 0.04f;
constexpr float kScaleC = 1.5f;
constexpr float kAssemblyScale = 1.8f;
constexpr float kGlowSize = 0.18f;
// A quarter turn over 0.3 of the cycle, (pi/2) / 0.3, so the sine in Pulse reaches exactly 1 where
// the held part begins.
constexpr float kPulseSlope = 5.2359877f;
constexpr std::size_t kRestartTokens = 8;

SceneNode* Node(std::int32_t id) {
    return gGraphicsDevice.GetNode(id);
}

// A copy of `model` under `group`, or -1 without the model.
std::int32_t CopyUnder(std::int32_t model, std::int32_t group) {
    SceneNode* copy = Node(gGraphicsDevice.InstantiateNodeTree(Node(model)));
    if (copy == nullptr)
        return -1;
    if (SceneNode* parent = Node(group))
        copy->SetParent(parent, false);
    return copy->GetId();
}

// Here and in the colour version g = 0 gives a and g = 1 gives b. g is not clamped, so a level
// outside 0 to 1 extrapolates.
plat::Vec3 Mix(const plat::Vec3& a, const plat::Vec3& b, float g) {
    return a * (1.0f - g) + b * g;
}

Color Mix(const Color& a, const Color& b, float g) {
    return Color(a.r * (1.0f - g) + b.r * g, a.g * (1.0f - g) + b.g * g, a.b * (1.0f - g) + b.b * g,
                 a.a * (1.0f - g) + b.a * g);
}

} // namespace

VisualSpinningModels::VisualSpinningModels(const VisualScriptLine& /*tokens*/) {
    groupMask = kVisualGroupStage;
    cameraIndex = camera_.Create();
    const TextId files[kGroups][2] = {{txt::SpinningModelA, txt::SpinningModelAPath},
                                      {txt::SpinningModelB, txt::SpinningModelBPath},
                                      {txt::SpinningModelC, txt::SpinningModelCPath}};
    for (std::size_t g = 0; g < kGroups; ++g) {
        models_[g] = gGraphicsDevice.LoadModel(Txt(files[g][0]), Txt(files[g][1]));
        if (models_[g] == -1)
            log_warning("model conveyor: no %s", Txt(files[g][0]));
    }
    groups_[0] = gGraphicsDevice.CreateMeshNode();
    groups_[1] = gGraphicsDevice.CreateMeshNode();
    // The member starts as zeros. -1 marks a slot whose glow node was not found, so Draw passes
    // over it.
    glowNodes_.fill(-1);
    for (int i = 0; i < kCopiesAB; ++i) {
        // Even copies stand at 240 degrees and odd ones at 300. With kDropA the first is moved by
        // (0, 0.0225, 0.039) and the second by (0, -0.0225, 0.039), which makes a mirrored pair.
        const float a = static_cast<float>(i % 2 == 0 ? 240 : 300) * kDegree;
        if (SceneNode* copy = Node(CopyUnder(models_[0], groups_[0]))) {
            copy->SetTime(0.0f);
            for (int j = 1; j <= kGlowsPerCopy; ++j) {
                char name[64];
                std::snprintf(name, sizeof name, Txt(txt::SpinningGlowNodeFormat), j);
                if (SceneNode* glow = copy->FindByName(name))
                    glowNodes_[static_cast<std::size_t>(kGlowsPerCopy * i + j - 1)] = glow->GetId();
            }
            copy->RotatePitch(a);
            copy->Translate(0.0f, -kDropA * std::cos(a), -kDropA * std::sin(a), SceneSpace::Local);
            // Copies 2 and 3 repeat the pair 0 and 1 one repeat further along x. After a slide of
            // 1.26 they stand where the first pair began, which is what hides the jump.
            if (i >= 2)
                copy->Translate(kRepeat[0], 0.0f, 0.0f, SceneSpace::Local);
        }
        if (SceneNode* copy = Node(CopyUnder(models_[1], groups_[1]))) {
            copy->RotatePitch(a);
            copy->Translate(0.0f, -kDropB * std::cos(a), -kDropB * std::sin(a), SceneSpace::Local);
            if (i >= 2)
                copy->Translate(kRepeat[1], 0.0f, 0.0f, SceneSpace::Local);
        }
    }
    groups_[2] = gGraphicsDevice.CreateMeshNode();
    for (int k = 0; k < kCopiesC; ++k) {
        if (SceneNode* copy = Node(CopyUnder(models_[2], groups_[2]))) {
            copy->Translate(1.0f - kRepeat[2] * static_cast<float>(k), 0.0f, 0.0f, SceneSpace::Local);
            copy->SetUniformScale(kScaleC);
        }
    }
    assembly_ = gGraphicsDevice.CreateMeshNode();
    if (SceneNode* assembly = Node(assembly_)) {
        if (CameraNode* own = camera_.Get())
            assembly->SetParent(own, false);
        assembly->SetUniformScale(kAssemblyScale);
    }
    glowTexture_ = gGraphicsDevice.LoadTexture(Txt(txt::SpinningGlowTexture), true);
    setUp = false;
    looping = false;
    // Needs the assembly made above, because this is where the groups get their parent.
    SetUpGroups();
    level = {};
    frameCount = 0;
}

VisualSpinningModels::~VisualSpinningModels() {
    gGraphicsDevice.ReleaseTexture(glowTexture_);
    // The groups go with the own camera's tree; the loaded models hang nowhere.
    for (std::int32_t model : models_)
        if (SceneNode* node = Node(model))
            gGraphicsDevice.DestroyNodeTree(node);
}

// Does its work only while setUp is clear, which is why Reset clears the flag first. A missing
// group is skipped, but the rates are still put back.
void VisualSpinningModels::SetUpGroups() {
    if (setUp)
        return;
    setUp = true;
    looping = true;
    for (std::size_t g = 0; g < kGroups; ++g) {
        offsets[g] = 0.0f;
        SceneNode* group = Node(groups_[g]);
        if (group == nullptr)
            continue;
        group->SetPosition({0.0f, 0.0f, 0.0f});
        if (SceneNode* assembly = Node(assembly_))
            group->SetParent(assembly, false);
    }
    scrollRate = {};
    scrollRate.value = kScrollRate;
    pitchRate = {};
}

void VisualSpinningModels::Reset() {
    setUp = false;
    looping = false;
    SetUpGroups();
    level = {};
    frameCount = 0;
}

// The remainder wraps the count, so frame 150 is frame 0 again. Frame 15 gives p = 0.1 and
// sin(0.5236) = 0.5, frames 45 to 105 give 1, and frame 135 is back at 0.5.
float VisualSpinningModels::Pulse(std::int32_t count) {
    const float p = static_cast<float>(count % kPulseFrames) * (1.0f / static_cast<float>(kPulseFrames));
    if (p < 0.3f)
        return std::sin(p * kPulseSlope);
    if (p <= 0.7f)
        return 1.0f;
    return std::sin((1.0f - p) * kPulseSlope);
}

// A positive distance moves toward -x. The offsets are left alone, so the caller must add the same
// amount to keep them in step.
void VisualSpinningModels::Slide(int group, float distance) {
    if (SceneNode* node = Node(groups_[static_cast<std::size_t>(group)]))
        node->Translate(-distance, 0.0f, 0.0f, SceneSpace::Local);
}

bool VisualSpinningModels::Update() {
    frameCount += 1;
    scrollRate.Step();
    pitchRate.Step();
    if (SceneNode* assembly = Node(assembly_))
        assembly->RotatePitch(pitchRate.value);
    for (int g = 0; g < kGroups; ++g) {
        const std::size_t i = static_cast<std::size_t>(g);
        Slide(g, scrollRate.value);
        offsets[i] += scrollRate.value;
        // At most one jump for each group in an update. The third group, passing 0.5, drops by
        // 0.24 to just over 0.26 and moves forward by as much. With looping off the offset simply
        // keeps growing.
        if (offsets[i] > kThreshold[i] && looping) {
            offsets[i] -= kRepeat[i];
            Slide(g, -kRepeat[i]);
        }
    }
    level.Step();
    pulse = Pulse(frameCount);
    return true;
}

void VisualSpinningModels::Advance(std::int32_t frames) {
    if (SceneNode* assembly = Node(assembly_))
        assembly->RotatePitch(static_cast<float>(frames) * pitchRate.value);
    for (int g = 0; g < kGroups; ++g) {
        const std::size_t i = static_cast<std::size_t>(g);
        // Whole repeats are dropped because they would look the same. At the default rate 1000
        // frames cover 5.0, and the first group moves only 1.22, what is left after three repeats
        // of 1.26. The turn above is applied in full.
        const float d = std::fmod(static_cast<float>(frames) * scrollRate.value, kRepeat[i]);
        Slide(g, d);
        offsets[i] += d;
    }
}

bool VisualSpinningModels::Draw() {
    CameraNode* own = camera_.Get();
    if (own == nullptr)
        return false;
    const float g = level.value;
    own->SetLight(Mix(plat::Vec3{1.0f, -4.0f, 1.0f}, plat::Vec3{1.0f, -3.0f, 2.0f}, g),
                  Mix(Color(0.4f, 0.4f, 0.4f, 1.0f), Color(0.5f, 0.4f, 0.4f, 1.0f), g),
                  Mix(Color(0.1f, 0.1f, 0.1f, 1.0f), Color(0.15f, 0.1f, 0.1f, 1.0f), g));
    if (g > 0.0f) {
        // The alpha takes both factors: pulse 0.5 at level 0.5 gives 0.1875.
        const Color glow(1.0f, 0.2f, 0.2f, 0.75f * pulse * g);
        for (std::int32_t id : glowNodes_)
            if (SceneNode* node = Node(id))
                own->AddBillboard(Txt(txt::SparkTexture), TextureRegion(glowTexture_),
                                  node->GetPositionVec(SceneSpace::World), kGlowSize, kGlowSize, 0.0f, glow);
    }
    own->RenderScene(nullptr);
    // Whatever is drawn after this is not hidden by the depth of the models.
    gGraphicsDevice.ClearDepth();
    return true;
}

bool VisualSpinningModels::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    if (Visual::Command(command))
        return true;
    const std::string& key = command[1];
    if (key == Txt(txt::FadeAngle))
        return StartFadeFromCommand(pitchRate, command);
    if (key == Txt(txt::FadeSpeed))
        return StartFadeFromCommand(scrollRate, command);
    if (key == Txt(txt::RestartModels)) {
        if (command.size() < kRestartTokens)
            return false;
        SetUpGroups();
        return true;
    }
    if (key == Txt(txt::StopModelLoop)) {
        // The groups go on sliding without jumping back, so the copies run out until Reset turns
        // looping on again.
        looping = false;
        return true;
    }
    if (key == Txt(txt::AdvanceModels)) {
        if (command.size() < 3)
            return false;
        // atoi gives 0 for text that is no number, which advances by nothing.
        Advance(std::atoi(command[2].c_str()));
        return true;
    }
    if (key == Txt(txt::FadeLevel))
        return StartFadeFromCommand(level, command);
    return false;
}
