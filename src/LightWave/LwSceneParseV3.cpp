// The version-3 scene grammar: one keyword and its value per line, envelope blocks for motion
// channels and animated settings, clip blocks for compositing images and plug-in blocks.
#include "LightWave/LwScene.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "LightWave/LwFileName.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

// What a keyword's value is stored into.
enum class Target : uint8_t {
    Scene,
    Item,
    ObjectItem,
    BoneItem,
    LightItem,
    CameraItem,
    Object,
    Bone,
    Light,
    Camera,
    Fog,
    Backdrop,
    Compositing,
    ImageProcessing,
    GlobalLighting,
};

enum class Act : uint8_t {
    Int,        // int32 field
    Real,       // double field
    RealEnv,    // double field, or "(envelope)" into the envelope slot
    DegEnv,     // degrees into a double field, or an envelope whose values stay as written
    Reals3,     // three doubles
    Degrees3,   // three doubles from degrees
    Floats3,    // three floats
    Floats3Env, // three floats, or three chained envelopes
    LimitsDeg,  // two doubles from degrees
    Hex,        // int32 item reference
    Text,       // 256-byte text field
    Clip,       // a clip block into a clip slot
    Name,       // the item's name
    Show,       // the item's two visibility values
    Motion,     // the item's channel list
    // Keywords with their own handling.
    AddNullObject,
    LoadObjectLayer,
    AddBone,
    AddLight,
    AddCamera,
    ExcludeLight,
    BoneFalloffType,
    Plugin,
    TargetObject,
    GoalObject,
    FrameSize,
    MaskPosition,
};

constexpr size_t kNone = size_t(-1);

struct Rule {
    TextId key;
    Target target;
    Act act;
    size_t field = kNone;
    size_t envelope = kNone;
    bool updatesFov = false;
};

#define F(T, m) offsetof(T, m)

const Rule kRules[] = {
    {txt::LwKeyFirstFrame, Target::Scene, Act::Int, F(LwScene, firstFrame)},
    {txt::LwKeyLastFrame, Target::Scene, Act::Int, F(LwScene, lastFrame)},
    {txt::LwKeyFrameStep, Target::Scene, Act::Int, F(LwScene, frameStep)},
    {txt::LwKeyPreviewFirstFrame, Target::Scene, Act::Int, F(LwScene, previewFirstFrame)},
    {txt::LwKeyPreviewLastFrame, Target::Scene, Act::Int, F(LwScene, previewLastFrame)},
    {txt::LwKeyPreviewFrameStep, Target::Scene, Act::Int, F(LwScene, previewFrameStep)},
    {txt::LwKeyFramesPerSecond, Target::Scene, Act::Real, F(LwScene, framesPerSecond)},
    {txt::LwKeyCurrentFrame, Target::Scene, Act::Int, F(LwScene, currentFrame)},
    {txt::LwKeyCurrentObject, Target::Scene, Act::Int, F(LwScene, currentObject)},
    {txt::LwKeyCurrentLight, Target::Scene, Act::Int, F(LwScene, currentLight)},
    {txt::LwKeyCurrentCamera, Target::Scene, Act::Int, F(LwScene, currentCamera)},
    {txt::LwKeyAddNullObject, Target::Scene, Act::AddNullObject},
    {txt::LwKeyLoadObjectLayer, Target::Scene, Act::LoadObjectLayer},
    {txt::LwKeyAddBone, Target::Scene, Act::AddBone},
    {txt::LwKeyAddLight, Target::Scene, Act::AddLight},
    {txt::LwKeyAddCamera, Target::Scene, Act::AddCamera},
    {txt::LwKeyBoneName, Target::BoneItem, Act::Name},
    {txt::LwKeyLightName, Target::LightItem, Act::Name},
    {txt::LwKeyCameraName, Target::CameraItem, Act::Name},
    {txt::LwKeyShowObject, Target::ObjectItem, Act::Show},
    {txt::LwKeyShowBone, Target::BoneItem, Act::Show},
    {txt::LwKeyShowLight, Target::LightItem, Act::Show},
    {txt::LwKeyShowCamera, Target::CameraItem, Act::Show},
    {txt::LwKeyObjectMotion, Target::ObjectItem, Act::Motion},
    {txt::LwKeyBoneMotion, Target::BoneItem, Act::Motion},
    {txt::LwKeyLightMotion, Target::LightItem, Act::Motion},
    {txt::LwKeyCameraMotion, Target::CameraItem, Act::Motion},
    {txt::LwKeyExcludeLight, Target::ObjectItem, Act::ExcludeLight},
    {txt::LwKeyBoneFalloffType, Target::Scene, Act::BoneFalloffType},
    {txt::LwKeyPlugin, Target::Scene, Act::Plugin},

    {txt::LwKeyPivotPosition, Target::Item, Act::Reals3, F(LwSceneItem, pivotPosition)},
    {txt::LwKeyPivotRotation, Target::Item, Act::Degrees3, F(LwSceneItem, pivotRotation)},
    {txt::LwKeyParentItem, Target::Item, Act::Hex, F(LwSceneItem, parentRef)},
    {txt::LwKeyTargetItem, Target::Item, Act::Hex, F(LwSceneItem, targetRef)},
    {txt::LwKeyTargetObject, Target::Item, Act::TargetObject},
    {txt::LwKeyGoalObject, Target::Item, Act::GoalObject},
    {txt::LwKeyHController, Target::Item, Act::Int, F(LwSceneItem, controllers)},
    {txt::LwKeyPController, Target::Item, Act::Int, F(LwSceneItem, controllers) + sizeof(int32_t)},
    {txt::LwKeyBController, Target::Item, Act::Int, F(LwSceneItem, controllers) + 2 * sizeof(int32_t)},
    {txt::LwKeyHLimits, Target::Item, Act::LimitsDeg, F(LwSceneItem, headingLimits)},
    {txt::LwKeyPLimits, Target::Item, Act::LimitsDeg, F(LwSceneItem, pitchLimits)},
    {txt::LwKeyBLimits, Target::Item, Act::LimitsDeg, F(LwSceneItem, bankLimits)},
    {txt::LwKeyHJointStiffness, Target::Item, Act::Real, F(LwSceneItem, stiffness)},
    {txt::LwKeyPJointStiffness, Target::Item, Act::Real, F(LwSceneItem, stiffness) + sizeof(double)},
    {txt::LwKeyBJointStiffness, Target::Item, Act::Real, F(LwSceneItem, stiffness) + 2 * sizeof(double)},
    {txt::LwKeyPathAlignLookAhead, Target::Item, Act::Real, F(LwSceneItem, lookAhead)},
    {txt::LwKeyGoalStrength, Target::Item, Act::Real, F(LwSceneItem, goalStrength)},
    {txt::LwKeyFullTimeIK, Target::Item, Act::Int, F(LwSceneItem, fullTimeIk)},
    {txt::LwKeyMatchGoalOrientation, Target::Item, Act::Int, F(LwSceneItem, matchGoalOrientation)},
    {txt::LwKeyKeepGoalWithinReach, Target::Item, Act::Int, F(LwSceneItem, keepGoalWithinReach)},
    {txt::LwKeyIKAnchor, Target::Item, Act::Int, F(LwSceneItem, ikAnchor)},

    {txt::LwKeyShadowOptions, Target::Object, Act::Int, F(LwSceneObject, shadowOptions)},
    {txt::LwKeyMorphTarget, Target::Object, Act::Int, F(LwSceneObject, morphTarget)},
    {txt::LwKeyMorphSurfaces, Target::Object, Act::Int, F(LwSceneObject, morphSurfaces)},
    {txt::LwKeyMTSEMorphing, Target::Object, Act::Int, F(LwSceneObject, mtseMorphing)},
    {txt::LwKeyDistanceDissolve, Target::Object, Act::Int, F(LwSceneObject, distanceDissolve)},
    {txt::LwKeyMaxDissolveDistance, Target::Object, Act::Real, F(LwSceneObject, maxDissolveDistance)},
    {txt::LwKeyMorphAmount, Target::Object, Act::RealEnv, F(LwSceneObject, morphAmount),
     F(LwSceneObject, morphAmountEnvelope)},
    {txt::LwKeyObjectDissolve, Target::Object, Act::RealEnv, F(LwSceneObject, objectDissolve),
     F(LwSceneObject, objectDissolveEnvelope)},
    {txt::LwKeyPolygonSize, Target::Object, Act::RealEnv, F(LwSceneObject, polygonSize),
     F(LwSceneObject, polygonSizeEnvelope)},

    {txt::LwKeyBoneActive, Target::Bone, Act::Int, F(LwSceneBone, active)},
    {txt::LwKeyBoneWeightMapOnly, Target::Bone, Act::Int, F(LwSceneBone, weightMapOnly)},
    {txt::LwKeyBoneNormalization, Target::Bone, Act::Int, F(LwSceneBone, normalization)},
    {txt::LwKeyBoneLimitedRange, Target::Bone, Act::Int, F(LwSceneBone, limitedRange)},
    {txt::LwKeyBoneRestLength, Target::Bone, Act::Real, F(LwSceneBone, restLength)},
    {txt::LwKeyScaleBoneStrength, Target::Bone, Act::Real, F(LwSceneBone, scaleStrength)},
    {txt::LwKeyBoneStrength, Target::Bone, Act::Real, F(LwSceneBone, strength)},
    {txt::LwKeyBoneMinRange, Target::Bone, Act::Real, F(LwSceneBone, minRange)},
    {txt::LwKeyBoneMaxRange, Target::Bone, Act::Real, F(LwSceneBone, maxRange)},
    {txt::LwKeyBoneJointComp, Target::Bone, Act::Real, F(LwSceneBone, jointComp)},
    {txt::LwKeyBoneJointCompParent, Target::Bone, Act::Real, F(LwSceneBone, jointCompParent)},
    {txt::LwKeyBoneMuscleFlex, Target::Bone, Act::Real, F(LwSceneBone, muscleFlex)},
    {txt::LwKeyBoneMuscleFlexParent, Target::Bone, Act::Real, F(LwSceneBone, muscleFlexParent)},
    {txt::LwKeyBoneRestPosition, Target::Bone, Act::Reals3, F(LwSceneBone, restPosition)},
    {txt::LwKeyBoneRestDirection, Target::Bone, Act::Degrees3, F(LwSceneBone, restDirection)},
    {txt::LwKeyBoneWeightMapName, Target::Bone, Act::Text, F(LwSceneBone, weightMapName)},

    {txt::LwKeyLightType, Target::Light, Act::Int, F(LwSceneLight, type)},
    {txt::LwKeyLightFalloffType, Target::Light, Act::Int, F(LwSceneLight, falloffType)},
    {txt::LwKeyShadowType, Target::Light, Act::Int, F(LwSceneLight, shadowType)},
    {txt::LwKeyAffectDiffuse, Target::Light, Act::Int, F(LwSceneLight, affectDiffuse)},
    {txt::LwKeyAffectSpecular, Target::Light, Act::Int, F(LwSceneLight, affectSpecular)},
    {txt::LwKeyAffectCaustics, Target::Light, Act::Int, F(LwSceneLight, affectCaustics)},
    {txt::LwKeyAffectOpenGL, Target::Light, Act::Int, F(LwSceneLight, affectOpenGL)},
    {txt::LwKeyLightIntensity, Target::Light, Act::RealEnv, F(LwSceneLight, intensity),
     F(LwSceneLight, intensityEnvelope)},
    {txt::LwKeyLightRange, Target::Light, Act::RealEnv, F(LwSceneLight, range),
     F(LwSceneLight, rangeEnvelope)},
    {txt::LwKeyLightConeAngle, Target::Light, Act::DegEnv, F(LwSceneLight, coneAngle),
     F(LwSceneLight, coneAngleEnvelope)},
    {txt::LwKeyLightEdgeAngle, Target::Light, Act::DegEnv, F(LwSceneLight, edgeAngle),
     F(LwSceneLight, edgeAngleEnvelope)},
    {txt::LwKeyShadowMapAngle, Target::Light, Act::DegEnv, F(LwSceneLight, shadowMapAngle),
     F(LwSceneLight, shadowMapAngleEnvelope)},
    {txt::LwKeyLightColor, Target::Light, Act::Floats3Env, F(LwSceneLight, colour),
     F(LwSceneLight, colourEnvelope)},

    {txt::LwKeyMotionBlur, Target::Camera, Act::Int, F(LwSceneCamera, motionBlur)},
    {txt::LwKeyDepthOfField, Target::Camera, Act::Int, F(LwSceneCamera, depthOfField)},
    {txt::LwKeyAntialiasing, Target::Camera, Act::Int, F(LwSceneCamera, antialiasing)},
    {txt::LwKeyAdaptiveSampling, Target::Camera, Act::Int, F(LwSceneCamera, adaptiveSampling)},
    {txt::LwKeySegmentMemory, Target::Camera, Act::Int, F(LwSceneCamera, segmentMemory)},
    {txt::LwKeyResolutionMultiplier, Target::Camera, Act::Real, F(LwSceneCamera, resolutionMultiplier)},
    {txt::LwKeyApertureHeight, Target::Camera, Act::Real, F(LwSceneCamera, apertureHeight)},
    {txt::LwKeyPixelAspect, Target::Camera, Act::Real, F(LwSceneCamera, pixelAspect), kNone, true},
    {txt::LwKeyFrameSize, Target::Camera, Act::FrameSize},
    {txt::LwKeyMaskPosition, Target::Camera, Act::MaskPosition},
    {txt::LwKeyZoomFactor, Target::Camera, Act::RealEnv, F(LwSceneCamera, zoomFactor),
     F(LwSceneCamera, zoomFactorEnvelope), true},
    {txt::LwKeyBlurLength, Target::Camera, Act::RealEnv, F(LwSceneCamera, blurLength),
     F(LwSceneCamera, blurLengthEnvelope)},
    {txt::LwKeyFocalDistance, Target::Camera, Act::RealEnv, F(LwSceneCamera, focalDistance),
     F(LwSceneCamera, focalDistanceEnvelope)},
    {txt::LwKeyLensFStop, Target::Camera, Act::RealEnv, F(LwSceneCamera, lensFStop),
     F(LwSceneCamera, lensFStopEnvelope)},

    {txt::LwKeyFogType, Target::Fog, Act::Int, F(LwFogSettings, type)},
    {txt::LwKeyBackdropFog, Target::Fog, Act::Int, F(LwFogSettings, backdropFog)},
    {txt::LwKeyFogMinDist, Target::Fog, Act::RealEnv, F(LwFogSettings, minDistance),
     F(LwFogSettings, minDistanceEnvelope)},
    {txt::LwKeyFogMinDistance, Target::Fog, Act::RealEnv, F(LwFogSettings, minDistance),
     F(LwFogSettings, minDistanceEnvelope)},
    {txt::LwKeyFogMaxDist, Target::Fog, Act::RealEnv, F(LwFogSettings, maxDistance),
     F(LwFogSettings, maxDistanceEnvelope)},
    {txt::LwKeyFogMaxDistance, Target::Fog, Act::RealEnv, F(LwFogSettings, maxDistance),
     F(LwFogSettings, maxDistanceEnvelope)},
    {txt::LwKeyFogMinAmount, Target::Fog, Act::RealEnv, F(LwFogSettings, minAmount),
     F(LwFogSettings, minAmountEnvelope)},
    {txt::LwKeyFogMaxAmount, Target::Fog, Act::RealEnv, F(LwFogSettings, maxAmount),
     F(LwFogSettings, maxAmountEnvelope)},
    {txt::LwKeyFogColor, Target::Fog, Act::Floats3, F(LwFogSettings, colour)},

    {txt::LwKeySolidBackdrop, Target::Backdrop, Act::Int, F(LwBackdrop, solid)},
    {txt::LwKeyBackdropColor, Target::Backdrop, Act::Floats3, F(LwBackdrop, backdropColour)},
    {txt::LwKeyZenithColor, Target::Backdrop, Act::Floats3, F(LwBackdrop, zenithColour)},
    {txt::LwKeySkyColor, Target::Backdrop, Act::Floats3, F(LwBackdrop, skyColour)},
    {txt::LwKeyGroundColor, Target::Backdrop, Act::Floats3, F(LwBackdrop, groundColour)},
    {txt::LwKeyNadirColor, Target::Backdrop, Act::Floats3, F(LwBackdrop, nadirColour)},

    {txt::LwKeyFGFaderAlphaMode, Target::Compositing, Act::Int, F(LwCompositing, faderAlphaMode)},
    {txt::LwKeyForegroundKey, Target::Compositing, Act::Int, F(LwCompositing, foregroundKey)},
    {txt::LwKeyFGDissolve, Target::Compositing, Act::RealEnv, F(LwCompositing, dissolve),
     F(LwCompositing, dissolveEnvelope)},
    {txt::LwKeyLowClipColor, Target::Compositing, Act::Floats3, F(LwCompositing, lowClipColour)},
    {txt::LwKeyHighClipColor, Target::Compositing, Act::Floats3, F(LwCompositing, highClipColour)},
    {txt::LwKeyBGImage, Target::Compositing, Act::Clip, F(LwCompositing, background)},
    {txt::LwKeyFGImage, Target::Compositing, Act::Clip, F(LwCompositing, foreground)},
    {txt::LwKeyFGAlphaImage, Target::Compositing, Act::Clip, F(LwCompositing, foregroundAlpha)},

    {txt::LwKeyLimitDynamicRange, Target::ImageProcessing, Act::Int, F(LwImageProcessing, limitDynamicRange)},
    {txt::LwKeyDitherIntensity, Target::ImageProcessing, Act::Int, F(LwImageProcessing, ditherIntensity)},
    {txt::LwKeyAnimatedDither, Target::ImageProcessing, Act::Int, F(LwImageProcessing, animatedDither)},
    {txt::LwKeyGlowEffect, Target::ImageProcessing, Act::Int, F(LwImageProcessing, glowEffect)},
    {txt::LwKeySaturation, Target::ImageProcessing, Act::RealEnv, F(LwImageProcessing, saturation),
     F(LwImageProcessing, saturationEnvelope)},
    {txt::LwKeyGlowIntensity, Target::ImageProcessing, Act::RealEnv, F(LwImageProcessing, glowIntensity),
     F(LwImageProcessing, glowIntensityEnvelope)},
    {txt::LwKeyGlowRadius, Target::ImageProcessing, Act::RealEnv, F(LwImageProcessing, glowRadius),
     F(LwImageProcessing, glowRadiusEnvelope)},

    {txt::LwKeyAmbientIntensity, Target::GlobalLighting, Act::RealEnv, F(LwGlobalLighting, ambientIntensity),
     F(LwGlobalLighting, ambientIntensityEnvelope)},
    {txt::LwKeyGlobalLightIntensity, Target::GlobalLighting, Act::RealEnv,
     F(LwGlobalLighting, globalLightIntensity), F(LwGlobalLighting, globalLightIntensityEnvelope)},
    {txt::LwKeyGlobalFlareIntensity, Target::GlobalLighting, Act::RealEnv,
     F(LwGlobalLighting, globalFlareIntensity), F(LwGlobalLighting, globalFlareIntensityEnvelope)},
    {txt::LwKeyCausticIntensity, Target::GlobalLighting, Act::RealEnv, F(LwGlobalLighting, causticIntensity),
     F(LwGlobalLighting, causticIntensityEnvelope)},
    {txt::LwKeyAmbientColor, Target::GlobalLighting, Act::Floats3Env, F(LwGlobalLighting, ambientColour),
     F(LwGlobalLighting, ambientColourEnvelope)},
};

#undef F

bool equals(const char* text, TextId id) {
    return std::strcmp(text, Txt(id)) == 0;
}

// The value text compared without trailing blanks.
bool rest_equals(const char* rest, TextId id) {
    const char* key = Txt(id);
    const size_t n = std::strlen(key);
    if (std::strncmp(rest, key, n) != 0)
        return false;
    for (const char* p = rest + n; *p; ++p)
        if (*p != ' ' && *p != '\t')
            return false;
    return true;
}

bool read_line(LwScene* s, char* line) {
    return lw_scene_read_text_line(s, line, kLwSceneLine) > 0;
}

// The first token of a line with one surrounding pair of double quotes removed; a quoted text
// keeps its blanks.
void first_token_unquoted(char* line, char* out, int cap) {
    char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    if (*p == '"') {
        start = ++p;
        while (*p && *p != '"')
            ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t')
            ++p;
    }
    *p = 0;
    lw_scene_copy_text(out, cap, start);
}

// The first token, unquoted, with its separators converted for the archive.
void read_file_name(LwScene* s, char* out, int cap) {
    char line[kLwSceneLine];
    out[0] = 0;
    if (!read_line(s, line))
        return;
    char name[kLwSceneLine];
    first_token_unquoted(line, name, kLwSceneLine);
    LwFileRequest r;
    r.path = name;
    r.output = out;
    r.capacity = size_t(cap);
    lw_file_name(12, &r);
}

bool read_int_line(LwScene* s, int32_t& value) {
    char line[kLwSceneLine];
    if (!read_line(s, line))
        return false;
    value = lw_scene_atoi(line);
    return true;
}

void append_envelope(LwSceneEnvelope** list, LwSceneEnvelope* e) {
    while (*list)
        list = &(*list)->next;
    *list = e;
}

LwClipAdjust* parse_adjust(LwScene* s) {
    auto* adjust = new (std::nothrow) LwClipAdjust;
    if (!adjust)
        return nullptr;
    char line[kLwSceneLine];
    if (!read_line(s, line))
        return adjust;
    adjust->value = float(lw_scene_atof(line));
    int32_t count = 0;
    if (!read_int_line(s, count))
        return adjust;
    for (int32_t i = 0; i < count; ++i) {
        LwSceneEnvelope* e = lw_scene_parse_envelope(s);
        if (!e)
            break;
        append_envelope(&adjust->envelopes, e);
        ++adjust->envelopeCount;
    }
    return adjust;
}

void replace_adjust(LwClipAdjust*& slot, LwClipAdjust* adjust) {
    if (slot) {
        lw_scene_free_envelopes(slot->envelopes);
        delete slot;
    }
    slot = adjust;
}

struct Parser {
    LwScene* s;
    LwSceneItem* item = nullptr;
    LwSceneItem* objectItem = nullptr;
    LwSceneItem* boneItem = nullptr;
    LwSceneItem* lightItem = nullptr;
    LwSceneItem* cameraItem = nullptr;
    int32_t boneFalloff = 3;

    char* Base(Target t) const {
        switch (t) {
        case Target::Scene:
            return reinterpret_cast<char*>(s);
        case Target::Item:
            return reinterpret_cast<char*>(item);
        case Target::ObjectItem:
            return reinterpret_cast<char*>(objectItem);
        case Target::BoneItem:
            return reinterpret_cast<char*>(boneItem);
        case Target::LightItem:
            return reinterpret_cast<char*>(lightItem);
        case Target::CameraItem:
            return reinterpret_cast<char*>(cameraItem);
        case Target::Object:
            return reinterpret_cast<char*>(objectItem ? objectItem->object : nullptr);
        case Target::Bone:
            return reinterpret_cast<char*>(boneItem ? boneItem->bone : nullptr);
        case Target::Light:
            return reinterpret_cast<char*>(lightItem ? lightItem->light : nullptr);
        case Target::Camera:
            return reinterpret_cast<char*>(cameraItem ? cameraItem->camera : nullptr);
        case Target::Fog:
            return reinterpret_cast<char*>(s->fog);
        case Target::Backdrop:
            return reinterpret_cast<char*>(s->backdrop);
        case Target::Compositing:
            return reinterpret_cast<char*>(s->compositing);
        case Target::ImageProcessing:
            return reinterpret_cast<char*>(s->imageProcessing);
        case Target::GlobalLighting:
            return reinterpret_cast<char*>(s->globalLighting);
        }
        return nullptr;
    }

    void Numbers(char* value, int n, double* out) const {
        char* tokens[5];
        lw_scene_split_line(s, value, n, tokens);
        for (int i = 0; i < n; ++i)
            out[i] = lw_scene_atof(tokens[i]);
    }

    // Reads `count` envelope blocks chained in order; null when the first fails.
    LwSceneEnvelope* Envelopes(int count) const {
        LwSceneEnvelope* list = nullptr;
        for (int i = 0; i < count; ++i) {
            LwSceneEnvelope* e = lw_scene_parse_envelope(s);
            if (!e)
                break;
            append_envelope(&list, e);
        }
        return list;
    }

    static void Replace(char* base, size_t field, LwSceneEnvelope* list) {
        auto** slot = reinterpret_cast<LwSceneEnvelope**>(base + field);
        lw_scene_free_envelopes(*slot);
        *slot = list;
    }

    void Channels(LwSceneItem* target) const {
        char line[kLwSceneLine];
        char* tokens[3];
        if (!read_line(s, line))
            return;
        const int32_t count = lw_scene_split_line(s, line, 2, tokens) >= 2 ? lw_scene_atoi(tokens[1]) : 0;
        target->channelCount = count;
        LwSceneEnvelope* list = nullptr;
        int32_t index = 0;
        for (int32_t c = 0; c < count; ++c) {
            LwSceneEnvelope* e = nullptr;
            if (read_line(s, line)) {
                if (lw_scene_split_line(s, line, 2, tokens) == 2)
                    index = lw_scene_atoi(tokens[1]);
                e = lw_scene_parse_envelope(s);
            } else {
                s->error = kLwErrFormat;
            }
            if (!e) {
                lw_scene_free_envelopes(list);
                list = nullptr;
                break;
            }
            e->channel = index;
            append_envelope(&list, e);
        }
        lw_scene_free_envelopes(target->channels);
        target->channels = list;
    }

    void Plugin(char* value) {
        char* tokens[4];
        lw_scene_split_line(s, value, 3, tokens);
        const int32_t pluginClass = lw_scene_plugin_class(tokens[0]);
        const int32_t index = lw_scene_atoi(tokens[1]);
        void* owner = nullptr;
        switch (pluginClass) {
        case kLwPluginItemMotion:
            owner = item;
            break;
        case kLwPluginDisplacement:
        case kLwPluginCustomObj:
        case kLwPluginObjReplacement:
            owner = objectItem ? objectItem->object : nullptr;
            break;
        case kLwPluginVolumetric:
            owner = s->fog;
            break;
        case kLwPluginEnvironment:
            owner = s->backdrop;
            break;
        case kLwPluginPixelFilter:
        case kLwPluginImageFilter:
            owner = s->imageProcessing;
            break;
        case kLwPluginMaster:
        case kLwPluginOther:
        case kLwPluginChannel:
            // A channel handler outside an envelope has no list: it is read and dropped, as is a
            // plug-in of an unknown class.
            owner = s;
            break;
        default:
            break;
        }
        if (!owner)
            return;
        const bool listed = pluginClass != kLwPluginOther && pluginClass != kLwPluginChannel;
        LwScenePlugin* p =
            lw_scene_new_plugin(s, owner, listed ? pluginClass : kLwPluginOther, index, tokens[2]);
        if (p)
            p->pluginClass = pluginClass;
        char line[kLwSceneLine];
        while (read_line(s, line) && !equals(line, txt::LwKeyEndPlugin)) {
            if (!p)
                continue;
            char* first[2];
            lw_scene_split_line(s, line, 1, first);
            p->dataLength = lw_scene_append_text(s, &p->data, p->dataLength, first[0]);
        }
        if (!listed)
            lw_scene_free_plugins(p);
    }

    void Apply(const Rule& r, char* value) {
        // Creation keywords need no current record.
        switch (r.act) {
        case Act::AddNullObject:
        case Act::LoadObjectLayer: {
            LwSceneItem* added = nullptr;
            if (r.act == Act::AddNullObject) {
                added = lw_scene_add_item(s, Txt(txt::LwKeyAddNullObject), 1, value);
            } else {
                char* tokens[3];
                lw_scene_split_line(s, value, 2, tokens);
                added =
                    lw_scene_add_item(s, Txt(txt::LwKeyLoadObjectLayer), lw_scene_atoi(tokens[0]), tokens[1]);
            }
            if (added)
                item = objectItem = added;
            return;
        }
        case Act::AddBone:
            if (LwSceneItem* added = lw_scene_new_item(s, kLwItemBone)) {
                added->bone->falloffType = boneFalloff;
                item = boneItem = added;
            }
            return;
        case Act::AddLight:
            if (LwSceneItem* added = lw_scene_new_item(s, kLwItemLight))
                item = lightItem = added;
            return;
        case Act::AddCamera:
            if (LwSceneItem* added = lw_scene_new_item(s, kLwItemCamera))
                item = cameraItem = added;
            return;
        case Act::BoneFalloffType:
            boneFalloff = lw_scene_atoi(value);
            return;
        case Act::Plugin:
            Plugin(value);
            return;
        default:
            break;
        }
        char* base = Base(r.target);
        if (!base)
            return;
        char* field = r.field == kNone ? nullptr : base + r.field;
        const bool envelope = rest_equals(value, txt::LwKeyEnvelopeValue);
        switch (r.act) {
        case Act::Int:
            *reinterpret_cast<int32_t*>(field) = lw_scene_atoi(value);
            break;
        case Act::Real:
            *reinterpret_cast<double*>(field) = lw_scene_atof(value);
            break;
        case Act::RealEnv:
        case Act::DegEnv:
            if (envelope)
                Replace(base, r.envelope, Envelopes(1));
            else
                *reinterpret_cast<double*>(field) =
                    lw_scene_atof(value) * (r.act == Act::DegEnv ? kLwSceneDegrees : 1.0);
            break;
        case Act::Reals3:
        case Act::Degrees3: {
            double v[3];
            Numbers(value, 3, v);
            for (int i = 0; i < 3; ++i)
                reinterpret_cast<double*>(field)[i] = v[i] * (r.act == Act::Degrees3 ? kLwSceneDegrees : 1.0);
            break;
        }
        case Act::Floats3:
        case Act::Floats3Env: {
            if (envelope && r.act == Act::Floats3Env) {
                Replace(base, r.envelope, Envelopes(3));
                break;
            }
            double v[3];
            Numbers(value, 3, v);
            for (int i = 0; i < 3; ++i)
                reinterpret_cast<float*>(field)[i] = float(v[i]);
            break;
        }
        case Act::LimitsDeg: {
            double v[2];
            Numbers(value, 2, v);
            for (int i = 0; i < 2; ++i)
                reinterpret_cast<double*>(field)[i] = v[i] * kLwSceneDegrees;
            break;
        }
        case Act::Hex:
            *reinterpret_cast<int32_t*>(field) = lw_scene_atox(value);
            break;
        case Act::Text:
            lw_scene_copy_text(field, kLwSceneText, value);
            break;
        case Act::Clip:
            if (LwSceneClip* clip = lw_scene_parse_clip(s)) {
                auto** slot = reinterpret_cast<LwSceneClip**>(field);
                lw_scene_free_clip(*slot);
                *slot = clip;
            }
            break;
        case Act::Name:
            lw_scene_set_item_name(s, reinterpret_cast<LwSceneItem*>(base), value);
            break;
        case Act::Show: {
            char* tokens[3];
            lw_scene_split_line(s, value, 2, tokens);
            lw_scene_set_item_show(s, reinterpret_cast<LwSceneItem*>(base), lw_scene_atoi(tokens[0]),
                                   lw_scene_atoi(tokens[1]));
            break;
        }
        case Act::Motion:
            Channels(reinterpret_cast<LwSceneItem*>(base));
            break;
        case Act::ExcludeLight:
            lw_scene_exclude_light(s, objectItem, lw_scene_atox(value));
            break;
        case Act::TargetObject:
            item->targetRef =
                int32_t((uint32_t(kLwItemObject) << 28) | (uint32_t(lw_scene_atoi(value)) & 0xFFFF));
            break;
        case Act::GoalObject:
            item->goalRef = lw_scene_atoi(value);
            break;
        case Act::FrameSize: {
            char* tokens[3];
            lw_scene_split_line(s, value, 2, tokens);
            cameraItem->camera->frameWidth = lw_scene_atoi(tokens[0]);
            cameraItem->camera->frameHeight = lw_scene_atoi(tokens[1]);
            lw_scene_update_camera_fov(s, cameraItem->camera);
            break;
        }
        case Act::MaskPosition: {
            char* tokens[5];
            lw_scene_split_line(s, value, 4, tokens);
            LwSceneCamera* c = cameraItem->camera;
            c->maskLeft = lw_scene_atoi(tokens[0]);
            c->maskTop = lw_scene_atoi(tokens[1]);
            c->maskWidth = lw_scene_atoi(tokens[2]);
            c->maskHeight = lw_scene_atoi(tokens[3]);
            break;
        }
        default:
            break;
        }
        if (r.updatesFov && cameraItem && cameraItem->camera)
            lw_scene_update_camera_fov(s, cameraItem->camera);
    }
};

} // namespace

int32_t lw_scene_parse_v3(LwScene* s) {
    s->error = kLwOk;
    Parser parser{s};
    char line[kLwSceneLine];
    while (read_line(s, line)) {
        char* tokens[3];
        lw_scene_split_line(s, line, 2, tokens);
        lw_scene_message(s, Txt(txt::LwSceneMessageLine), tokens[0], tokens[1]);
        for (const Rule& r : kRules) {
            if (equals(tokens[0], r.key)) {
                parser.Apply(r, tokens[1]);
                break;
            }
        }
    }
    for (LwSceneItem* i = s->items; i; i = i->next) {
        if (i->kind != kLwItemBone || !i->bone)
            continue;
        LwSceneItem* owner = lw_scene_bone_owner(s, i);
        i->bone->ownerId = owner ? owner->id : 0;
    }
    return s->error;
}

LwSceneEnvelope* lw_scene_parse_envelope(LwScene* s) {
    auto* env = new (std::nothrow) LwSceneEnvelope;
    if (!env) {
        s->error = kLwErrMemory;
        return nullptr;
    }
    char line[kLwSceneLine];
    char* tokens[11];
    auto fail = [&](int32_t error) {
        s->error = error;
        lw_scene_free_envelopes(env);
        return nullptr;
    };
    if (!read_line(s, line) || lw_scene_split_line(s, line, 2, tokens) < 2 ||
        !equals(tokens[0], txt::LwKeyOpenBrace) || !rest_equals(tokens[1], txt::LwKeyEnvelope))
        return fail(kLwErrFormat);
    if (!read_line(s, line))
        return fail(kLwErrFormat);
    lw_scene_split_line(s, line, 1, tokens);
    // Keys are made one per line read, so a huge count cannot reserve memory the file does not fill.
    const int32_t count = lw_scene_atoi(tokens[0]);
    for (int32_t i = 0; i < count; ++i) {
        if (!read_line(s, line) || lw_scene_split_line(s, line, 10, tokens) < 10)
            return fail(kLwErrFormat);
        LwKeyValues k;
        k.value = lw_scene_atof(tokens[1]);
        k.time = lw_scene_atof(tokens[2]);
        k.shape = lw_scene_atoi(tokens[3]);
        for (int p = 0; p < 6; ++p)
            k.p[p] = lw_scene_atof(tokens[4 + p]);
        if (!lw_scene_envelope_append(env, k))
            return fail(kLwErrMemory);
    }
    if (read_line(s, line) && lw_scene_split_line(s, line, 3, tokens) == 3 &&
        equals(tokens[0], txt::LwKeyBehaviors)) {
        env->pre = lw_scene_atoi(tokens[1]);
        env->post = lw_scene_atoi(tokens[2]);
    }
    int depth = 1;
    LwScenePlugin* open = nullptr;
    int openDepth = 0;
    // The block ends at its closing brace or at the end of the file.
    while (depth > 0 && read_line(s, line)) {
        if (std::strchr(line, '{')) {
            ++depth;
            if (lw_scene_split_line(s, line, 2, tokens) == 2 &&
                rest_equals(tokens[1], txt::LwKeyChannelHandler)) {
                char server[kLwSceneText] = {};
                char text[kLwSceneLine];
                if (read_line(s, text))
                    first_token_unquoted(text, server, kLwSceneText);
                int32_t index = 0;
                read_int_line(s, index);
                open = lw_scene_new_plugin(s, env, kLwPluginChannel, index, server);
                openDepth = depth;
            }
        } else if (std::strchr(line, '}')) {
            if (open && depth == openDepth)
                open = nullptr;
            --depth;
        } else if (open) {
            lw_scene_split_line(s, line, 1, tokens);
            open->dataLength = lw_scene_append_text(s, &open->data, open->dataLength, tokens[0]);
        }
    }
    env->cached = env->first;
    lw_scene_store_tangents(env);
    return env;
}

LwSceneClip* lw_scene_parse_clip(LwScene* s) {
    char line[kLwSceneLine];
    char* tokens[7];
    if (!read_line(s, line) || lw_scene_split_line(s, line, 2, tokens) < 2 ||
        !equals(tokens[0], txt::LwKeyOpenBrace) || !rest_equals(tokens[1], txt::LwKeyClip))
        return nullptr;
    auto* clip = new (std::nothrow) LwSceneClip;
    if (!clip) {
        s->error = kLwErrMemory;
        return nullptr;
    }
    auto fail = [&]() {
        s->error = kLwErrMemory;
        lw_scene_free_clip(clip);
        return nullptr;
    };
    int depth = 1;
    while (depth > 0 && read_line(s, line)) {
        if (std::strchr(line, '{')) {
            ++depth;
            lw_scene_split_line(s, line, 2, tokens);
            const char* part = tokens[1];
            if (rest_equals(part, txt::LwKeyStill)) {
                clip->kind = kLwClipStill;
                read_file_name(s, clip->stillFile, kLwSceneText);
            } else if (rest_equals(part, txt::LwKeyReference)) {
                clip->kind = kLwClipReference;
                auto* ref = new (std::nothrow) LwClipReference;
                if (!ref)
                    return fail();
                delete clip->reference;
                clip->reference = ref;
                read_int_line(s, ref->value);
                for (auto& text : ref->texts)
                    read_file_name(s, text, kLwSceneText);
            } else if (rest_equals(part, txt::LwKeySequence)) {
                clip->kind = kLwClipSequence;
                auto* seq = new (std::nothrow) LwClipSequence;
                if (!seq)
                    return fail();
                delete clip->sequence;
                clip->sequence = seq;
                int32_t v = 0;
                for (auto& b : seq->byteValues)
                    if (read_int_line(s, v))
                        b = uint8_t(v);
                for (auto& w : seq->wordValues)
                    if (read_int_line(s, v))
                        w = uint16_t(v);
                read_file_name(s, seq->prefix, kLwSceneText);
                if (read_line(s, line))
                    first_token_unquoted(line, seq->suffix, kLwSceneText);
            } else if (rest_equals(part, txt::LwKeyAnimation)) {
                clip->kind = kLwClipAnimation;
                auto* anim = new (std::nothrow) LwClipAnimation;
                if (!anim)
                    return fail();
                delete clip->animation;
                clip->animation = anim;
                read_file_name(s, anim->fileName, kLwSceneText);
                if (read_line(s, line))
                    first_token_unquoted(line, anim->serverName, kLwSceneText);
                int32_t v = 0;
                if (read_int_line(s, v))
                    anim->value = uint16_t(v);
            } else {
                const TextId adjustKeys[] = {txt::LwKeyBrightness, txt::LwKeyContrast, txt::LwKeyHue,
                                             txt::LwKeyGamma, txt::LwKeySaturation};
                LwClipAdjust** slots[] = {&clip->brightness, &clip->contrast, &clip->hue, &clip->gamma,
                                          &clip->saturation};
                for (int i = 0; i < 5; ++i) {
                    if (rest_equals(part, adjustKeys[i])) {
                        LwClipAdjust* adjust = parse_adjust(s);
                        if (!adjust)
                            return fail();
                        replace_adjust(*slots[i], adjust);
                        break;
                    }
                }
            }
        } else if (std::strchr(line, '}')) {
            --depth;
        } else if (std::strstr(line, Txt(txt::LwKeyFlags))) {
            lw_scene_split_line(s, line, 2, tokens);
            clip->flags = lw_scene_atox(tokens[1]);
        } else if (std::strstr(line, Txt(txt::LwKeyNegative))) {
            lw_scene_split_line(s, line, 2, tokens);
            clip->negative = lw_scene_atoi(tokens[1]);
        } else if (std::strstr(line, Txt(txt::LwKeyAlphaMode))) {
            lw_scene_split_line(s, line, 2, tokens);
            clip->alphaMode = lw_scene_atoi(tokens[1]);
        } else if (std::strstr(line, Txt(txt::LwKeyTimes))) {
            lw_scene_split_line(s, line, 6, tokens);
            for (int i = 0; i < 3; ++i)
                clip->times[i] = float(lw_scene_atof(tokens[1 + i]));
            clip->timeValues[0] = lw_scene_atoi(tokens[4]);
            clip->timeValues[1] = lw_scene_atoi(tokens[5]);
        }
    }
    return clip;
}
