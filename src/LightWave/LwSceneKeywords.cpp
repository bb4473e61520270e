/*
 * Turns the lines of a scene file into stored values by table lookup. ReadLines splits a line into
 * keyword and value, finds a rule in the grammar's own table or else in the shared one, and Apply
 * writes the value at a byte offset inside the structure the rule targets. The targets depend on
 * the current item pointers, which AddItem and TakeObject move, so line order matters: a bone
 * setting lands on the bone added last. The free functions at the end compare text and handle
 * envelope lists and channel numbers for this code and the scene items.
 */
#include "LightWave/LwSceneKeywords.h"

#include "Data/TextIds.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

using Target = LwSceneKeywords::Target;
using Store = LwSceneKeywords::Store;

constexpr float kColourScale = 0.003921569f; // 1/255 as single precision

// A rule's field is a byte offset that StoreValue adds to the target's address and casts without
// checking. The member's type must therefore suit the store kind: int32_t for Int, double for
// Real, three doubles in a row for Reals3. The three stiffness rules share one array, with pitch
// one double past heading and bank two.
#define F(T, m) offsetof(T, m)

// The keywords both grammars store alike.
const LwSceneKeywords::Rule kSharedRules[] = {
    {txt::LwKeyFirstFrame, Target::Scene, Store::Int, F(LwScene, firstFrame)},
    {txt::LwKeyLastFrame, Target::Scene, Store::Int, F(LwScene, lastFrame)},
    {txt::LwKeyFrameStep, Target::Scene, Store::Int, F(LwScene, frameStep)},
    {txt::LwKeyFramesPerSecond, Target::Scene, Store::Real, F(LwScene, framesPerSecond)},
    {txt::LwKeyBoneFalloffType, Target::Scene, Store::BoneFalloff},
    {txt::LwKeyAddBone, Target::Scene, Store::AddBone},
    {txt::LwKeyAddLight, Target::Scene, Store::AddLight},
    {txt::LwKeyHLimits, Target::Item, Store::LimitsDeg, F(LwSceneItem, headingLimits)},
    {txt::LwKeyPLimits, Target::Item, Store::LimitsDeg, F(LwSceneItem, pitchLimits)},
    {txt::LwKeyBLimits, Target::Item, Store::LimitsDeg, F(LwSceneItem, bankLimits)},
    {txt::LwKeyHJointStiffness, Target::Item, Store::Real, F(LwSceneItem, stiffness)},
    {txt::LwKeyPJointStiffness, Target::Item, Store::Real, F(LwSceneItem, stiffness) + sizeof(double)},
    {txt::LwKeyBJointStiffness, Target::Item, Store::Real, F(LwSceneItem, stiffness) + 2 * sizeof(double)},
    {txt::LwKeyGoalStrength, Target::Item, Store::Real, F(LwSceneItem, goalStrength)},
    {txt::LwKeyFullTimeIK, Target::Item, Store::Int, F(LwSceneItem, fullTimeIk)},
    {txt::LwKeyMatchGoalOrientation, Target::Item, Store::Int, F(LwSceneItem, matchGoalOrientation)},
    {txt::LwKeyKeepGoalWithinReach, Target::Item, Store::Int, F(LwSceneItem, keepGoalWithinReach)},
    {txt::LwKeyIKAnchor, Target::Item, Store::Int, F(LwSceneItem, ikAnchor)},
    {txt::LwKeyShadowOptions, Target::Object, Store::Int, F(LwSceneObject, shadowOptions)},
    {txt::LwKeyMorphTarget, Target::Object, Store::Int, F(LwSceneObject, morphTarget)},
    {txt::LwKeyMorphSurfaces, Target::Object, Store::Int, F(LwSceneObject, morphSurfaces)},
    {txt::LwKeyMTSEMorphing, Target::Object, Store::Int, F(LwSceneObject, mtseMorphing)},
    {txt::LwKeyDistanceDissolve, Target::Object, Store::Int, F(LwSceneObject, distanceDissolve)},
    {txt::LwKeyMaxDissolveDistance, Target::Object, Store::Real, F(LwSceneObject, maxDissolveDistance)},
    {txt::LwKeyBoneActive, Target::Bone, Store::Int, F(LwSceneBone, active)},
    {txt::LwKeyBoneLimitedRange, Target::Bone, Store::Int, F(LwSceneBone, limitedRange)},
    {txt::LwKeyBoneRestLength, Target::Bone, Store::Real, F(LwSceneBone, restLength)},
    {txt::LwKeyScaleBoneStrength, Target::Bone, Store::Real, F(LwSceneBone, scaleStrength)},
    {txt::LwKeyBoneStrength, Target::Bone, Store::Real, F(LwSceneBone, strength)},
    {txt::LwKeyBoneMinRange, Target::Bone, Store::Real, F(LwSceneBone, minRange)},
    {txt::LwKeyBoneMaxRange, Target::Bone, Store::Real, F(LwSceneBone, maxRange)},
    {txt::LwKeyBoneJointComp, Target::Bone, Store::Real, F(LwSceneBone, jointComp)},
    {txt::LwKeyBoneJointCompParent, Target::Bone, Store::Real, F(LwSceneBone, jointCompParent)},
    {txt::LwKeyBoneMuscleFlex, Target::Bone, Store::Real, F(LwSceneBone, muscleFlex)},
    {txt::LwKeyBoneMuscleFlexParent, Target::Bone, Store::Real, F(LwSceneBone, muscleFlexParent)},
    {txt::LwKeyBoneRestPosition, Target::Bone, Store::Reals3, F(LwSceneBone, restPosition)},
    {txt::LwKeyBoneRestDirection, Target::Bone, Store::Degrees3, F(LwSceneBone, restDirection)},
    {txt::LwKeyLightType, Target::Light, Store::Int, F(LwSceneLight, type)},
    {txt::LwKeyShadowType, Target::Light, Store::Int, F(LwSceneLight, shadowType)},
    {txt::LwKeyLightRange, Target::Light, Store::RealEnv, F(LwSceneLight, range),
     F(LwSceneLight, rangeEnvelope)},
    {txt::LwKeyMotionBlur, Target::Camera, Store::Int, F(LwSceneCamera, motionBlur)},
    {txt::LwKeyDepthOfField, Target::Camera, Store::Int, F(LwSceneCamera, depthOfField)},
    {txt::LwKeyAntialiasing, Target::Camera, Store::Int, F(LwSceneCamera, antialiasing)},
    {txt::LwKeyAdaptiveSampling, Target::Camera, Store::Int, F(LwSceneCamera, adaptiveSampling)},
    {txt::LwKeySegmentMemory, Target::Camera, Store::Int, F(LwSceneCamera, segmentMemory)},
    {txt::LwKeyBlurLength, Target::Camera, Store::RealEnv, F(LwSceneCamera, blurLength),
     F(LwSceneCamera, blurLengthEnvelope)},
    {txt::LwKeyFocalDistance, Target::Camera, Store::RealEnv, F(LwSceneCamera, focalDistance),
     F(LwSceneCamera, focalDistanceEnvelope)},
    {txt::LwKeyLensFStop, Target::Camera, Store::RealEnv, F(LwSceneCamera, lensFStop),
     F(LwSceneCamera, lensFStopEnvelope)},
    {txt::LwKeyFogType, Target::Fog, Store::Int, F(LwFogSettings, type)},
    {txt::LwKeyBackdropFog, Target::Fog, Store::Int, F(LwFogSettings, backdropFog)},
    {txt::LwKeyFogMinDist, Target::Fog, Store::RealEnv, F(LwFogSettings, minDistance),
     F(LwFogSettings, minDistanceEnvelope)},
    {txt::LwKeyFogMaxDist, Target::Fog, Store::RealEnv, F(LwFogSettings, maxDistance),
     F(LwFogSettings, maxDistanceEnvelope)},
    {txt::LwKeyFogMinAmount, Target::Fog, Store::RealEnv, F(LwFogSettings, minAmount),
     F(LwFogSettings, minAmountEnvelope)},
    {txt::LwKeyFogMaxAmount, Target::Fog, Store::RealEnv, F(LwFogSettings, maxAmount),
     F(LwFogSettings, maxAmountEnvelope)},
    {txt::LwKeySolidBackdrop, Target::Backdrop, Store::Int, F(LwBackdrop, solid)},
    {txt::LwKeyFGFaderAlphaMode, Target::Compositing, Store::Int, F(LwCompositing, faderAlphaMode)},
    {txt::LwKeyForegroundKey, Target::Compositing, Store::Int, F(LwCompositing, foregroundKey)},
    {txt::LwKeyFGDissolve, Target::Compositing, Store::RealEnv, F(LwCompositing, dissolve),
     F(LwCompositing, dissolveEnvelope)},
    {txt::LwKeyDitherIntensity, Target::ImageProcessing, Store::Int, F(LwImageProcessing, ditherIntensity)},
    {txt::LwKeyAnimatedDither, Target::ImageProcessing, Store::Int, F(LwImageProcessing, animatedDither)},
    {txt::LwKeyGlowEffect, Target::ImageProcessing, Store::Int, F(LwImageProcessing, glowEffect)},
    {txt::LwKeySaturation, Target::ImageProcessing, Store::RealEnv, F(LwImageProcessing, saturation),
     F(LwImageProcessing, saturationEnvelope)},
    {txt::LwKeyGlowIntensity, Target::ImageProcessing, Store::RealEnv, F(LwImageProcessing, glowIntensity),
     F(LwImageProcessing, glowIntensityEnvelope)},
    {txt::LwKeyGlowRadius, Target::ImageProcessing, Store::RealEnv, F(LwImageProcessing, glowRadius),
     F(LwImageProcessing, glowRadiusEnvelope)},
    {txt::LwKeyGlobalFlareIntensity, Target::GlobalLighting, Store::RealEnv,
     F(LwGlobalLighting, globalFlareIntensity), F(LwGlobalLighting, globalFlareIntensityEnvelope)},
};

#undef F

// The first matching entry wins, so a keyword listed twice in one table would never reach its
// second rule.
const LwSceneKeywords::Rule* find_rule(const LwSceneKeywords::Rule* rules, size_t count,
                                       const char* keyword) {
    for (size_t i = 0; i < count; ++i)
        if (lw_scene_keyword_is(keyword, rules[i].key))
            return &rules[i];
    return nullptr;
}

} // namespace

// Adds an item and makes it current. If that fails, the scene gets a memory error and the current
// pointers stay on the earlier items.
void LwSceneKeywords::AddItem(int32_t kind) {
    LwSceneItem* added = lw_scene_new_item(s, kind);
    if (!added) {
        s->error = kLwErrMemory;
        return;
    }
    // The general pointer follows the newest item of any kind, while the kind's own pointer moves
    // only for that kind. After a bone and then a light, item settings go to the light but bone
    // settings still reach the bone.
    item = added;
    if (kind == kLwItemBone) {
        // A bone takes the falloff type in force when it is created, so a later falloff keyword
        // affects only the bones added after it.
        added->bone->falloffType = boneFalloff;
        boneItem = added;
    } else if (kind == kLwItemLight) {
        lightItem = added;
    } else if (kind == kLwItemCamera) {
        cameraItem = added;
    }
}

// Makes an object item created elsewhere the current one. Null is reported as a lack of memory and
// leaves the current items alone.
void LwSceneKeywords::TakeObject(LwSceneItem* added) {
    if (added)
        item = objectItem = added;
    else
        s->error = kLwErrMemory;
}

void LwSceneKeywords::ShowItem(LwSceneItem* target, char* value) {
    char* tokens[3];
    lw_scene_split_line(s, value, 2, tokens);
    lw_scene_set_item_show(s, target, lw_scene_atoi(tokens[0]), lw_scene_atoi(tokens[1]));
}

// The slot takes ownership of the clip and the previous one is freed first. Passing the clip
// already stored there would leave the slot pointing at freed memory; passing null empties it.
void LwSceneKeywords::PutClip(char* base, size_t field, LwSceneClip* clip) {
    auto** slot = reinterpret_cast<LwSceneClip**>(base + field);
    lw_scene_free_clip(*slot);
    *slot = clip;
}

// Runs until no further line can be read. Keywords found in neither table are passed over without
// an error.
void LwSceneKeywords::ReadLines(const Rule* own, size_t ownCount) {
    char line[kLwSceneLine];
    while (lw_scene_next_line(s, line)) {
        char* tokens[3];
        // With a limit of two, the second token carries the rest of the line, which the store
        // kinds split again as they need.
        lw_scene_split_line(s, line, 2, tokens);
        lw_scene_message(s, Txt(txt::LwSceneMessageLine), tokens[0], tokens[1]);
        // The grammar's own table is searched first, so it can give a shared keyword a different
        // meaning.
        const Rule* r = find_rule(own, ownCount, tokens[0]);
        if (!r)
            r = find_rule(kSharedRules, std::size(kSharedRules), tokens[0]);
        if (r)
            Apply(*r, tokens[1]);
    }
}

// Finds the address that a rule's offset counts from. The targets ending in Item give the scene
// item itself, and Object, Bone, Light and Camera give the data hanging from it. Null means that
// no such item or block exists yet, and Apply then drops the value.
char* LwSceneKeywords::Base(Target t) const {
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

void LwSceneKeywords::Numbers(char* value, int n, double* out) const {
    // The split calls in this code leave one slot more than they ask for; with five slots here, n
    // may be at most 4.
    char* tokens[5];
    lw_scene_split_line(s, value, n, tokens);
    for (int i = 0; i < n; ++i)
        out[i] = lw_scene_atof(tokens[i]);
}

// Joins envelopes in the order read, so the position in the list tells which component one belongs
// to. Reading stops at the first failure, and the caller gets the shorter list, possibly null.
LwSceneEnvelope* LwSceneKeywords::ReadEnvelopes(int count, bool degrees) {
    LwSceneEnvelope* list = nullptr;
    for (int i = 0; i < count; ++i) {
        LwSceneEnvelope* e = ReadEnvelope(degrees);
        if (!e)
            break;
        lw_scene_append_envelope(&list, e);
    }
    return list;
}

// The slot takes over the new list after the old one is freed. A null list clears the slot, so a
// failed read also discards the earlier envelopes.
void LwSceneKeywords::ReplaceEnvelopes(char* base, size_t field, LwSceneEnvelope* list) {
    auto** slot = reinterpret_cast<LwSceneEnvelope**>(base + field);
    lw_scene_free_envelopes(*slot);
    *slot = list;
}

void LwSceneKeywords::Apply(const Rule& r, char* value) {
    // This relies on the order of the enumeration: Own and everything after it belong to a
    // particular grammar. A new store kind for StoreValue has to be placed before Own.
    const bool own = r.act >= Store::Own;
    // Commands run before the target is looked up, so they work even when no matching item is
    // current. Returning true ends the handling, including the field of view update below.
    if (own && ApplyCommand(r, value))
        return;
    char* base = Base(r.target);
    if (!base)
        return;
    if (own)
        ApplyOwn(r, base, value);
    else
        StoreValue(r, base, value);
    // This has to follow the store, because the angles are computed from the camera's fields. It
    // acts on the current camera whatever the rule's target is.
    if (r.updatesFov && cameraItem && cameraItem->camera)
        lw_scene_update_camera_fov(s, cameraItem->camera);
}

// Converts the text as the rule's store kind asks and writes it. Apply guarantees a non-null base.
// A rule without a field leaves the field pointer null, which suits only the kinds that never
// write through it, such as AddBone.
void LwSceneKeywords::StoreValue(const Rule& r, char* base, char* value) {
    char* field = r.field == kNone ? nullptr : base + r.field;
    const bool envelope = lw_scene_value_is(value, txt::LwKeyEnvelopeValue);
    switch (r.act) {
    case Store::Int:
        *reinterpret_cast<int32_t*>(field) = lw_scene_atoi(value);
        break;
    case Store::Real:
        *reinterpret_cast<double*>(field) = lw_scene_atof(value);
        break;
    case Store::RealEnv:
    case Store::DegEnv:
        // The envelope keyword in place of a number switches to ReadEnvelope. Either form writes
        // just its own member: reading an envelope leaves the constant as it was, and a constant
        // leaves the envelope slot alone.
        if (envelope)
            ReplaceEnvelopes(base, r.envelope, ReadEnvelope(r.act == Store::DegEnv));
        else
            *reinterpret_cast<double*>(field) =
                lw_scene_atof(value) * (r.act == Store::DegEnv ? kLwSceneDegrees : 1.0);
        break;
    case Store::Reals3:
    case Store::Degrees3: {
        // Numbers fills a local array first, so the unit conversion is applied once, on the way
        // into the target's three consecutive doubles.
        double v[3];
        Numbers(value, 3, v);
        for (int i = 0; i < 3; ++i)
            reinterpret_cast<double*>(field)[i] = v[i] * (r.act == Store::Degrees3 ? kLwSceneDegrees : 1.0);
        break;
    }
    case Store::LimitsDeg: {
        double v[2];
        Numbers(value, 2, v);
        for (int i = 0; i < 2; ++i)
            reinterpret_cast<double*>(field)[i] = v[i] * kLwSceneDegrees;
        break;
    }
    case Store::Floats3:
    case Store::Floats3Env: {
        // Only the Env form accepts the envelope keyword. It stores three envelopes as one list
        // and leaves the three floats unchanged.
        if (envelope && r.act == Store::Floats3Env) {
            ReplaceEnvelopes(base, r.envelope, ReadEnvelopes(3, false));
            break;
        }
        double v[3];
        Numbers(value, 3, v);
        for (int i = 0; i < 3; ++i)
            reinterpret_cast<float*>(field)[i] = float(v[i]);
        break;
    }
    case Store::Colour: {
        // Components arrive as whole numbers on a 0 to 255 scale: 51 becomes about 0.2 and 255
        // about 1. Nothing is clamped, so 510 would give about 2.
        char* tokens[4];
        lw_scene_split_line(s, value, 3, tokens);
        for (int i = 0; i < 3; ++i)
            reinterpret_cast<float*>(field)[i] = float(lw_scene_atoi(tokens[i])) * kColourScale;
        break;
    }
    // Stores the opposite sense of the file's flag: 0 becomes 1 and any other number becomes 0.
    case Store::NotFlag:
        *reinterpret_cast<int32_t*>(field) = lw_scene_atoi(value) == 0 ? 1 : 0;
        break;
    case Store::Hex:
        *reinterpret_cast<int32_t*>(field) = lw_scene_atox(value);
        break;
    case Store::Text:
        // The capacity is fixed, so a Text rule may point only at a buffer of at least
        // kLwSceneText characters.
        lw_scene_copy_text(field, kLwSceneText, value);
        break;
    case Store::BoneFalloff:
        // The value goes to the reader's own member and not into the scene. The rule's Scene
        // target merely provides a base, so that Apply does not drop the keyword, and AddItem
        // hands the value to each new bone.
        boneFalloff = lw_scene_atoi(value);
        break;
    case Store::AddBone:
        AddItem(kLwItemBone);
        break;
    case Store::AddLight:
        AddItem(kLwItemLight);
        break;
    // Apply sends this kind to ApplyOwn, so there is nothing to store here.
    case Store::Own:
        break;
    }
}

// The whole word must match, including case.
bool lw_scene_keyword_is(const char* text, TextId id) {
    return std::strcmp(text, Txt(id)) == 0;
}

// Accepts the key followed by nothing but spaces and tabs. For a key "abc", the text "abc" with
// trailing blanks matches, while "abcd", "abc 1" and " abc" do not.
bool lw_scene_value_is(const char* rest, TextId id) {
    const char* key = Txt(id);
    const size_t n = std::strlen(key);
    if (std::strncmp(rest, key, n) != 0)
        return false;
    for (const char* p = rest + n; *p; ++p)
        if (*p != ' ' && *p != '\t')
            return false;
    return true;
}

// The buffer must hold kLwSceneLine characters, since that size is passed on whatever the caller
// supplies. A count of zero or below ends the reading loop.
bool lw_scene_next_line(LwScene* s, char* line) {
    return lw_scene_read_text_line(s, line, kLwSceneLine) > 0;
}

// Appends at the end because order carries meaning for lists built by ReadEnvelopes. The
// envelope's next pointer is kept, so it must be null unless a whole chain is being added.
void lw_scene_append_envelope(LwSceneEnvelope** list, LwSceneEnvelope* e) {
    while (*list)
        list = &(*list)->next;
    *list = e;
}

// Channels are numbered in threes: position 0 to 2, rotation 3 to 5, scale 6 to 8. Callers add the
// component to the result, so -1 must be tested first. Pivot kinds also give -1, which is why the
// parameter functions deal with them before calling this.
int lw_scene_param_first(int32_t kind) {
    switch (kind) {
    case kLwParamPosition:
        return 0;
    case kLwParamRotation:
        return 3;
    case kLwParamScale:
        return 6;
    default:
        return -1;
    }
}
