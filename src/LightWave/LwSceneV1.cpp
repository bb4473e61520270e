// The version-1 scene grammar: the older keyword set, colours as integers 0-255, motions as one
// block of nine-value keys, items that name their parents by number.
#include "LightWave/LwScene.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "LightWave/LwSceneKeywords.h"

#include <cmath>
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
    // The values after this one count up from Store::Own, so one act field in a rule can hold
    // either kind, and they have to fit in a byte.
    Clip = uint8_t(Store::Own), // a still clip named by the value
    PreviewFirst,
    PreviewLast,
    PreviewStep,
    AddObject,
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

// Lets an act of this grammar travel in the table as a Store; ApplyCommand and ApplyOwn cast it
// back.
constexpr Store own(Act a) {
    return Store(a);
}

// Byte offsets let one table address fields of different structs. The struct named here must be
// the one the row's Target stands for, or the value would land in the wrong place.
#define F(T, m) offsetof(T, m)

// Rows with an own act and Target::Scene are carried out by ApplyCommand, the other own acts by
// ApplyOwn, so a new act needs a row and a case in the matching function. The RealEnv and DegEnv
// rows carry a second offset, for the envelope that can replace the plain number.
const Rule kRules[] = {
    {txt::LwKeyPreviewFirstFrame, Target::Scene, own(Act::PreviewFirst)},
    {txt::LwKeyPreviewLastFrame, Target::Scene, own(Act::PreviewLast)},
    {txt::LwKeyPreviewFrameStep, Target::Scene, own(Act::PreviewStep)},
    {txt::LwKeyLoadObject, Target::Scene, own(Act::AddObject)},
    {txt::LwKeyAddNullObject, Target::Scene, own(Act::AddObject)},
    {txt::LwKeyBoneName, Target::Scene, own(Act::BoneName)},
    {txt::LwKeyLightName, Target::Scene, own(Act::LightName)},
    {txt::LwKeyShowObject, Target::Scene, own(Act::ShowObject)},
    {txt::LwKeyShowBone, Target::Scene, own(Act::ShowBone)},
    {txt::LwKeyShowLight, Target::Scene, own(Act::ShowLight)},
    {txt::LwKeyShowCamera, Target::Scene, own(Act::ShowCamera)},
    {txt::LwKeyObjectMotion, Target::Scene, own(Act::ObjectMotion)},
    {txt::LwKeyBoneMotion, Target::Scene, own(Act::BoneMotion)},
    {txt::LwKeyLightMotion, Target::Scene, own(Act::LightMotion)},
    {txt::LwKeyCameraMotion, Target::Scene, own(Act::CameraMotion)},
    {txt::LwKeyPlugin, Target::Scene, own(Act::Plugin)},
    {txt::LwKeyV1PivotPoint, Target::Item, Store::Reals3, F(LwSceneItem, pivotPosition)},
    {txt::LwKeyV1ParentObject, Target::Item, own(Act::ParentObject)},
    {txt::LwKeyTargetObject, Target::Item, own(Act::TargetObject)},
    {txt::LwKeyGoalObject, Target::Item, own(Act::GoalObject)},
    {txt::LwKeyV1PathAlignment, Target::Item, own(Act::PathAlignment)},
    {txt::LwKeyV1LookAheadFrames, Target::Item, own(Act::LookAheadFrames)},
    {txt::LwKeyV1Metamorph, Target::Object, Store::RealEnv, F(LwSceneObject, morphAmount),
     F(LwSceneObject, morphAmountEnvelope)},
    {txt::LwKeyV1ObjDissolve, Target::Object, Store::RealEnv, F(LwSceneObject, objectDissolve),
     F(LwSceneObject, objectDissolveEnvelope)},
    {txt::LwKeyV1LightFalloff, Target::Light, Store::Int, F(LwSceneLight, falloffType)},
    {txt::LwKeyV1NoDiffuse, Target::Light, Store::NotFlag, F(LwSceneLight, affectDiffuse)},
    {txt::LwKeyV1NoSpecular, Target::Light, Store::NotFlag, F(LwSceneLight, affectSpecular)},
    {txt::LwKeyV1LgtIntensity, Target::Light, Store::RealEnv, F(LwSceneLight, intensity),
     F(LwSceneLight, intensityEnvelope)},
    {txt::LwKeyV1ConeAngle, Target::Light, Store::DegEnv, F(LwSceneLight, coneAngle),
     F(LwSceneLight, coneAngleEnvelope)},
    {txt::LwKeyV1EdgeAngle, Target::Light, Store::DegEnv, F(LwSceneLight, edgeAngle),
     F(LwSceneLight, edgeAngleEnvelope)},
    {txt::LwKeyLightColor, Target::Light, Store::Colour, F(LwSceneLight, colour)},
    {txt::LwKeyV1CustomPixelRatio, Target::Camera, Store::Real, F(LwSceneCamera, pixelAspect)},
    {txt::LwKeyZoomFactor, Target::Camera, own(Act::ZoomFactor)},
    {txt::LwKeyV1CustomSize, Target::Camera, own(Act::CustomSize)},
    {txt::LwKeyV1Resolution, Target::Camera, own(Act::Resolution)},
    {txt::LwKeyV1PixelAspectRatio, Target::Camera, own(Act::PixelAspectRatio)},
    {txt::LwKeyV1FilmSize, Target::Camera, own(Act::FilmSize)},
    {txt::LwKeyFogColor, Target::Fog, Store::Colour, F(LwFogSettings, colour)},
    {txt::LwKeyBackdropColor, Target::Backdrop, Store::Colour, F(LwBackdrop, backdropColour)},
    {txt::LwKeyZenithColor, Target::Backdrop, Store::Colour, F(LwBackdrop, zenithColour)},
    {txt::LwKeySkyColor, Target::Backdrop, Store::Colour, F(LwBackdrop, skyColour)},
    {txt::LwKeyGroundColor, Target::Backdrop, Store::Colour, F(LwBackdrop, groundColour)},
    {txt::LwKeyNadirColor, Target::Backdrop, Store::Colour, F(LwBackdrop, nadirColour)},
    {txt::LwKeyLowClipColor, Target::Compositing, Store::Colour, F(LwCompositing, lowClipColour)},
    {txt::LwKeyHighClipColor, Target::Compositing, Store::Colour, F(LwCompositing, highClipColour)},
    {txt::LwKeyBGImage, Target::Compositing, own(Act::Clip), F(LwCompositing, background)},
    {txt::LwKeyFGImage, Target::Compositing, own(Act::Clip), F(LwCompositing, foreground)},
    {txt::LwKeyFGAlphaImage, Target::Compositing, own(Act::Clip), F(LwCompositing, foregroundAlpha)},
    {txt::LwKeyAmbientColor, Target::GlobalLighting, Store::Colour, F(LwGlobalLighting, ambientColour)},
    {txt::LwKeyV1AmbIntensity, Target::GlobalLighting, Store::RealEnv, F(LwGlobalLighting, ambientIntensity),
     F(LwGlobalLighting, ambientIntensityEnvelope)},
};

#undef F

// The current items are inherited members, so the order of keywords in the file decides which item
// a value reaches.
struct Parser final : LwSceneKeywords {
    using LwSceneKeywords::LwSceneKeywords;

    // These record that a keyword was seen, since no number could stand for "not given".
    // lw_scene_parse_v1 reads them once all lines are in.
    bool previewFirstGiven = false;
    bool previewLastGiven = false;
    bool previewStepGiven = false;

    // Angles are converted after parsing because the envelope reader does not know what its values
    // measure. Only the key values are scaled; times and curve parameters stay as read. A failed
    // read returns null with the error already set.
    LwSceneEnvelope* ReadEnvelope(bool degrees) override {
        LwSceneEnvelope* env = lw_scene_parse_envelope_v1(s);
        if (env && degrees)
            for (LwSceneKey* k = env->first; k; k = k->next)
                k->value *= kLwSceneDegrees;
        return env;
    }

    // Creates the camera on first use and returns the same one afterwards. When creation fails,
    // the current item is left as it was.
    LwSceneItem* Camera() {
        if (!cameraItem) {
            cameraItem = lw_scene_new_item(s, kLwItemCamera);
            if (!cameraItem) {
                s->error = kLwErrMemory;
                return nullptr;
            }
            lw_scene_set_item_name(s, cameraItem, Txt(txt::LwKeyV1CameraName));
        }
        // Done on each call, not just the first, so that item keywords and motion plug-ins after a
        // camera line go to the camera even if another item was current before.
        item = cameraItem;
        return cameraItem;
    }

    // Takes over the parsed motion. A second motion block for the same item replaces the first.
    void Motion(LwSceneItem* target) {
        LwMotion* motion = lw_scene_parse_motion_v1(s, target);
        // Without its item the block is still read, so that its lines are not taken for keywords.
        if (!motion || !target) {
            lw_scene_free_motion(motion);
            return;
        }
        lw_scene_free_motion(target->motion);
        target->motion = motion;
        // The channels are derived from the motion, which stays on the item beside them. If the
        // conversion fails, the old channels are still released and the item is left with none, so
        // stale channels never sit beside a new motion.
        if (s->flags & kLwSceneConvertMotions) {
            LwSceneEnvelope* channels = lw_scene_motion_to_channels(s, motion);
            if (!channels)
                s->error = kLwErrMemory;
            lw_scene_free_envelopes(target->channels);
            target->channels = channels;
        }
    }

    // The value holds the handler name, the index and the server name; the lines after it up to
    // the end keyword are the plug-in's own data.
    void Plugin(char* value) {
        char* tokens[4];
        lw_scene_split_line(s, value, 3, tokens);
        int32_t pluginClass = kLwPluginOther;
        // The scene stands in as owner for a handler not recognised below, so that the owner test
        // passes and the block takes the ordinary path until it is dropped at the end.
        void* owner = s;
        if (lw_scene_keyword_is(tokens[0], txt::LwKeyItemMotionHandler)) {
            pluginClass = kLwPluginItemMotion;
            // A motion plug-in goes to whichever item is current, be it object, bone, light or
            // camera.
            owner = item;
        } else if (lw_scene_keyword_is(tokens[0], txt::LwKeyDisplacementHandler)) {
            pluginClass = kLwPluginDisplacement;
            // The object part is passed, not its item, because lw_scene_new_plugin casts this
            // pointer to LwSceneObject.
            owner = objectItem ? objectItem->object : nullptr;
        } else if (lw_scene_keyword_is(tokens[0], txt::LwKeyPixelFilterHandler)) {
            pluginClass = kLwPluginPixelFilter;
            owner = s->imageProcessing;
        } else if (lw_scene_keyword_is(tokens[0], txt::LwKeyImageFilterHandler)) {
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
        // Also ends at the end of the file when no end keyword comes. dataLength is both the
        // length so far and the place where the next line is added, so the returned length must be
        // stored each time.
        while (lw_scene_next_line(s, line) && !lw_scene_keyword_is(line, txt::LwKeyEndPlugin))
            if (p)
                p->dataLength = lw_scene_append_text(s, &p->data, p->dataLength, line);
        // A plug-in of no class belongs to no list: its block is read and dropped.
        if (pluginClass == kLwPluginOther)
            lw_scene_free_plugins(p);
    }

    // Frames per second as a divisor; a file's zero or negative rate would divide by zero.
    double Rate() const { return s->framesPerSecond > 0 ? s->framesPerSecond : 30.0; }

    // Returns true when the act was dealt with, even if it set an error, and false for acts that
    // belong to ApplyOwn.
    bool ApplyCommand(const Rule& r, char* value) override {
        const Act act = Act(r.act);
        switch (act) {
        case Act::PreviewFirst:
            s->previewFirstFrame = lw_scene_atoi(value);
            previewFirstGiven = true;
            return true;
        case Act::PreviewLast:
            s->previewLastFrame = lw_scene_atoi(value);
            previewLastGiven = true;
            return true;
        case Act::PreviewStep:
            s->previewFrameStep = lw_scene_atoi(value);
            previewStepGiven = true;
            return true;
        case Act::AddObject:
            // Two keywords share this act. Passing on the text of r.key is what tells a loaded
            // object from a null object.
            TakeObject(lw_scene_add_item(s, Txt(r.key), 1, value));
            return true;
        case Act::BoneName:
            lw_scene_set_item_name(s, boneItem, value);
            return true;
        case Act::LightName:
            lw_scene_set_item_name(s, lightItem, value);
            return true;
        case Act::ShowObject:
        case Act::ShowBone:
        case Act::ShowLight:
        case Act::ShowCamera: {
            // Camera() stands in the last branch so that it runs for ShowCamera alone; calling it
            // up front would create a camera, and make it current, on a ShowObject line.
            LwSceneItem* target = act == Act::ShowObject  ? objectItem
                                  : act == Act::ShowBone  ? boneItem
                                  : act == Act::ShowLight ? lightItem
                                                          : Camera();
            ShowItem(target, value);
            return true;
        }
        case Act::ObjectMotion:
            Motion(objectItem);
            return true;
        case Act::BoneMotion:
            Motion(boneItem);
            return true;
        case Act::LightMotion:
            Motion(lightItem);
            return true;
        case Act::CameraMotion:
            // No keyword in the table adds a camera, so the first camera line brings it into
            // being.
            Motion(Camera());
            return true;
        case Act::Plugin:
            Plugin(value);
            return true;
        default:
            return false;
        }
    }

    // The base pointer is the start of the struct named by the rule's Target. The casts to
    // LwSceneCamera below hold only because those rows say Target::Camera.
    void ApplyOwn(const Rule& r, char* base, char* value) override {
        const Act act = Act(r.act);
        char* tokens[4];
        switch (act) {
        // One case serves background, foreground and alpha: r.field tells PutClip which slot of
        // the compositing block to fill.
        case Act::Clip: {
            auto* clip = new (std::nothrow) LwSceneClip;
            if (!clip) {
                s->error = kLwErrMemory;
                break;
            }
            clip->kind = kLwClipStill;
            lw_scene_copy_text(clip->stillFile, kLwSceneText, value);
            PutClip(base, r.field, clip);
            break;
        }
        case Act::ParentObject:
            // This is still the file's own number, with 0 for no parent. It cannot be resolved
            // yet, as the item may come later in the file; lw_scene_finish_v1 turns it into a
            // reference.
            item->parentRef = lw_scene_atoi(value);
            break;
        case Act::TargetObject:
            item->targetRef = lw_scene_atoi(value);
            // Target, goal and path alignment write the same three controllers, so the last such
            // line decides, while a targetRef set earlier stays.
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
            // Converts frames to seconds with the frame rate known at this line: 15 frames at 30
            // per second give 0.5. A rate read later does not rescale it.
            item->lookAhead = lw_scene_atoi(value) / Rate();
            break;
        case Act::ZoomFactor: {
            // Version 1 has no zoom envelope: the value is then ignored and no block follows.
            if (lw_scene_value_is(value, txt::LwKeyEnvelopeValue))
                break;
            auto* c = reinterpret_cast<LwSceneCamera*>(base);
            c->zoomFactor = lw_scene_atof(value);
            // Has to follow the store, so that the update works from the new zoom.
            lw_scene_update_camera_fov(s, c);
            break;
        }
        case Act::CustomSize: {
            auto* c = reinterpret_cast<LwSceneCamera*>(base);
            lw_scene_split_line(s, value, 2, tokens);
            c->frameWidth = lw_scene_atoi(tokens[0]);
            c->frameHeight = lw_scene_atoi(tokens[1]);
            // Zero marks a size given outright. A later PixelAspectRatio line then leaves width
            // and height alone, as it computes them only for a multiplier above zero.
            c->resolutionMultiplier = 0;
            lw_scene_update_camera_fov(s, c);
            break;
        }
        // Only the multiplier is stored. The frame size follows from it when a PixelAspectRatio
        // line comes afterwards. Codes -1 to 3 double from 0.25 to 4; any other code gives 0,
        // which keeps the frame size as it is.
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
            // The row is the number in the file: pixel aspect, then the frame size at multiplier
            // 1. Number 1 with multiplier 0.5 gives aspect 0.9 and a frame of 360 by 243.
            static const Format kFormats[] = {
                {0.859, 752, 480}, {0.9, 720, 486}, {1.0, 640, 480}, {1.019, 752, 576}, {1.067, 720, 576},
            };
            auto* c = reinterpret_cast<LwSceneCamera*>(base);
            const int32_t n = lw_scene_atoi(value);
            // A number outside the table keeps the pixel aspect and takes 640 by 480 as the base,
            // so multiplier 2 gives 1280 by 960.
            int32_t width = 640, height = 480;
            if (n >= 0 && n < 5) {
                c->pixelAspect = kFormats[n].aspect;
                width = kFormats[n].width;
                height = kFormats[n].height;
            }
            if (c->resolutionMultiplier > 0) {
                // The casts drop fractions: 486 lines at multiplier 0.25 are 121.5 and become 121.
                c->frameWidth = int32_t(c->resolutionMultiplier * width);
                c->frameHeight = int32_t(c->resolutionMultiplier * height);
            }
            lw_scene_update_camera_fov(s, c);
            break;
        }
        case Act::FilmSize: {
            // The film number is the index, so the order is fixed by the format: 2 gives 0.015. A
            // number outside the table leaves the aperture as it was.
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
    // Keeps the count within the nine doubles that out holds and the token array: 12 announced
    // values are read as 9, and -3 as 0.
    const int32_t n = values < 1 ? 0 : values > 9 ? 9 : values;
    // The values line is consumed even when n is 0; otherwise it would be taken for the key line
    // and each later pair would be read one line off.
    if (!lw_scene_next_line(s, line))
        return false;
    lw_scene_split_line(s, line, n < 1 ? 1 : n, tokens);
    // An empty token writes nothing. A motion line with just three numbers thus moves the item and
    // keeps the caller's zero turn and unit scale.
    for (int32_t i = 0; i < n; ++i)
        if (tokens[i][0])
            out[i] = lw_scene_atof(tokens[i]);
    if (!lw_scene_next_line(s, line))
        return false;
    *key = KeyLine{};
    // The fields are taken all or none, so a cut line cannot pair a real frame with a default
    // curve. The test of the last token rejects a fifth field that is present but empty.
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
    // The order of the tests matters: line is filled only if the read succeeds, and tokens only by
    // the split. The number is taken from the slot after the one field asked for. Without a match
    // the caller's default stands.
    if (lw_scene_next_line(s, line) && lw_scene_split_line(s, line, 1, tokens) >= 1 &&
        lw_scene_keyword_is(tokens[0], txt::LwKeyV1EndBehavior))
        *behaviour = lw_scene_atoi(tokens[1]);
}

} // namespace

// Runs in three steps: read all lines, fill in what the file left out, then resolve item numbers.
// An error does not stop the later steps, and the scene keeps what was read, so the caller has to
// check the result.
int32_t lw_scene_parse_v1(LwScene* s) {
    s->error = kLwOk;
    Parser parser{s};
    parser.ReadLines(kRules, std::size(kRules));
    // Waits until the whole file is read, because the scene's frame range may come after any other
    // line.
    if (!parser.previewFirstGiven)
        s->previewFirstFrame = s->firstFrame;
    if (!parser.previewLastGiven)
        s->previewLastFrame = s->lastFrame;
    if (!parser.previewStepGiven)
        s->previewFrameStep = s->frameStep;
    // Comes last because a parent or target number may name an item that appears later in the
    // file.
    lw_scene_finish_v1(s);
    return s->error;
}

// Reads the number of values per key, the number of keys, two lines for each key and one closing
// line. The caller owns the result. On null, s->error is set and the partly built motion is
// already freed.
LwMotion* lw_scene_parse_motion_v1(LwScene* s, LwSceneItem* item) {
    auto* motion = new (std::nothrow) LwMotion;
    if (!motion) {
        s->error = kLwErrMemory;
        return nullptr;
    }
    // Keys are linked as soon as they are made, so freeing the motion releases those read so far
    // too.
    auto fail = [&](int32_t error) {
        s->error = error;
        lw_scene_free_motion(motion);
        return nullptr;
    };
    char line[kLwSceneLine];
    if (!lw_scene_next_line(s, line))
        return fail(kLwErrFormat);
    const int32_t values = lw_scene_atoi(line);
    // Clamped just as read_key_lines does, so the item never announces more channels than a key
    // holds. The item is null when the block is read only to get past it.
    if (item)
        item->channelCount = values < 0 ? 0 : values > 9 ? 9 : values;
    if (!lw_scene_next_line(s, line))
        return fail(kLwErrFormat);
    // Zero or a negative count skips the loop and gives a motion without keys; the closing line is
    // still read.
    const int32_t count = lw_scene_atoi(line);
    for (int32_t i = 0; i < count; ++i) {
        // Values a short line leaves out: no move, no turn, unit scale.
        double v[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
        KeyLine key;
        if (!read_key_lines(s, values, v, &key))
            return fail(kLwErrFormat);
        // Made only after both of its lines are read, so a file that ends within a key leaves no
        // unlinked record behind.
        auto* k = new (std::nothrow) LwMotionKey;
        if (!k)
            return fail(kLwErrMemory);
        k->frame = key.frame;
        // Values 3 to 5 are the turns and are converted from degrees; the moves before them and
        // the scales after them are kept as read.
        for (int c = 0; c < 9; ++c)
            k->values[c] = c >= 3 && c < 6 ? v[c] * kLwSceneDegrees : v[c];
        k->tension = key.tension;
        k->continuity = key.continuity;
        k->bias = key.bias;
        k->linear = key.linear;
        // The new key takes the old tail as prev before last moves on to it. Keys keep the order
        // of the file; they are not sorted by frame.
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

// Has the same block layout as a motion, but takes one value from each key and leaves it unscaled;
// ReadEnvelope converts angles afterwards. The caller owns the result.
LwSceneEnvelope* lw_scene_parse_envelope_v1(LwScene* s) {
    auto* env = new (std::nothrow) LwSceneEnvelope;
    if (!env) {
        s->error = kLwErrMemory;
        return nullptr;
    }
    // The block has a single end behaviour, which goes to post, so the side before the first key
    // is fixed here.
    env->pre = kLwBehaviourConstant;
    auto fail = [&](int32_t error) {
        s->error = error;
        lw_scene_free_envelopes(env);
        return nullptr;
    };
    char line[kLwSceneLine];
    if (!lw_scene_next_line(s, line))
        return fail(kLwErrFormat);
    const int32_t values = lw_scene_atoi(line);
    if (!lw_scene_next_line(s, line))
        return fail(kLwErrFormat);
    // Keys are made one per line pair read, so a huge count reserves nothing the file does not fill.
    const int32_t count = lw_scene_atoi(line);
    const double rate = s->framesPerSecond > 0 ? s->framesPerSecond : 30.0;
    for (int32_t i = 0; i < count; ++i) {
        // Nine slots although one is used, because read_key_lines may write as many values as the
        // block announces, up to nine.
        double v[9] = {};
        KeyLine key;
        if (!read_key_lines(s, values, v, &key))
            return fail(kLwErrFormat);
        LwKeyValues k;
        k.value = v[0];
        // Envelope keys are timed in seconds, unlike motion keys, which keep their frame: frame 45
        // at 30 per second becomes 1.5.
        k.time = key.frame / rate;
        // Any nonzero flag means linear. The three curve parameters are stored either way.
        k.shape = key.linear != 0 ? kLwShapeLinear : kLwShapeTcb;
        k.p[0] = key.tension;
        k.p[1] = key.continuity;
        k.p[2] = key.bias;
        if (!lw_scene_envelope_append(env, k))
            return fail(kLwErrMemory);
    }
    read_end_behaviour(s, &env->post);
    // Set once the keys are in, since first has no key to point to before that. An envelope
    // without keys leaves it null.
    env->cached = env->first;
    return env;
}

// Replaces the numbers read from the file by item references in the same fields. It must run once
// per scene, since a second pass would take finished references for file numbers.
void lw_scene_finish_v1(LwScene* s) {
    for (LwSceneItem* i = s->items; i; i = i->next) {
        if (i->kind == kLwItemBone && i->bone) {
            LwSceneItem* owner = lw_scene_bone_owner(s, i);
            i->bone->ownerId = owner ? owner->id : 0;
            // A bone's parent number counts within the bones of its owner: 3 looks for bone number
            // 3 of that object. With 0 the bone hangs directly from the owner, and a bone without
            // an owner gets 0.
            LwSceneItem* parent =
                i->parentRef != 0 ? lw_scene_nth_item(s, owner, i->parentRef, kLwItemBone) : owner;
            i->parentRef = parent ? lw_scene_item_ref(s, parent) : 0;
        } else {
            // For the other items the number counts objects across the whole scene, which the null
            // container asks for. Zero means none and is left alone.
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
        // With A under B and B under A, the walk from A meets A again and clears its parent. The
        // walk from B then reaches A and ends, so B keeps its place under A and just one link is
        // lost.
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
