// The version-3 scene grammar: one keyword and its value per line, envelope blocks for motion
// channels and animated settings, clip blocks for compositing images and plug-in blocks.
#include "LightWave/LwScene.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "LightWave/LwFileName.h"
#include "LightWave/LwSceneKeywords.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>

namespace {

using Target = LwSceneKeywords::Target;
using Rule = LwSceneKeywords::Rule;
using Store = LwSceneKeywords::Store;

// This grammar's own keywords, numbered after the shared acts.
enum class Act : uint8_t {
    // Starting at Store::Own keeps these values clear of the shared acts, so one Rule field can
    // carry either kind. Store counts from Int = 0 to Own = 16, which makes Clip 16, Name 17 and
    // Show 18. A new shared act has to go before Own in Store.
    Clip = uint8_t(Store::Own), // a clip block into a clip slot
    Name,                       // the item's name
    Show,                       // the item's two visibility values
    Motion,                     // the item's channel list
    AddNullObject,
    LoadObjectLayer,
    AddCamera,
    ExcludeLight,
    Plugin,
    TargetObject,
    GoalObject,
    FrameSize,
    MaskPosition,
};

// Wraps an act for the table's Store column. ApplyCommand and ApplyOwn cast it back with
// Act(r.act), so the number has to survive both casts unchanged.
constexpr Store own(Act a) {
    return Store(a);
}

// Lets a row fill the envelope column with "no envelope" when it only needs to reach updatesFov
// behind it, as the pixel aspect row does.
constexpr size_t kNone = LwSceneKeywords::kNone;

// Offsets are counted from the start of the record the row's target names, so T has to be that
// record's type. The macro is undefined again after the table to keep the short name local.
#define F(T, m) offsetof(T, m)

// Columns are key, target, act, field offset, envelope offset and updatesFov; those left out keep
// the defaults of Rule. Offsets carry no type, so the compiler cannot catch an act that does not
// fit its field: Int needs an int32 field, Real a double, Floats3 three floats. Rows with an
// envelope-capable act give both offsets. The three controller rows address one int32 array, at
// byte offsets 0, 4 and 8 from its start.
const Rule kRules[] = {
    {txt::LwKeyPreviewFirstFrame, Target::Scene, Store::Int, F(LwScene, previewFirstFrame)},
    {txt::LwKeyPreviewLastFrame, Target::Scene, Store::Int, F(LwScene, previewLastFrame)},
    {txt::LwKeyPreviewFrameStep, Target::Scene, Store::Int, F(LwScene, previewFrameStep)},
    {txt::LwKeyCurrentFrame, Target::Scene, Store::Int, F(LwScene, currentFrame)},
    {txt::LwKeyCurrentObject, Target::Scene, Store::Int, F(LwScene, currentObject)},
    {txt::LwKeyCurrentLight, Target::Scene, Store::Int, F(LwScene, currentLight)},
    {txt::LwKeyCurrentCamera, Target::Scene, Store::Int, F(LwScene, currentCamera)},
    {txt::LwKeyAddNullObject, Target::Scene, own(Act::AddNullObject)},
    {txt::LwKeyLoadObjectLayer, Target::Scene, own(Act::LoadObjectLayer)},
    {txt::LwKeyAddCamera, Target::Scene, own(Act::AddCamera)},
    {txt::LwKeyBoneName, Target::BoneItem, own(Act::Name)},
    {txt::LwKeyLightName, Target::LightItem, own(Act::Name)},
    {txt::LwKeyCameraName, Target::CameraItem, own(Act::Name)},
    {txt::LwKeyShowObject, Target::ObjectItem, own(Act::Show)},
    {txt::LwKeyShowBone, Target::BoneItem, own(Act::Show)},
    {txt::LwKeyShowLight, Target::LightItem, own(Act::Show)},
    {txt::LwKeyShowCamera, Target::CameraItem, own(Act::Show)},
    {txt::LwKeyObjectMotion, Target::ObjectItem, own(Act::Motion)},
    {txt::LwKeyBoneMotion, Target::BoneItem, own(Act::Motion)},
    {txt::LwKeyLightMotion, Target::LightItem, own(Act::Motion)},
    {txt::LwKeyCameraMotion, Target::CameraItem, own(Act::Motion)},
    {txt::LwKeyExcludeLight, Target::ObjectItem, own(Act::ExcludeLight)},
    {txt::LwKeyPlugin, Target::Scene, own(Act::Plugin)},
    {txt::LwKeyPivotPosition, Target::Item, Store::Reals3, F(LwSceneItem, pivotPosition)},
    {txt::LwKeyPivotRotation, Target::Item, Store::Degrees3, F(LwSceneItem, pivotRotation)},
    {txt::LwKeyParentItem, Target::Item, Store::Hex, F(LwSceneItem, parentRef)},
    {txt::LwKeyTargetItem, Target::Item, Store::Hex, F(LwSceneItem, targetRef)},
    {txt::LwKeyTargetObject, Target::Item, own(Act::TargetObject)},
    {txt::LwKeyGoalObject, Target::Item, own(Act::GoalObject)},
    {txt::LwKeyHController, Target::Item, Store::Int, F(LwSceneItem, controllers)},
    {txt::LwKeyPController, Target::Item, Store::Int, F(LwSceneItem, controllers) + sizeof(int32_t)},
    {txt::LwKeyBController, Target::Item, Store::Int, F(LwSceneItem, controllers) + 2 * sizeof(int32_t)},
    {txt::LwKeyPathAlignLookAhead, Target::Item, Store::Real, F(LwSceneItem, lookAhead)},
    {txt::LwKeyMorphAmount, Target::Object, Store::RealEnv, F(LwSceneObject, morphAmount),
     F(LwSceneObject, morphAmountEnvelope)},
    {txt::LwKeyObjectDissolve, Target::Object, Store::RealEnv, F(LwSceneObject, objectDissolve),
     F(LwSceneObject, objectDissolveEnvelope)},
    {txt::LwKeyPolygonSize, Target::Object, Store::RealEnv, F(LwSceneObject, polygonSize),
     F(LwSceneObject, polygonSizeEnvelope)},
    {txt::LwKeyBoneWeightMapOnly, Target::Bone, Store::Int, F(LwSceneBone, weightMapOnly)},
    {txt::LwKeyBoneNormalization, Target::Bone, Store::Int, F(LwSceneBone, normalization)},
    {txt::LwKeyBoneWeightMapName, Target::Bone, Store::Text, F(LwSceneBone, weightMapName)},
    {txt::LwKeyLightFalloffType, Target::Light, Store::Int, F(LwSceneLight, falloffType)},
    {txt::LwKeyAffectDiffuse, Target::Light, Store::Int, F(LwSceneLight, affectDiffuse)},
    {txt::LwKeyAffectSpecular, Target::Light, Store::Int, F(LwSceneLight, affectSpecular)},
    {txt::LwKeyAffectCaustics, Target::Light, Store::Int, F(LwSceneLight, affectCaustics)},
    {txt::LwKeyAffectOpenGL, Target::Light, Store::Int, F(LwSceneLight, affectOpenGL)},
    {txt::LwKeyLightIntensity, Target::Light, Store::RealEnv, F(LwSceneLight, intensity),
     F(LwSceneLight, intensityEnvelope)},
    {txt::LwKeyLightConeAngle, Target::Light, Store::DegEnv, F(LwSceneLight, coneAngle),
     F(LwSceneLight, coneAngleEnvelope)},
    {txt::LwKeyLightEdgeAngle, Target::Light, Store::DegEnv, F(LwSceneLight, edgeAngle),
     F(LwSceneLight, edgeAngleEnvelope)},
    {txt::LwKeyShadowMapAngle, Target::Light, Store::DegEnv, F(LwSceneLight, shadowMapAngle),
     F(LwSceneLight, shadowMapAngleEnvelope)},
    {txt::LwKeyLightColor, Target::Light, Store::Floats3Env, F(LwSceneLight, colour),
     F(LwSceneLight, colourEnvelope)},
    {txt::LwKeyResolutionMultiplier, Target::Camera, Store::Real, F(LwSceneCamera, resolutionMultiplier)},
    {txt::LwKeyApertureHeight, Target::Camera, Store::Real, F(LwSceneCamera, apertureHeight)},
    {txt::LwKeyPixelAspect, Target::Camera, Store::Real, F(LwSceneCamera, pixelAspect), kNone, true},
    {txt::LwKeyFrameSize, Target::Camera, own(Act::FrameSize)},
    {txt::LwKeyMaskPosition, Target::Camera, own(Act::MaskPosition)},
    {txt::LwKeyZoomFactor, Target::Camera, Store::RealEnv, F(LwSceneCamera, zoomFactor),
     F(LwSceneCamera, zoomFactorEnvelope), true},
    {txt::LwKeyFogMinDistance, Target::Fog, Store::RealEnv, F(LwFogSettings, minDistance),
     F(LwFogSettings, minDistanceEnvelope)},
    {txt::LwKeyFogMaxDistance, Target::Fog, Store::RealEnv, F(LwFogSettings, maxDistance),
     F(LwFogSettings, maxDistanceEnvelope)},
    {txt::LwKeyFogColor, Target::Fog, Store::Floats3, F(LwFogSettings, colour)},
    {txt::LwKeyBackdropColor, Target::Backdrop, Store::Floats3, F(LwBackdrop, backdropColour)},
    {txt::LwKeyZenithColor, Target::Backdrop, Store::Floats3, F(LwBackdrop, zenithColour)},
    {txt::LwKeySkyColor, Target::Backdrop, Store::Floats3, F(LwBackdrop, skyColour)},
    {txt::LwKeyGroundColor, Target::Backdrop, Store::Floats3, F(LwBackdrop, groundColour)},
    {txt::LwKeyNadirColor, Target::Backdrop, Store::Floats3, F(LwBackdrop, nadirColour)},
    {txt::LwKeyLowClipColor, Target::Compositing, Store::Floats3, F(LwCompositing, lowClipColour)},
    {txt::LwKeyHighClipColor, Target::Compositing, Store::Floats3, F(LwCompositing, highClipColour)},
    {txt::LwKeyBGImage, Target::Compositing, own(Act::Clip), F(LwCompositing, background)},
    {txt::LwKeyFGImage, Target::Compositing, own(Act::Clip), F(LwCompositing, foreground)},
    {txt::LwKeyFGAlphaImage, Target::Compositing, own(Act::Clip), F(LwCompositing, foregroundAlpha)},
    {txt::LwKeyLimitDynamicRange, Target::ImageProcessing, Store::Int,
     F(LwImageProcessing, limitDynamicRange)},
    {txt::LwKeyAmbientIntensity, Target::GlobalLighting, Store::RealEnv,
     F(LwGlobalLighting, ambientIntensity), F(LwGlobalLighting, ambientIntensityEnvelope)},
    {txt::LwKeyGlobalLightIntensity, Target::GlobalLighting, Store::RealEnv,
     F(LwGlobalLighting, globalLightIntensity), F(LwGlobalLighting, globalLightIntensityEnvelope)},
    {txt::LwKeyCausticIntensity, Target::GlobalLighting, Store::RealEnv,
     F(LwGlobalLighting, causticIntensity), F(LwGlobalLighting, causticIntensityEnvelope)},
    {txt::LwKeyAmbientColor, Target::GlobalLighting, Store::Floats3Env, F(LwGlobalLighting, ambientColour),
     F(LwGlobalLighting, ambientColourEnvelope)},
};

#undef F

// The first token of a line with one surrounding pair of double quotes removed; a quoted text
// keeps its blanks.
void first_token_unquoted(char* line, char* out, int cap) {
    // Works in place: a terminator is written into the caller's line, so the line cannot be split
    // again afterwards. The line `"my file.iff" 3` gives `my file.iff`, while `my file.iff`
    // without quotes gives `my`. A blank line gives an empty text.
    char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    if (*p == '"') {
        // Start moves past the opening quote, and the scan stops on the closing one, which the
        // terminator then overwrites. Without a closing quote the rest of the line is taken.
        start = ++p;
        while (*p && *p != '"')
            ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t')
            ++p;
    }
    *p = 0;
    // The token still points into the line buffer, so it is copied out here, limited to the
    // caller's capacity.
    lw_scene_copy_text(out, cap, start);
}

// The first token, unquoted, with its separators converted for the archive.
void read_file_name(LwScene* s, char* out, int cap) {
    // The output is emptied before the read, so a file that ends here leaves an empty name instead
    // of old contents.
    char line[kLwSceneLine];
    out[0] = 0;
    if (!lw_scene_next_line(s, line))
        return;
    char name[kLwSceneLine];
    first_token_unquoted(line, name, kLwSceneLine);
    // The request holds pointers to the local name and to the caller's buffer; both outlive the
    // call. The converted name goes straight into the caller's buffer, with cap as its limit.
    LwFileRequest r;
    r.path = name;
    r.output = out;
    r.capacity = size_t(cap);
    lw_file_name(12, &r);
}

// Leaves value untouched when the file has ended, so a caller sets its default first and may
// ignore the result.
bool read_int_line(LwScene* s, int32_t& value) {
    char line[kLwSceneLine];
    if (!lw_scene_next_line(s, line))
        return false;
    value = lw_scene_atoi(line);
    return true;
}

// Reads the inside of an adjustment block: a value line, a count line, then that many envelope
// blocks. Null means the allocation failed and nothing else; a block cut short returns what was
// read so far, and the caller owns it. The block's closing brace is left for lw_scene_parse_clip
// to count.
LwClipAdjust* parse_adjust(LwScene* s) {
    auto* adjust = new (std::nothrow) LwClipAdjust;
    if (!adjust)
        return nullptr;
    char line[kLwSceneLine];
    if (!lw_scene_next_line(s, line))
        return adjust;
    adjust->value = float(lw_scene_atof(line));
    int32_t count = 0;
    if (!read_int_line(s, count))
        return adjust;
    // A zero or negative count reads no envelopes. Memory grows only with the blocks really
    // present, whatever the count says.
    for (int32_t i = 0; i < count; ++i) {
        // A block that cannot be read ends the list but keeps the envelopes before it;
        // lw_scene_parse_envelope has already put the reason in the scene's error.
        LwSceneEnvelope* e = lw_scene_parse_envelope(s);
        if (!e)
            break;
        lw_scene_append_envelope(&adjust->envelopes, e);
        // Counts the envelopes linked, which can be fewer than the number in the file.
        ++adjust->envelopeCount;
    }
    return adjust;
}

// Gives the slot ownership of the new adjustment. The old one's envelope list is released before
// its record, since the record holds the only pointer to it here. This matters when a clip names
// the same adjustment twice: the later one wins.
void replace_adjust(LwClipAdjust*& slot, LwClipAdjust* adjust) {
    if (slot) {
        lw_scene_free_envelopes(slot->envelopes);
        delete slot;
    }
    slot = adjust;
}

// Supplies the three hooks LwSceneKeywords calls while ReadLines walks the file: ApplyCommand for
// keywords that need no current record, ApplyOwn for those that do, and ReadEnvelope for values
// written as envelopes. The current items and the scene pointer live in the base, so the object is
// good for one pass over one scene.
struct Parser final : LwSceneKeywords {
    using LwSceneKeywords::LwSceneKeywords;

    // Envelopes keep their values as written, degrees included.
    LwSceneEnvelope* ReadEnvelope(bool) override { return lw_scene_parse_envelope(s); }

    // Reads a count line, then for each channel a header line with its index and an envelope
    // block. The new list is built apart from the item and replaces the old one at the end. If the
    // file ends before the count line, the item is left as it was.
    void Channels(LwSceneItem* target) const {
        char line[kLwSceneLine];
        char* tokens[3];
        if (!lw_scene_next_line(s, line))
            return;
        // The count is the second token; a line without one counts as no channels, which still
        // clears the item's old list below.
        const int32_t count = lw_scene_split_line(s, line, 2, tokens) >= 2 ? lw_scene_atoi(tokens[1]) : 0;
        target->channelCount = count;
        LwSceneEnvelope* list = nullptr;
        // Declared outside the loop so that a header line without exactly two tokens reuses the
        // previous channel's index, or 0 for the first channel.
        int32_t index = 0;
        for (int32_t c = 0; c < count; ++c) {
            LwSceneEnvelope* e = nullptr;
            if (lw_scene_next_line(s, line)) {
                if (lw_scene_split_line(s, line, 2, tokens) == 2)
                    index = lw_scene_atoi(tokens[1]);
                e = lw_scene_parse_envelope(s);
            } else {
                // Fewer channels than the count promised is a format error. The other way to get a
                // null envelope has its error set by lw_scene_parse_envelope.
                s->error = kLwErrFormat;
            }
            // One unreadable channel drops all those read before it, so an item does not end up
            // with part of its motion.
            if (!e) {
                lw_scene_free_envelopes(list);
                list = nullptr;
                break;
            }
            e->channel = index;
            lw_scene_append_envelope(&list, e);
        }
        // The item owns its list, so the old one is freed before the pointer is overwritten, as
        // happens when a motion keyword comes twice for one item.
        lw_scene_free_envelopes(target->channels);
        target->channels = list;
    }

    // The value holds class, index and server name. The class decides which record owns the
    // plug-in, then the lines up to the end keyword are appended to its data.
    void Plugin(char* value) {
        char* tokens[4];
        lw_scene_split_line(s, value, 3, tokens);
        const int32_t pluginClass = lw_scene_plugin_class(tokens[0]);
        const int32_t index = lw_scene_atoi(tokens[1]);
        // Stays null when the class is unknown to the switch or its record does not exist yet,
        // such as an object plug-in before any object. Nothing is created in that case.
        void* owner = nullptr;
        switch (pluginClass) {
        case kLwPluginItemMotion:
            owner = item;
            break;
        case kLwPluginDisplacement:
        case kLwPluginCustomObj:
        case kLwPluginObjReplacement:
            // The object record is the owner here, not its item, whereas an item motion plug-in
            // belongs to the item itself.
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
        // Unlisted classes are both created under kLwPluginOther and freed at the end of this
        // method; the real class is written into the record just after creation.
        const bool listed = pluginClass != kLwPluginOther && pluginClass != kLwPluginChannel;
        LwScenePlugin* p =
            lw_scene_new_plugin(s, owner, listed ? pluginClass : kLwPluginOther, index, tokens[2]);
        if (p)
            p->pluginClass = pluginClass;
        char line[kLwSceneLine];
        // The loop runs on even when no plug-in could be made, so the block's data lines are used
        // up here and are not taken for scene keywords by ReadLines.
        while (lw_scene_next_line(s, line) && !lw_scene_keyword_is(line, txt::LwKeyEndPlugin)) {
            if (!p)
                continue;
            char* first[2];
            lw_scene_split_line(s, line, 1, first);
            // The append gets the address of the data pointer and returns the new length, so
            // pointer and length have to be updated together.
            p->dataLength = lw_scene_append_text(s, &p->data, p->dataLength, first[0]);
        }
        if (!listed)
            lw_scene_free_plugins(p);
    }

    // Returning true ends the handling of the rule; false passes it on to ApplyOwn with the record
    // of its target. A new act that creates something belongs in this switch, because ApplyOwn is
    // for rules whose record already exists.
    bool ApplyCommand(const Rule& r, char* value) override {
        const Act act = Act(r.act);
        // Creation keywords need no current record.
        switch (act) {
        case Act::AddNullObject:
        case Act::LoadObjectLayer: {
            LwSceneItem* added = nullptr;
            if (act == Act::AddNullObject) {
                // A null object has no layer in the file, so 1 is passed; the whole value serves
                // as its name.
                added = lw_scene_add_item(s, Txt(txt::LwKeyAddNullObject), 1, value);
            } else {
                char* tokens[3];
                lw_scene_split_line(s, value, 2, tokens);
                // The layer number comes first in the value and the object file second, the
                // reverse of the order in which a reader might expect them.
                added =
                    lw_scene_add_item(s, Txt(txt::LwKeyLoadObjectLayer), lw_scene_atoi(tokens[0]), tokens[1]);
            }
            // Called for a failed allocation too, since TakeObject accepts null.
            TakeObject(added);
            return true;
        }
        case Act::AddCamera:
            // The new camera becomes the current item and current camera, so the camera rows that
            // follow in the file apply to it.
            AddItem(kLwItemCamera);
            return true;
        case Act::Plugin:
            Plugin(value);
            return true;
        default:
            return false;
        }
    }

    // The casts of base rely on the table: Name, Show and Motion are paired with item targets, and
    // Clip with a record that has a clip slot at r.field. Changing a row's target without checking
    // its act here would make a cast read the wrong type.
    void ApplyOwn(const Rule& r, char* base, char* value) override {
        const Act act = Act(r.act);
        switch (act) {
        case Act::Clip:
            // With no readable clip the slot keeps its present one; otherwise PutClip frees that
            // and takes ownership of the new clip.
            if (LwSceneClip* clip = lw_scene_parse_clip(s))
                PutClip(base, r.field, clip);
            break;
        case Act::Name:
            lw_scene_set_item_name(s, reinterpret_cast<LwSceneItem*>(base), value);
            break;
        case Act::Show:
            ShowItem(reinterpret_cast<LwSceneItem*>(base), value);
            break;
        case Act::Motion:
            Channels(reinterpret_cast<LwSceneItem*>(base));
            break;
        case Act::ExcludeLight:
            // The rule's target is ObjectItem, so objectItem is set here. The light is given as a
            // hexadecimal reference.
            lw_scene_exclude_light(s, objectItem, lw_scene_atox(value));
            break;
        case Act::TargetObject:
            // Builds an item reference from a plain object number: the item kind in the top four
            // bits, the number in the low sixteen. A value of 3 gives low bits 0x0003, and -1
            // gives 0xFFFF, the mask keeping its sign bits out of the kind. The shift is done
            // unsigned to avoid signed overflow.
            item->targetRef =
                int32_t((uint32_t(kLwItemObject) << 28) | (uint32_t(lw_scene_atoi(value)) & 0xFFFF));
            break;
        case Act::GoalObject:
            // Unlike the target, the goal is kept as the bare number from the file, without kind
            // bits.
            item->goalRef = lw_scene_atoi(value);
            break;
        case Act::FrameSize: {
            char* tokens[3];
            lw_scene_split_line(s, value, 2, tokens);
            // The field of view is refreshed once both sizes are in. The call is made here because
            // this row does not set updatesFov.
            cameraItem->camera->frameWidth = lw_scene_atoi(tokens[0]);
            cameraItem->camera->frameHeight = lw_scene_atoi(tokens[1]);
            lw_scene_update_camera_fov(s, cameraItem->camera);
            break;
        }
        case Act::MaskPosition: {
            char* tokens[5];
            lw_scene_split_line(s, value, 4, tokens);
            // The four numbers come as left, top, width and height, so the last two are sizes and
            // not the right and bottom edges.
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
    }
};

} // namespace

// Clears the error, reads the remaining lines into the scene and returns the error the scene ends
// with. Records read before an error stay in the scene, which owns them.
int32_t lw_scene_parse_v3(LwScene* s) {
    s->error = kLwOk;
    Parser parser{s};
    parser.ReadLines(kRules, std::size(kRules));
    // Bone owners are looked up after the last line is read, when the item list is complete and
    // the parent references are stored; during reading a bone's parent line may still be to come.
    // A bone without an owner gets 0.
    for (LwSceneItem* i = s->items; i; i = i->next) {
        if (i->kind != kLwItemBone || !i->bone)
            continue;
        LwSceneItem* owner = lw_scene_bone_owner(s, i);
        i->bone->ownerId = owner ? owner->id : 0;
    }
    return s->error;
}

// Reads one block: the opening line, a key count, the keys, the behaviours and any channel
// handlers. The caller owns the result. Null means the scene's error has been set and the partly
// read envelope freed.
LwSceneEnvelope* lw_scene_parse_envelope(LwScene* s) {
    auto* env = new (std::nothrow) LwSceneEnvelope;
    if (!env) {
        s->error = kLwErrMemory;
        return nullptr;
    }
    char line[kLwSceneLine];
    char* tokens[11];
    // Shared way out once env exists: it frees the envelope with the keys read so far, so the
    // returns below need no cleanup of their own.
    auto fail = [&](int32_t error) {
        s->error = error;
        lw_scene_free_envelopes(env);
        return nullptr;
    };
    // The token count is tested before the tokens are compared, so the order of these conditions
    // matters.
    if (!lw_scene_next_line(s, line) || lw_scene_split_line(s, line, 2, tokens) < 2 ||
        !lw_scene_keyword_is(tokens[0], txt::LwKeyOpenBrace) ||
        !lw_scene_value_is(tokens[1], txt::LwKeyEnvelope))
        return fail(kLwErrFormat);
    if (!lw_scene_next_line(s, line))
        return fail(kLwErrFormat);
    lw_scene_split_line(s, line, 1, tokens);
    // Keys are made one per line read, so a huge count cannot reserve memory the file does not fill.
    const int32_t count = lw_scene_atoi(tokens[0]);
    for (int32_t i = 0; i < count; ++i) {
        // A key line has ten tokens: one that is not read, the value, the time, the shape and six
        // parameters in tokens 4 to 9. A shorter line rejects the whole envelope, not just that
        // key.
        if (!lw_scene_next_line(s, line) || lw_scene_split_line(s, line, 10, tokens) < 10)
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
    if (lw_scene_next_line(s, line) && lw_scene_split_line(s, line, 3, tokens) == 3 &&
        lw_scene_keyword_is(tokens[0], txt::LwKeyBehaviors)) {
        env->pre = lw_scene_atoi(tokens[1]);
        env->post = lw_scene_atoi(tokens[2]);
    }
    // The envelope's own opening brace has been read, hence the start at 1. Nested blocks of other
    // kinds are walked through by counting braces, with their lines ignored.
    int depth = 1;
    LwScenePlugin* open = nullptr;
    int openDepth = 0;
    // The block ends at its closing brace or at the end of the file.
    while (depth > 0 && lw_scene_next_line(s, line)) {
        if (std::strchr(line, '{')) {
            ++depth;
            if (lw_scene_split_line(s, line, 2, tokens) == 2 &&
                lw_scene_value_is(tokens[1], txt::LwKeyChannelHandler)) {
                // Emptied first, so a file that ends here gives an empty server name; the index
                // below likewise stays 0.
                char server[kLwSceneText] = {};
                char text[kLwSceneLine];
                if (lw_scene_next_line(s, text))
                    first_token_unquoted(text, server, kLwSceneText);
                int32_t index = 0;
                read_int_line(s, index);
                // The plug-in belongs to the envelope and collects the lines that follow. If it
                // could not be made, open is null and those lines are skipped.
                open = lw_scene_new_plugin(s, env, kLwPluginChannel, index, server);
                openDepth = depth;
            }
        } else if (std::strchr(line, '}')) {
            // Compared before depth goes down, so only the brace of the handler itself closes it.
            // A handler opened at depth 2 with a block inside reaches 3; the first closing brace
            // is seen at 3 and leaves it open, the next at 2 ends it.
            if (open && depth == openDepth)
                open = nullptr;
            --depth;
        } else if (open) {
            lw_scene_split_line(s, line, 1, tokens);
            open->dataLength = lw_scene_append_text(s, &open->data, open->dataLength, tokens[0]);
        }
    }
    // The cached key starts at the first one, and the tangents are worked out last, when the whole
    // key list is in place.
    env->cached = env->first;
    lw_scene_store_tangents(env);
    return env;
}

// Null has two meanings: the next line does not open a clip block, which leaves the error alone,
// or memory ran out, which sets it. In the first case that line has been used up. The caller owns
// the clip.
LwSceneClip* lw_scene_parse_clip(LwScene* s) {
    char line[kLwSceneLine];
    char* tokens[7];
    if (!lw_scene_next_line(s, line) || lw_scene_split_line(s, line, 2, tokens) < 2 ||
        !lw_scene_keyword_is(tokens[0], txt::LwKeyOpenBrace) || !lw_scene_value_is(tokens[1], txt::LwKeyClip))
        return nullptr;
    auto* clip = new (std::nothrow) LwSceneClip;
    if (!clip) {
        s->error = kLwErrMemory;
        return nullptr;
    }
    // Used only after a failed allocation, hence the fixed error. The parts already hung on the
    // clip are freed with it.
    auto fail = [&]() {
        s->error = kLwErrMemory;
        lw_scene_free_clip(clip);
        return nullptr;
    };
    int depth = 1;
    while (depth > 0 && lw_scene_next_line(s, line)) {
        if (std::strchr(line, '{')) {
            // The part readers below stop before their part's closing brace, so it comes back to
            // this loop and takes depth from 2 to 1; the clip's own brace then takes it to 0.
            // Lines they do read are not searched for braces, so a file name may contain one.
            ++depth;
            lw_scene_split_line(s, line, 2, tokens);
            const char* part = tokens[1];
            if (lw_scene_value_is(part, txt::LwKeyStill)) {
                // Each source part sets the kind, so with several in one clip the last decides it.
                clip->kind = kLwClipStill;
                read_file_name(s, clip->stillFile, kLwSceneText);
            } else if (lw_scene_value_is(part, txt::LwKeyReference)) {
                clip->kind = kLwClipReference;
                // The new record is allocated before the old one is deleted, so on failure the
                // clip still holds a valid pointer for fail() to free. The sequence and animation
                // parts follow the same order.
                auto* ref = new (std::nothrow) LwClipReference;
                if (!ref)
                    return fail();
                delete clip->reference;
                clip->reference = ref;
                read_int_line(s, ref->value);
                for (auto& text : ref->texts)
                    read_file_name(s, text, kLwSceneText);
            } else if (lw_scene_value_is(part, txt::LwKeySequence)) {
                clip->kind = kLwClipSequence;
                auto* seq = new (std::nothrow) LwClipSequence;
                if (!seq)
                    return fail();
                delete clip->sequence;
                clip->sequence = seq;
                // The file gives one value per line: the bytes, the words, the prefix, then the
                // suffix, so these loops must keep their order. A value missing at the end of the
                // file leaves the field's default, and a larger one is cut to its low bits: 260 is
                // stored in a byte as 4.
                int32_t v = 0;
                for (auto& b : seq->byteValues)
                    if (read_int_line(s, v))
                        b = uint8_t(v);
                for (auto& w : seq->wordValues)
                    if (read_int_line(s, v))
                        w = uint16_t(v);
                read_file_name(s, seq->prefix, kLwSceneText);
                // The suffix is plain text, so it is unquoted but does not go through the path
                // conversion used for the prefix.
                if (lw_scene_next_line(s, line))
                    first_token_unquoted(line, seq->suffix, kLwSceneText);
            } else if (lw_scene_value_is(part, txt::LwKeyAnimation)) {
                clip->kind = kLwClipAnimation;
                auto* anim = new (std::nothrow) LwClipAnimation;
                if (!anim)
                    return fail();
                delete clip->animation;
                clip->animation = anim;
                read_file_name(s, anim->fileName, kLwSceneText);
                // A server name is not a path either and is copied as written.
                if (lw_scene_next_line(s, line))
                    first_token_unquoted(line, anim->serverName, kLwSceneText);
                int32_t v = 0;
                if (read_int_line(s, v))
                    anim->value = uint16_t(v);
            } else {
                // The two arrays are matched by position: key i fills slot i. A new adjustment
                // needs an entry at the same place in both and a higher loop limit.
                const TextId adjustKeys[] = {txt::LwKeyBrightness, txt::LwKeyContrast, txt::LwKeyHue,
                                             txt::LwKeyGamma, txt::LwKeySaturation};
                LwClipAdjust** slots[] = {&clip->brightness, &clip->contrast, &clip->hue, &clip->gamma,
                                          &clip->saturation};
                for (int i = 0; i < 5; ++i) {
                    if (lw_scene_value_is(part, adjustKeys[i])) {
                        LwClipAdjust* adjust = parse_adjust(s);
                        if (!adjust)
                            return fail();
                        // Ownership passes to the clip at once, so a later failure in this block
                        // frees the adjustment along with it.
                        replace_adjust(*slots[i], adjust);
                        break;
                    }
                }
            }
        } else if (std::strchr(line, '}')) {
            --depth;
        } else if (std::strstr(line, Txt(txt::LwKeyFlags))) {
            // These keywords are searched for anywhere in the line, and the first match in this
            // chain wins. The flags are hexadecimal, the negative and alpha mode values decimal.
            lw_scene_split_line(s, line, 2, tokens);
            clip->flags = lw_scene_atox(tokens[1]);
        } else if (std::strstr(line, Txt(txt::LwKeyNegative))) {
            lw_scene_split_line(s, line, 2, tokens);
            clip->negative = lw_scene_atoi(tokens[1]);
        } else if (std::strstr(line, Txt(txt::LwKeyAlphaMode))) {
            lw_scene_split_line(s, line, 2, tokens);
            clip->alphaMode = lw_scene_atoi(tokens[1]);
        } else if (std::strstr(line, Txt(txt::LwKeyTimes))) {
            // The keyword is token 0; tokens 1 to 3 are stored as floats, 4 and 5 as integers.
            lw_scene_split_line(s, line, 6, tokens);
            for (int i = 0; i < 3; ++i)
                clip->times[i] = float(lw_scene_atof(tokens[1 + i]));
            clip->timeValues[0] = lw_scene_atoi(tokens[4]);
            clip->timeValues[1] = lw_scene_atoi(tokens[5]);
        }
    }
    // Also reached when the file ends before the closing brace: the clip then holds what was read,
    // the other fields keeping their initial values.
    return clip;
}
