/*
 * Advances a scene time once per frame, puts the scene's camera at that time and renders the scene
 * from it. Commands set the speed, range and fade that Update then steps and Draw reads. Update
 * does nothing while the scene is stopped, so speed ramps, fades and the cycling value stand still
 * as well. In the effect stage the drawing goes through the registered effect in up to two passes;
 * elsewhere it is one plain render.
 */
#include "Visual/VisualScene.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneCamera.h"
#include "Graphics/SpriteBatch.h"
#include "Visual/AppView.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr RenderLayer kDebugLayer = 81;
constexpr int kDebugFont = 6;
constexpr std::uint32_t kDebugColour = 0x4B2D96;
// The visual-mode counter value that dims the fade level by the blend counter.
constexpr std::int32_t kDimmedMode = 2;
// The blend counter is in ten-thousandths: 2500 leaves 0.75 of the fade level and 10000 leaves
// none.
constexpr float kBlendUnit = 0.0001f;
// Text is not cut at any edge.
constexpr float kNoLimit = 100000.0f;

// The index is not checked, so callers test the command's size first. Text that is not a number
// reads as 0.
float TokenFloat(const VisualCommand& c, std::size_t i) {
    return static_cast<float>(std::atof(c[i].c_str()));
}

int TokenInt(const VisualCommand& c, std::size_t i) {
    return std::atoi(c[i].c_str());
}

// A camera that is not a SceneCamera counts as having no fog.
bool UsesFog(const CameraNode& camera) {
    const auto* scene = dynamic_cast<const SceneCamera*>(&camera);
    return scene != nullptr && scene->HasFog();
}

} // namespace

// With too few tokens cameraIndex keeps its "nothing loaded" value, for which Update and Draw
// return false.
VisualScene::VisualScene(const VisualScriptLine& tokens) {
    groupMask = 16;
    VisualScene::Reset();
    if (tokens.size() < 4)
        return;
    cameraIndex = gGraphicsDevice.LoadScene(tokens[2].c_str(), tokens[3].c_str());
    gGraphicsDevice.RegisterEffect(Txt(txt::VisualSceneEffectName), Txt(txt::VisualSceneEffectFile));
}

VisualScene::~VisualScene() {
    if (cameraIndex != -1)
        gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetCamera(cameraIndex));
}

CameraNode* VisualScene::SceneCameraNode() const {
    return cameraIndex == -1 ? nullptr : gGraphicsDevice.GetCamera(cameraIndex);
}

void VisualScene::ApplyTime() {
    if (CameraNode* camera = SceneCameraNode())
        camera->SetTime(time);
}

// Keeps the loaded scene. speedStep may stay as it is, because it is read only while rampFrames is
// positive and the two are set together. The camera is not moved to time 0 here; that waits for
// the next ApplyTime.
void VisualScene::Reset() {
    loopStart = 0.0f;
    loopEnd = 0.0f;
    speed = 0.0f;
    time = 0.0f;
    playing = false;
    looping = false;
    rampFrames = 0;
    fadeTarget = 0.0f;
    fadeValue = 0.0f;
    fadeTick = 0;
    fadeTicks = 0;
    fadingIn = true;
    levelA = 1.0f;
    frameCount = 0;
    cycleMode = 0;
    cycleValue = 0.0f;
    showDebug = false;
}

// The base class gets the command first. False means that the word is unknown or has too few
// tokens, which lets a derived class try its own words.
bool VisualScene::Command(const VisualCommand& command) {
    if (Visual::Command(command))
        return true;
    if (command.size() < 2)
        return false;
    const std::string& key = command[1];
    const std::size_t n = command.size();

    if (key == Txt(txt::VisualSceneKeyPlay)) {
        playing = true;
        loopStart = 0.0f;
        loopEnd = 10000.0f;
        speed = 0.1f;
        rampFrames = 0;
        if (n > 2)
            loopStart = TokenFloat(command, 2);
        if (n > 3)
            loopEnd = TokenFloat(command, 3);
        if (n > 4)
            speed = TokenFloat(command, 4);
        time = loopStart;
        ApplyTime();
        // The loop word is looked for in the last token. Standing at index 2 to 4 it would also be
        // read as a number above, so it belongs after the start, end and speed.
        looping = command.back() == Txt(txt::VisualSceneLoopWord);
        showDebug = false;
        return true;
    }
    if (key == Txt(txt::VisualSceneKeySpeed)) {
        if (n < 3)
            return false;
        const float target = TokenFloat(command, 2);
        const int frames = n > 3 ? TokenInt(command, 3) : 0;
        // A ramp needs a positive length; anything else switches at once.
        if (frames > 0) {
            // Going from speed 0.1 to 0.4 in 30 frames adds 0.01 at each Update.
            speedStep = (target - speed) / static_cast<float>(frames);
            rampFrames = frames;
        } else {
            speed = target;
        }
        return true;
    }
    // The target is given in thirtieths of a time unit, and the speed is chosen to get there in
    // the given number of updates. From time 1.0, target 90 in 40 frames gives (3.0 - 1.0) / 40 =
    // 0.05. A running ramp is cancelled, since it would change that speed on the way.
    if (key == Txt(txt::VisualSceneKeySeek)) {
        playing = true;
        rampFrames = 0;
        if (n >= 4) {
            const int frames = TokenInt(command, 3);
            // Reaching a time in no frames would divide by zero; the speed is kept then.
            if (frames > 0)
                speed = (TokenFloat(command, 2) / 30.0f - time) / static_cast<float>(frames);
        }
        return true;
    }
    // Accepted without changing any state.
    if (key == Txt(txt::VisualSceneKeyReady))
        return true;
    if (key == Txt(txt::VisualSceneKeyStop)) {
        playing = false;
        return true;
    }
    if (key == Txt(txt::VisualFaderKeywordUncover)) {
        if (n < 6)
            return false;
        // The fade level climbs from 0 to the target in Update. A length below 1 never starts that
        // count, so the target is set at once.
        fadingIn = true;
        fadeTick = 0;
        fadeTicks = TokenInt(command, 2);
        fadeTarget = TokenFloat(command, 3);
        levelA = TokenFloat(command, 4);
        levelB = TokenFloat(command, 5);
        if (fadeTicks < 1)
            fadeValue = fadeTarget;
        return true;
    }
    if (key == Txt(txt::VisualFaderKeywordCover)) {
        if (n < 3)
            return false;
        // Falls from the target that the last uncover command left to 0, after which Update clears
        // the active flag. A length below 1 clears it here.
        fadingIn = false;
        fadeTick = 0;
        fadeTicks = TokenInt(command, 2);
        if (fadeTicks < 1)
            active = false;
        return true;
    }
    return false;
}

bool VisualScene::Update() {
    if (cameraIndex == -1 || !playing)
        return false;
    // The step is added before the time moves, so the first ramped frame already runs at the new
    // speed.
    if (rampFrames > 0) {
        rampFrames -= 1;
        speed += speedStep;
    }
    time += speed;
    // Looping keeps the overshoot: with a range of 2 to 10, time 10.05 becomes 2.05. Without
    // looping the time rests at loopEnd while playing stays true, so a fade can still finish.
    if (time > loopEnd)
        time = looping ? time - loopEnd + loopStart : loopEnd;
    ApplyTime();

    if (TheAppView().Stage() == kEffectStage && fadeTicks > 0) {
        fadeTick += 1;
        // With a target of 0.8 over 40 ticks, tick 10 gives v = 0.2: the level is 0.2 when
        // uncovering and 0.6 when covering.
        const float v = static_cast<float>(fadeTick) * fadeTarget / static_cast<float>(fadeTicks);
        fadeValue = fadingIn ? v : fadeTarget - v;
        if (fadeTick >= fadeTicks) {
            fadeTicks = 0;
            if (!fadingIn)
                active = false;
        }
    }

    frameCount += 1;
    // Switching from mode 1 to mode 2 freezes the last random value. In the ramp, frame 300 gives
    // 0.25, and frame 1200 starts again at 0.
    if (cycleMode == 1)
        cycleValue = static_cast<float>(gEffectRandom.NextUnit());
    else if (cycleMode != 2)
        cycleValue = static_cast<float>(frameCount % kCycleFrames) * (1.0f / kCycleFrames);
    return true;
}

bool VisualScene::Draw() {
    if (cameraIndex == -1)
        return false;
    CameraNode* camera = SceneCameraNode();
    if (camera == nullptr)
        return false;
    // A groupMask of 0 forces the plain render even in the effect stage.
    if (TheAppView().Stage() != kEffectStage || groupMask == 0) {
        camera->RenderScene(&passSettings);
        return true;
    }
    return DrawWithSceneEffect(*camera);
}

// The first pass uses the technique chosen by cycleMode with the dimmed fade level, the second the
// glow technique with the full level. Mode 4 leaves out the first pass.
bool VisualScene::DrawWithSceneEffect(CameraNode& camera) {
    RenderPassSettings settings;
    settings.effectName = Txt(txt::VisualSceneEffectName);
    const bool fog = UsesFog(camera);
    switch (cycleMode) {
    case 0:
        settings.techniqueName = Txt(fog ? txt::VisualSceneTechCycleFog : txt::VisualSceneTechCycle);
        break;
    case 1:
    case 2:
        settings.techniqueName = Txt(fog ? txt::VisualSceneTechFlickerFog : txt::VisualSceneTechFlicker);
        break;
    case 3:
        settings.techniqueName = Txt(txt::VisualSceneTechFlat);
        break;
    default:
        // The effect's own default drawing.
        break;
    }

    float level = fadeValue;
    const AppView& game = TheAppView();
    if (game.Counter(Txt(txt::VisualSceneCounterMode)) == kDimmedMode)
        level *= 1.0f - static_cast<float>(game.Counter(Txt(txt::VisualSceneCounterBlend))) * kBlendUnit;

    RefPtr<Effect> effect = gGraphicsDevice.GetEffect(settings.effectName);
    if (effect) {
        effect->SetFloat(Txt(txt::VisualSceneParamCycle), cycleValue);
        effect->SetFloat(Txt(txt::VisualSceneParamLevelA), levelA);
        effect->SetFloat(Txt(txt::VisualSceneParamFade), level);
        effect->SetFloat(Txt(txt::VisualSceneParamLevelB), levelB);
    }
    if (cycleMode != 4)
        camera.RenderScene(&settings);

    // The parameter still holds the dimmed level from the first pass, so it is set again before
    // the glow.
    if (effect)
        effect->SetFloat(Txt(txt::VisualSceneParamFade), fadeValue);
    settings.techniqueName = Txt(fog ? txt::VisualSceneTechGlowFog : txt::VisualSceneTechGlow);
    camera.RenderScene(&settings);

    if (showDebug) {
        char line[96];
        // The time is shown in thirtieths, the unit that the seek command takes.
        std::snprintf(line, sizeof line, Txt(txt::VisualSceneDebugFormat), cameraIndex,
                      static_cast<double>(time * 30.0f));
        RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(kDebugLayer);
        gFontSet.DrawText(batch.Get(), 50.0f, 100.0f, line, kDebugFont, 0.7f, 0.7f, 0.0f, 0.9f, kDebugColour,
                          kNoLimit, kNoLimit);
        batch->Draw();
        batch->Clear();
    }
    return true;
}
