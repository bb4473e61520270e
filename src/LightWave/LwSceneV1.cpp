// The version-1 scene grammar: the older keyword set, colours as integers 0-255, motions as one
// block of nine-value keys, items that name their parents by number.
#include "LightWave/LwScene.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

namespace {

constexpr float kColourScale = 0.003921569f; // 1/255 as single precision

enum class Target : uint8_t {
    Scene,
    Item,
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
    Int,       // int32 field
    Real,      // double field
    RealEnv,   // double field, or "(envelope)" into the envelope slot
    DegEnv,    // degrees into a double field, or an envelope converted from degrees
    Reals3,    // three doubles
    Degrees3,  // three doubles from degrees
    LimitsDeg, // two doubles from degrees
    Colour,    // three integers 0-255 into three floats
    NotFlag,   // 1 when the integer is 0, else 0
    Clip,      // a still clip named by the value
    // Keywords with their own handling.
    PreviewFirst,
    PreviewLast,
    PreviewStep,
    AddObject,
    AddBone,
    AddLight,
    BoneName,
    LightName,
    ShowObject,
    ShowBone,
    ShowLight,
    ShowCamera,
    ObjectMotion,
    BoneMotion,
    LightMotion,
    CameraMotion,
    BoneFalloffType,
    Plugin,
    ParentObject,
    TargetObject,
    GoalObject,
    PathAlignment,
    LookAheadFrames,
    ZoomFactor,
    CustomSize,
    Resolution,
    PixelAspectRatio,
    FilmSize,
};

constexpr size_t kNone = size_t(-1);

struct Rule {
    TextId key;
    Target target;
    Act act;
    size_t field = kNone;
    size_t envelope = kNone;
};

#define F(T, m) offsetof(T, m)

const Rule kRules[] = {
    {txt::LwKeyFirstFrame, Target::Scene, Act::Int, F(LwScene, firstFrame)},
    {txt::LwKeyLastFrame, Target::Scene, Act::Int, F(LwScene, lastFrame)},
    {txt::LwKeyFrameStep, Target::Scene, Act::Int, F(LwScene, frameStep)},
    {txt::LwKeyPreviewFirstFrame, Target::Scene, Act::PreviewFirst},
    {txt::LwKeyPreviewLastFrame, Target::Scene, Act::PreviewLast},
    {txt::LwKeyPreviewFrameStep, Target::Scene, Act::PreviewStep},
    {txt::LwKeyFramesPerSecond, Target::Scene, Act::Real, F(LwScene, framesPerSecond)},
    {txt::LwKeyLoadObject, Target::Scene, Act::AddObject},
    {txt::LwKeyAddNullObject, Target::Scene, Act::AddObject},
    {txt::LwKeyAddBone, Target::Scene, Act::AddBone},
    {txt::LwKeyAddLight, Target::Scene, Act::AddLight},
    {txt::LwKeyBoneName, Target::Scene, Act::BoneName},
    {txt::LwKeyLightName, Target::Scene, Act::LightName},
    {txt::LwKeyShowObject, Target::Scene, Act::ShowObject},
    {txt::LwKeyShowBone, Target::Scene, Act::ShowBone},
    {txt::LwKeyShowLight, Target::Scene, Act::ShowLight},
    {txt::LwKeyShowCamera, Target::Scene, Act::ShowCamera},
    {txt::LwKeyObjectMotion, Target::Scene, Act::ObjectMotion},
    {txt::LwKeyBoneMotion, Target::Scene, Act::BoneMotion},
    {txt::LwKeyLightMotion, Target::Scene, Act::LightMotion},
    {txt::LwKeyCameraMotion, Target::Scene, Act::CameraMotion},
    {txt::LwKeyBoneFalloffType, Target::Scene, Act::BoneFalloffType},
    {txt::LwKeyPlugin, Target::Scene, Act::Plugin},

    {txt::LwKeyV1PivotPoint, Target::Item, Act::Reals3, F(LwSceneItem, pivotPosition)},
    {txt::LwKeyV1ParentObject, Target::Item, Act::ParentObject},
    {txt::LwKeyTargetObject, Target::Item, Act::TargetObject},
    {txt::LwKeyGoalObject, Target::Item, Act::GoalObject},
    {txt::LwKeyV1PathAlignment, Target::Item, Act::PathAlignment},
    {txt::LwKeyV1LookAheadFrames, Target::Item, Act::LookAheadFrames},
    {txt::LwKeyHLimits, Target::Item, Act::LimitsDeg, F(LwSceneItem, headingLimits)},
    {txt::LwKeyPLimits, Target::Item, Act::LimitsDeg, F(LwSceneItem, pitchLimits)},
    {txt::LwKeyBLimits, Target::Item, Act::LimitsDeg, F(LwSceneItem, bankLimits)},
    {txt::LwKeyHJointStiffness, Target::Item, Act::Real, F(LwSceneItem, stiffness)},
    {txt::LwKeyPJointStiffness, Target::Item, Act::Real, F(LwSceneItem, stiffness) + sizeof(double)},
    {txt::LwKeyBJointStiffness, Target::Item, Act::Real, F(LwSceneItem, stiffness) + 2 * sizeof(double)},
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
    {txt::LwKeyV1Metamorph, Target::Object, Act::RealEnv, F(LwSceneObject, morphAmount),
     F(LwSceneObject, morphAmountEnvelope)},
    {txt::LwKeyV1ObjDissolve, Target::Object, Act::RealEnv, F(LwSceneObject, objectDissolve),
     F(LwSceneObject, objectDissolveEnvelope)},

    {txt::LwKeyBoneActive, Target::Bone, Act::Int, F(LwSceneBone, active)},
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

    {txt::LwKeyLightType, Target::Light, Act::Int, F(LwSceneLight, type)},
    {txt::LwKeyShadowType, Target::Light, Act::Int, F(LwSceneLight, shadowType)},
    {txt::LwKeyV1LightFalloff, Target::Light, Act::Int, F(LwSceneLight, falloffType)},
    {txt::LwKeyV1NoDiffuse, Target::Light, Act::NotFlag, F(LwSceneLight, affectDiffuse)},
    {txt::LwKeyV1NoSpecular, Target::Light, Act::NotFlag, F(LwSceneLight, affectSpecular)},
    {txt::LwKeyV1LgtIntensity, Target::Light, Act::RealEnv, F(LwSceneLight, intensity),
     F(LwSceneLight, intensityEnvelope)},
    {txt::LwKeyLightRange, Target::Light, Act::RealEnv, F(LwSceneLight, range),
     F(LwSceneLight, rangeEnvelope)},
    {txt::LwKeyV1ConeAngle, Target::Light, Act::DegEnv, F(LwSceneLight, coneAngle),
     F(LwSceneLight, coneAngleEnvelope)},
    {txt::LwKeyV1EdgeAngle, Target::Light, Act::DegEnv, F(LwSceneLight, edgeAngle),
     F(LwSceneLight, edgeAngleEnvelope)},
    {txt::LwKeyLightColor, Target::Light, Act::Colour, F(LwSceneLight, colour)},

    {txt::LwKeySegmentMemory, Target::Camera, Act::Int, F(LwSceneCamera, segmentMemory)},
    {txt::LwKeyAntialiasing, Target::Camera, Act::Int, F(LwSceneCamera, antialiasing)},
    {txt::LwKeyAdaptiveSampling, Target::Camera, Act::Int, F(LwSceneCamera, adaptiveSampling)},
    {txt::LwKeyMotionBlur, Target::Camera, Act::Int, F(LwSceneCamera, motionBlur)},
    {txt::LwKeyDepthOfField, Target::Camera, Act::Int, F(LwSceneCamera, depthOfField)},
    {txt::LwKeyV1CustomPixelRatio, Target::Camera, Act::Real, F(LwSceneCamera, pixelAspect)},
    {txt::LwKeyBlurLength, Target::Camera, Act::RealEnv, F(LwSceneCamera, blurLength),
     F(LwSceneCamera, blurLengthEnvelope)},
    {txt::LwKeyFocalDistance, Target::Camera, Act::RealEnv, F(LwSceneCamera, focalDistance),
     F(LwSceneCamera, focalDistanceEnvelope)},
    {txt::LwKeyLensFStop, Target::Camera, Act::RealEnv, F(LwSceneCamera, lensFStop),
     F(LwSceneCamera, lensFStopEnvelope)},
    {txt::LwKeyZoomFactor, Target::Camera, Act::ZoomFactor},
    {txt::LwKeyV1CustomSize, Target::Camera, Act::CustomSize},
    {txt::LwKeyV1Resolution, Target::Camera, Act::Resolution},
    {txt::LwKeyV1PixelAspectRatio, Target::Camera, Act::PixelAspectRatio},
    {txt::LwKeyV1FilmSize, Target::Camera, Act::FilmSize},

    {txt::LwKeyFogType, Target::Fog, Act::Int, F(LwFogSettings, type)},
    {txt::LwKeyBackdropFog, Target::Fog, Act::Int, F(LwFogSettings, backdropFog)},
    {txt::LwKeyFogMinDist, Target::Fog, Act::RealEnv, F(LwFogSettings, minDistance),
     F(LwFogSettings, minDistanceEnvelope)},
    {txt::LwKeyFogMaxDist, Target::Fog, Act::RealEnv, F(LwFogSettings, maxDistance),
     F(LwFogSettings, maxDistanceEnvelope)},
    {txt::LwKeyFogMinAmount, Target::Fog, Act::RealEnv, F(LwFogSettings, minAmount),
     F(LwFogSettings, minAmountEnvelope)},
    {txt::LwKeyFogMaxAmount, Target::Fog, Act::RealEnv, F(LwFogSettings, maxAmount),
     F(LwFogSettings, maxAmountEnvelope)},
    {txt::LwKeyFogColor, Target::Fog, Act::Colour, F(LwFogSettings, colour)},

    {txt::LwKeySolidBackdrop, Target::Backdrop, Act::Int, F(LwBackdrop, solid)},
    {txt::LwKeyBackdropColor, Target::Backdrop, Act::Colour, F(LwBackdrop, backdropColour)},
    {txt::LwKeyZenithColor, Target::Backdrop, Act::Colour, F(LwBackdrop, zenithColour)},
    {txt::LwKeySkyColor, Target::Backdrop, Act::Colour, F(LwBackdrop, skyColour)},
    {txt::LwKeyGroundColor, Target::Backdrop, Act::Colour, F(LwBackdrop, groundColour)},
    {txt::LwKeyNadirColor, Target::Backdrop, Act::Colour, F(LwBackdrop, nadirColour)},

    {txt::LwKeyFGFaderAlphaMode, Target::Compositing, Act::Int, F(LwCompositing, faderAlphaMode)},
    {txt::LwKeyForegroundKey, Target::Compositing, Act::Int, F(LwCompositing, foregroundKey)},
    {txt::LwKeyFGDissolve, Target::Compositing, Act::RealEnv, F(LwCompositing, dissolve),
     F(LwCompositing, dissolveEnvelope)},
    {txt::LwKeyLowClipColor, Target::Compositing, Act::Colour, F(LwCompositing, lowClipColour)},
    {txt::LwKeyHighClipColor, Target::Compositing, Act::Colour, F(LwCompositing, highClipColour)},
    {txt::LwKeyBGImage, Target::Compositing, Act::Clip, F(LwCompositing, background)},
    {txt::LwKeyFGImage, Target::Compositing, Act::Clip, F(LwCompositing, foreground)},
    {txt::LwKeyFGAlphaImage, Target::Compositing, Act::Clip, F(LwCompositing, foregroundAlpha)},

    {txt::LwKeyDitherIntensity, Target::ImageProcessing, Act::Int, F(LwImageProcessing, ditherIntensity)},
    {txt::LwKeyAnimatedDither, Target::ImageProcessing, Act::Int, F(LwImageProcessing, animatedDither)},
    {txt::LwKeyGlowEffect, Target::ImageProcessing, Act::Int, F(LwImageProcessing, glowEffect)},
    {txt::LwKeySaturation, Target::ImageProcessing, Act::RealEnv, F(LwImageProcessing, saturation),
     F(LwImageProcessing, saturationEnvelope)},
    {txt::LwKeyGlowIntensity, Target::ImageProcessing, Act::RealEnv, F(LwImageProcessing, glowIntensity),
     F(LwImageProcessing, glowIntensityEnvelope)},
    {txt::LwKeyGlowRadius, Target::ImageProcessing, Act::RealEnv, F(LwImageProcessing, glowRadius),
     F(LwImageProcessing, glowRadiusEnvelope)},

    {txt::LwKeyAmbientColor, Target::GlobalLighting, Act::Colour, F(LwGlobalLighting, ambientColour)},
    {txt::LwKeyV1AmbIntensity, Target::GlobalLighting, Act::RealEnv, F(LwGlobalLighting, ambientIntensity),
     F(LwGlobalLighting, ambientIntensityEnvelope)},
    {txt::LwKeyGlobalFlareIntensity, Target::GlobalLighting, Act::RealEnv,
     F(LwGlobalLighting, globalFlareIntensity), F(LwGlobalLighting, globalFlareIntensityEnvelope)},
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

struct Parser {
    LwScene* s;
    LwSceneItem* item = nullptr;
    LwSceneItem* objectItem = nullptr;
    LwSceneItem* boneItem = nullptr;
    LwSceneItem* lightItem = nullptr;
    LwSceneItem* cameraItem = nullptr;
    int32_t boneFalloff = 3;
    bool previewFirstGiven = false;
    bool previewLastGiven = false;
    bool previewStepGiven = false;

    char* Base(Target t) const {
        switch (t) {
        case Target::Scene:
            return reinterpret_cast<char*>(s);
        case Target::Item:
            return reinterpret_cast<char*>(item);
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

    static void Replace(char* base, size_t field, LwSceneEnvelope* env) {
        auto** slot = reinterpret_cast<LwSceneEnvelope**>(base + field);
        lw_scene_free_envelopes(*slot);
        *slot = env;
    }

    LwSceneItem* Camera() {
        if (!cameraItem) {
            cameraItem = lw_scene_new_item(s, kLwItemCamera);
            if (!cameraItem) {
                s->error = kLwErrMemory;
                return nullptr;
            }
            lw_scene_set_item_name(s, cameraItem, Txt(txt::LwKeyV1CameraName));
        }
        item = cameraItem;
        return cameraItem;
    }

    void Motion(LwSceneItem* target) {
        LwMotion* motion = lw_scene_parse_motion_v1(s, target);
        // Without its item the block is still read, so that its lines are not taken for keywords.
        if (!motion || !target) {
            lw_scene_free_motion(motion);
            return;
        }
        lw_scene_free_motion(target->motion);
        target->motion = motion;
        if (s->flags & kLwSceneConvertMotions) {
            LwSceneEnvelope* channels = lw_scene_motion_to_channels(s, motion);
            if (!channels)
                s->error = kLwErrMemory;
            lw_scene_free_envelopes(target->channels);
            target->channels = channels;
        }
    }

    void Plugin(char* value) {
        char* tokens[4];
        lw_scene_split_line(s, value, 3, tokens);
        int32_t pluginClass = kLwPluginOther;
        void* owner = s;
        if (equals(tokens[0], txt::LwKeyItemMotionHandler)) {
            pluginClass = kLwPluginItemMotion;
            owner = item;
        } else if (equals(tokens[0], txt::LwKeyDisplacementHandler)) {
            pluginClass = kLwPluginDisplacement;
            owner = objectItem ? objectItem->object : nullptr;
        } else if (equals(tokens[0], txt::LwKeyPixelFilterHandler)) {
            pluginClass = kLwPluginPixelFilter;
            owner = s->imageProcessing;
        } else if (equals(tokens[0], txt::LwKeyImageFilterHandler)) {
            pluginClass = kLwPluginImageFilter;
            owner = s->imageProcessing;
        }
        // Without its owner the block is still read, so that its lines are not taken for keywords.
        LwScenePlugin* p = nullptr;
        if (owner) {
            p = lw_scene_new_plugin(s, owner, pluginClass, lw_scene_atoi(tokens[1]), tokens[2]);
            if (!p)
                s->error = kLwErrMemory;
        }
        char line[kLwSceneLine];
        while (read_line(s, line) && !equals(line, txt::LwKeyEndPlugin))
            if (p)
                p->dataLength = lw_scene_append_text(s, &p->data, p->dataLength, line);
        // A plug-in of no class belongs to no list: its block is read and dropped.
        if (pluginClass == kLwPluginOther)
            lw_scene_free_plugins(p);
    }

    // Frames per second as a divisor; a file's zero or negative rate would divide by zero.
    double Rate() const { return s->framesPerSecond > 0 ? s->framesPerSecond : 30.0; }

    void Apply(const Rule& r, char* value) {
        char* tokens[4];
        switch (r.act) {
        case Act::PreviewFirst:
            s->previewFirstFrame = lw_scene_atoi(value);
            previewFirstGiven = true;
            return;
        case Act::PreviewLast:
            s->previewLastFrame = lw_scene_atoi(value);
            previewLastGiven = true;
            return;
        case Act::PreviewStep:
            s->previewFrameStep = lw_scene_atoi(value);
            previewStepGiven = true;
            return;
        case Act::AddObject:
            if (LwSceneItem* added = lw_scene_add_item(s, Txt(r.key), 1, value))
                item = objectItem = added;
            else
                s->error = kLwErrMemory;
            return;
        case Act::AddBone:
            if (LwSceneItem* added = lw_scene_new_item(s, kLwItemBone)) {
                added->bone->falloffType = boneFalloff;
                item = boneItem = added;
            } else {
                s->error = kLwErrMemory;
            }
            return;
        case Act::AddLight:
            if (LwSceneItem* added = lw_scene_new_item(s, kLwItemLight))
                item = lightItem = added;
            else
                s->error = kLwErrMemory;
            return;
        case Act::BoneName:
            lw_scene_set_item_name(s, boneItem, value);
            return;
        case Act::LightName:
            lw_scene_set_item_name(s, lightItem, value);
            return;
        case Act::ShowObject:
        case Act::ShowBone:
        case Act::ShowLight:
        case Act::ShowCamera: {
            LwSceneItem* target = r.act == Act::ShowObject  ? objectItem
                                  : r.act == Act::ShowBone  ? boneItem
                                  : r.act == Act::ShowLight ? lightItem
                                                            : Camera();
            lw_scene_split_line(s, value, 2, tokens);
            lw_scene_set_item_show(s, target, lw_scene_atoi(tokens[0]), lw_scene_atoi(tokens[1]));
            return;
        }
        case Act::ObjectMotion:
            Motion(objectItem);
            return;
        case Act::BoneMotion:
            Motion(boneItem);
            return;
        case Act::LightMotion:
            Motion(lightItem);
            return;
        case Act::CameraMotion:
            Motion(Camera());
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
            if (envelope) {
                LwSceneEnvelope* env = lw_scene_parse_envelope_v1(s);
                if (env && r.act == Act::DegEnv)
                    for (LwSceneKey* k = env->first; k; k = k->next)
                        k->value *= kLwSceneDegrees;
                Replace(base, r.envelope, env);
            } else {
                *reinterpret_cast<double*>(field) =
                    lw_scene_atof(value) * (r.act == Act::DegEnv ? kLwSceneDegrees : 1.0);
            }
            break;
        case Act::Reals3:
        case Act::Degrees3: {
            double v[3];
            Numbers(value, 3, v);
            for (int i = 0; i < 3; ++i)
                reinterpret_cast<double*>(field)[i] = v[i] * (r.act == Act::Degrees3 ? kLwSceneDegrees : 1.0);
            break;
        }
        case Act::LimitsDeg: {
            double v[2];
            Numbers(value, 2, v);
            for (int i = 0; i < 2; ++i)
                reinterpret_cast<double*>(field)[i] = v[i] * kLwSceneDegrees;
            break;
        }
        case Act::Colour: {
            lw_scene_split_line(s, value, 3, tokens);
            for (int i = 0; i < 3; ++i)
                reinterpret_cast<float*>(field)[i] = float(lw_scene_atoi(tokens[i])) * kColourScale;
            break;
        }
        case Act::NotFlag:
            *reinterpret_cast<int32_t*>(field) = lw_scene_atoi(value) == 0 ? 1 : 0;
            break;
        case Act::Clip: {
            auto* clip = new (std::nothrow) LwSceneClip;
            if (!clip) {
                s->error = kLwErrMemory;
                break;
            }
            clip->kind = kLwClipStill;
            lw_scene_copy_text(clip->stillFile, kLwSceneText, value);
            auto** slot = reinterpret_cast<LwSceneClip**>(field);
            lw_scene_free_clip(*slot);
            *slot = clip;
            break;
        }
        case Act::ParentObject:
            item->parentRef = lw_scene_atoi(value);
            break;
        case Act::TargetObject:
            item->targetRef = lw_scene_atoi(value);
            item->controllers[0] = item->controllers[1] = item->controllers[2] = kLwControlTarget;
            break;
        case Act::GoalObject:
            item->goalRef = lw_scene_atoi(value);
            item->controllers[0] = item->controllers[1] = item->controllers[2] = kLwControlIk;
            break;
        case Act::PathAlignment:
            item->controllers[0] = item->controllers[1] = item->controllers[2] = kLwControlAlignToPath;
            break;
        case Act::LookAheadFrames:
            item->lookAhead = lw_scene_atoi(value) / Rate();
            break;
        case Act::ZoomFactor: {
            // Version 1 has no zoom envelope: the value is then ignored and no block follows.
            if (envelope)
                break;
            auto* c = reinterpret_cast<LwSceneCamera*>(base);
            c->zoomFactor = lw_scene_atof(value);
            lw_scene_update_camera_fov(s, c);
            break;
        }
        case Act::CustomSize: {
            auto* c = reinterpret_cast<LwSceneCamera*>(base);
            lw_scene_split_line(s, value, 2, tokens);
            c->frameWidth = lw_scene_atoi(tokens[0]);
            c->frameHeight = lw_scene_atoi(tokens[1]);
            c->resolutionMultiplier = 0;
            lw_scene_update_camera_fov(s, c);
            break;
        }
        case Act::Resolution: {
            auto* c = reinterpret_cast<LwSceneCamera*>(base);
            switch (lw_scene_atoi(value)) {
            case -1:
                c->resolutionMultiplier = 0.25;
                break;
            case 0:
                c->resolutionMultiplier = 0.5;
                break;
            case 1:
                c->resolutionMultiplier = 1.0;
                break;
            case 2:
                c->resolutionMultiplier = 2.0;
                break;
            case 3:
                c->resolutionMultiplier = 4.0;
                break;
            default:
                c->resolutionMultiplier = 0;
                break;
            }
            break;
        }
        case Act::PixelAspectRatio: {
            struct Format {
                double aspect;
                int32_t width, height;
            };
            static const Format kFormats[] = {
                {0.859, 752, 480}, {0.9, 720, 486}, {1.0, 640, 480}, {1.019, 752, 576}, {1.067, 720, 576},
            };
            auto* c = reinterpret_cast<LwSceneCamera*>(base);
            const int32_t n = lw_scene_atoi(value);
            int32_t width = 640, height = 480;
            if (n >= 0 && n < 5) {
                c->pixelAspect = kFormats[n].aspect;
                width = kFormats[n].width;
                height = kFormats[n].height;
            }
            if (c->resolutionMultiplier > 0) {
                c->frameWidth = int32_t(c->resolutionMultiplier * width);
                c->frameHeight = int32_t(c->resolutionMultiplier * height);
            }
            lw_scene_update_camera_fov(s, c);
            break;
        }
        case Act::FilmSize: {
            static const double kApertures[] = {0.0041, 0.007,  0.015, 0.013, 0.0135, 0.0361, 0.052,
                                                0.013,  0.0267, 0.045, 0.06,  0.0032, 0.0048, 0.0064};
            const int32_t n = lw_scene_atoi(value);
            if (n >= 0 && n < int32_t(sizeof kApertures / sizeof kApertures[0]))
                reinterpret_cast<LwSceneCamera*>(base)->apertureHeight = kApertures[n];
            break;
        }
        default:
            break;
        }
    }
};

// The key line's fields: frame, linear flag, tension, continuity, bias.
struct KeyLine {
    int32_t frame = 0;
    int32_t linear = 0;
    double tension = 0, continuity = 0, bias = 0;
};

// Reads the values line and the key line of one version-1 key: up to `values` numbers into out
// (values the line does not hold keep the caller's defaults), then the key line (all fields 0
// when it has fewer than five entries). False at the end of the file.
bool read_key_lines(LwScene* s, int32_t values, double* out, KeyLine* key) {
    char line[kLwSceneLine];
    // A key holds nine values: the announced count sizes nothing but the number of entries read.
    char* tokens[11];
    const int32_t n = values < 1 ? 0 : values > 9 ? 9 : values;
    if (!read_line(s, line))
        return false;
    lw_scene_split_line(s, line, n < 1 ? 1 : n, tokens);
    for (int32_t i = 0; i < n; ++i)
        if (tokens[i][0])
            out[i] = lw_scene_atof(tokens[i]);
    if (!read_line(s, line))
        return false;
    *key = KeyLine{};
    if (lw_scene_split_line(s, line, 5, tokens) >= 5 && tokens[4][0]) {
        key->frame = lw_scene_atoi(tokens[0]);
        key->linear = lw_scene_atoi(tokens[1]);
        key->tension = lw_scene_atof(tokens[2]);
        key->continuity = lw_scene_atof(tokens[3]);
        key->bias = lw_scene_atof(tokens[4]);
    }
    return true;
}

// The closing line of a motion or envelope block: the end behaviour when it begins with
// "EndBehavior" (the line is consumed either way).
void read_end_behaviour(LwScene* s, int32_t* behaviour) {
    char line[kLwSceneLine];
    char* tokens[3];
    if (read_line(s, line) && lw_scene_split_line(s, line, 1, tokens) >= 1 &&
        equals(tokens[0], txt::LwKeyV1EndBehavior))
        *behaviour = lw_scene_atoi(tokens[1]);
}

} // namespace

int32_t lw_scene_parse_v1(LwScene* s) {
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
    if (!parser.previewFirstGiven)
        s->previewFirstFrame = s->firstFrame;
    if (!parser.previewLastGiven)
        s->previewLastFrame = s->lastFrame;
    if (!parser.previewStepGiven)
        s->previewFrameStep = s->frameStep;
    lw_scene_finish_v1(s);
    return s->error;
}

LwMotion* lw_scene_parse_motion_v1(LwScene* s, LwSceneItem* item) {
    auto* motion = new (std::nothrow) LwMotion;
    if (!motion) {
        s->error = kLwErrMemory;
        return nullptr;
    }
    auto fail = [&](int32_t error) {
        s->error = error;
        lw_scene_free_motion(motion);
        return nullptr;
    };
    char line[kLwSceneLine];
    if (!read_line(s, line))
        return fail(kLwErrFormat);
    const int32_t values = lw_scene_atoi(line);
    if (item)
        item->channelCount = values < 0 ? 0 : values > 9 ? 9 : values;
    if (!read_line(s, line))
        return fail(kLwErrFormat);
    const int32_t count = lw_scene_atoi(line);
    for (int32_t i = 0; i < count; ++i) {
        // Values a short line leaves out: no move, no turn, unit scale.
        double v[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
        KeyLine key;
        if (!read_key_lines(s, values, v, &key))
            return fail(kLwErrFormat);
        auto* k = new (std::nothrow) LwMotionKey;
        if (!k)
            return fail(kLwErrMemory);
        k->frame = key.frame;
        for (int c = 0; c < 9; ++c)
            k->values[c] = c >= 3 && c < 6 ? v[c] * kLwSceneDegrees : v[c];
        k->tension = key.tension;
        k->continuity = key.continuity;
        k->bias = key.bias;
        k->linear = key.linear;
        k->prev = motion->last;
        if (motion->last)
            motion->last->next = k;
        else
            motion->first = k;
        motion->last = k;
        ++motion->keyCount;
    }
    read_end_behaviour(s, &motion->endBehaviour);
    return motion;
}

LwSceneEnvelope* lw_scene_parse_envelope_v1(LwScene* s) {
    auto* env = new (std::nothrow) LwSceneEnvelope;
    if (!env) {
        s->error = kLwErrMemory;
        return nullptr;
    }
    env->pre = kLwBehaviourConstant;
    auto fail = [&](int32_t error) {
        s->error = error;
        lw_scene_free_envelopes(env);
        return nullptr;
    };
    char line[kLwSceneLine];
    if (!read_line(s, line))
        return fail(kLwErrFormat);
    const int32_t values = lw_scene_atoi(line);
    if (!read_line(s, line))
        return fail(kLwErrFormat);
    // Keys are made one per line pair read, so a huge count reserves nothing the file does not fill.
    const int32_t count = lw_scene_atoi(line);
    const double rate = s->framesPerSecond > 0 ? s->framesPerSecond : 30.0;
    for (int32_t i = 0; i < count; ++i) {
        double v[9] = {};
        KeyLine key;
        if (!read_key_lines(s, values, v, &key))
            return fail(kLwErrFormat);
        LwKeyValues k;
        k.value = v[0];
        k.time = key.frame / rate;
        k.shape = key.linear != 0 ? kLwShapeLinear : kLwShapeTcb;
        k.p[0] = key.tension;
        k.p[1] = key.continuity;
        k.p[2] = key.bias;
        if (!lw_scene_envelope_append(env, k))
            return fail(kLwErrMemory);
    }
    read_end_behaviour(s, &env->post);
    env->cached = env->first;
    return env;
}

void lw_scene_finish_v1(LwScene* s) {
    for (LwSceneItem* i = s->items; i; i = i->next) {
        if (i->kind == kLwItemBone && i->bone) {
            LwSceneItem* owner = lw_scene_bone_owner(s, i);
            i->bone->ownerId = owner ? owner->id : 0;
            LwSceneItem* parent =
                i->parentRef != 0 ? lw_scene_nth_item(s, owner, i->parentRef, kLwItemBone) : owner;
            i->parentRef = parent ? lw_scene_item_ref(s, parent) : 0;
        } else {
            if (i->parentRef != 0)
                i->parentRef =
                    lw_scene_item_ref(s, lw_scene_nth_item(s, nullptr, i->parentRef, kLwItemObject));
            if (i->targetRef != 0)
                i->targetRef =
                    lw_scene_item_ref(s, lw_scene_nth_item(s, nullptr, i->targetRef, kLwItemObject));
        }
    }
    // A parent number naming the item itself or one of its descendants would make the parent
    // chain a loop that every walk up the hierarchy follows forever: such a link is dropped.
    for (LwSceneItem* i = s->items; i; i = i->next) {
        int32_t steps = 0;
        for (LwSceneItem* p = lw_scene_item_parent(s, i); p; p = lw_scene_item_parent(s, p)) {
            if (p == i) {
                i->parentRef = 0;
                break;
            }
            // A loop above this item: it is cut when the walk reaches one of its members.
            if (++steps > s->itemCount)
                break;
        }
    }
}
