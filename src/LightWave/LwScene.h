// The in-memory LightWave scene (text LWSC files, versions 1 and 3): frame settings, the ordered
// item list (objects, lights, cameras, bones) with pivots, references, motion channels and kind
// data, the five scene settings blocks and the plug-in records. The library is procedural: every
// operation takes the scene first; the record also carries its operation table.
#pragma once

#include "LightWave/LwEnvelope.h"
#include "LightWave/LwObject.h"

#include <cstdint>

struct PackFile;
struct LwMemoryTracker;
struct LwScene;

constexpr int kLwSceneText = 256;
// Size of the parsers' line buffers.
constexpr int kLwSceneLine = 1024;
// Degrees to radians as the scene files' angles are converted.
constexpr double kLwSceneDegrees = 0.01745329251994;

enum LwItemKind : int32_t {
    kLwItemObject = 1,
    kLwItemLight = 2,
    kLwItemCamera = 3,
    kLwItemBone = 4,
};

enum LwParamKind : int32_t {
    kLwParamPosition = 1,
    kLwParamRotation = 5,
    kLwParamScale = 6,
    kLwParamPivotPosition = 7,
    kLwParamPivotRotation = 12,
};

enum LwController : int32_t {
    kLwControlKeyframes = 0,
    kLwControlTarget = 1,
    kLwControlAlignToPath = 2,
    kLwControlIk = 3,
};

enum LwPluginClass : int32_t {
    kLwPluginOther = 0,
    kLwPluginItemMotion = 1,
    kLwPluginDisplacement = 2,
    kLwPluginChannel = 3,
    kLwPluginVolumetric = 4,
    kLwPluginEnvironment = 5,
    kLwPluginPixelFilter = 6,
    kLwPluginImageFilter = 7,
    kLwPluginCustomObj = 8,
    kLwPluginObjReplacement = 9,
    kLwPluginMaster = 10,
};

enum LwClipKind : int32_t {
    kLwClipStill = 0,
    kLwClipSequence = 1,
    kLwClipAnimation = 2,
    kLwClipReference = 3,
};

// LwScene::flags
constexpr int32_t kLwSceneLoadObjects = 0x01;    // load each object item's file while parsing
constexpr int32_t kLwSceneConvertMotions = 0x02; // version-1 motions also become channels

// LwSceneItem::loadStatus when the item's object file failed to load.
constexpr int32_t kLwItemLoadFailed = 2;

struct LwScenePlugin {
    int32_t pluginClass = 0;
    int32_t index = 0;
    char serverName[kLwSceneText] = {};
    int32_t dataLength = 0; // bytes used in data
    char* data = nullptr;   // malloc'd; NUL-terminated texts back to back
    LwScenePlugin* next = nullptr;
};

struct LwExcludedLight {
    int32_t lightRef = 0;
    LwExcludedLight* next = nullptr;
};

// One key of a version-1 motion: all nine values at a frame.
struct LwMotionKey {
    int32_t frame = 0;
    double values[9] = {}; // position x y z, heading pitch bank (radians), scale x y z
    double tension = 0;
    double bias = 0;
    double continuity = 0;
    int32_t linear = 0; // non-zero: a linear span into this key
    LwMotionKey* next = nullptr;
    LwMotionKey* prev = nullptr;
};

struct LwMotion {
    LwMotionKey* cached = nullptr;
    LwMotionKey* last = nullptr;
    LwMotionKey* first = nullptr;
    int32_t keyCount = 0;
    int32_t endBehaviour = 0;
};

struct LwSceneObject {
    int32_t nullObject = 0; // 1 for "AddNullObject"
    char fileName[kLwSceneText] = {};
    int32_t layer = 0; // 1-based
    int32_t shadowOptions = 0;
    double morphAmount = 0;
    int32_t morphTarget = -1;
    int32_t morphSurfaces = 0;
    int32_t mtseMorphing = 0;
    int32_t distanceDissolve = 0;
    double maxDissolveDistance = 0;
    double objectDissolve = 0;
    double polygonSize = 0;
    LwObjectDatabase* database = nullptr; // loaded object (flags bit 0), or a shared clone
    LwSceneEnvelope* morphAmountEnvelope = nullptr;
    LwSceneEnvelope* objectDissolveEnvelope = nullptr;
    LwSceneEnvelope* polygonSizeEnvelope = nullptr;
    LwScenePlugin* plugins = nullptr; // displacement, custom object, object replacement
    LwExcludedLight* excludedLights = nullptr;
};

struct LwSceneLight {
    float colour[3] = {1, 1, 1};
    double intensity = 1.0;
    int32_t type = 1;
    double coneAngle = 30 * kLwSceneDegrees;
    double edgeAngle = 5 * kLwSceneDegrees;
    int32_t falloffType = 0;
    double range = 1.0;
    int32_t shadowType = 0;
    double shadowMapAngle = 0;
    int32_t affectDiffuse = 1;
    int32_t affectSpecular = 1;
    int32_t affectCaustics = 0;
    int32_t affectOpenGL = 1;
    LwSceneEnvelope* colourEnvelope = nullptr; // red, green, blue chained
    LwSceneEnvelope* intensityEnvelope = nullptr;
    LwSceneEnvelope* rangeEnvelope = nullptr;
    LwSceneEnvelope* coneAngleEnvelope = nullptr;
    LwSceneEnvelope* edgeAngleEnvelope = nullptr;
    LwSceneEnvelope* shadowMapAngleEnvelope = nullptr;
};

struct LwSceneCamera {
    int32_t motionBlur = 0;
    int32_t depthOfField = 0;
    double blurLength = 0.5;
    double zoomFactor = 3.2;
    double horizontalFov = 0;
    double verticalFov = 0;
    double focalDistance = 1.0;
    double lensFStop = 4.0;
    int32_t frameWidth = 640;
    int32_t frameHeight = 480;
    int32_t maskLeft = 0, maskTop = 0, maskWidth = 0, maskHeight = 0;
    int32_t segmentMemory = 2200000;
    int32_t antialiasing = 0;
    int32_t adaptiveSampling = 1;
    double resolutionMultiplier = 1.0;
    double pixelAspect = 1.0;
    double apertureHeight = 0.15;
    LwSceneEnvelope* zoomFactorEnvelope = nullptr;
    LwSceneEnvelope* blurLengthEnvelope = nullptr;
    LwSceneEnvelope* focalDistanceEnvelope = nullptr;
    LwSceneEnvelope* lensFStopEnvelope = nullptr;
};

struct LwSceneBone {
    int32_t ownerId = 0; // id of the owning object item, set after parsing
    int32_t falloffType = 3;
    int32_t active = 1;
    double restPosition[3] = {0, 0, 0};
    double restDirection[3] = {0, 0, 0}; // heading, pitch, bank
    double restLength = 1.0;
    char weightMapName[kLwSceneText] = {};
    int32_t weightMapOnly = 0;
    int32_t normalization = 0;
    double strength = 1.0;
    double scaleStrength = 1.0;
    int32_t limitedRange = 0;
    double minRange = 0;
    double maxRange = 1.0;
    double jointComp = 1.0;
    double jointCompParent = 1.0;
    double muscleFlex = 1.0;
    double muscleFlexParent = 1.0;
    double restBase[3] = {0, 0, 0};
    double restTip[3] = {0, 0, 0};
};

struct LwSceneItem {
    int32_t kind = 0; // LwItemKind
    int32_t id = 0;   // 1-based creation number
    char name[kLwSceneText] = {};
    int32_t visibility[2] = {0, 0}; // the two values of the Show keywords
    int32_t channelCount = 0;       // as announced by the file
    int32_t parentRef = 0;          // item references; 0 none
    int32_t targetRef = 0;
    int32_t goalRef = 0;
    int32_t fullTimeIk = 0;
    int32_t matchGoalOrientation = 0;
    int32_t keepGoalWithinReach = 0;
    int32_t ikAnchor = 0;
    double lookAhead = 0; // seconds
    double goalStrength = 0;
    double pivotPosition[3] = {0, 0, 0};
    double pivotRotation[3] = {0, 0, 0}; // heading, pitch, bank
    double headingLimits[2] = {0, 0};    // min, max
    double pitchLimits[2] = {0, 0};
    double bankLimits[2] = {0, 0};
    double stiffness[3] = {0, 0, 0};    // heading, pitch, bank joint stiffness
    int32_t controllers[3] = {0, 0, 0}; // heading, pitch, bank: LwController
    // Kind data: exactly the one matching `kind` is set (object items made by an unknown keyword
    // have none).
    LwSceneObject* object = nullptr;
    LwSceneLight* light = nullptr;
    LwSceneCamera* camera = nullptr;
    LwSceneBone* bone = nullptr;
    LwMotion* motion = nullptr;          // version-1 files
    LwSceneEnvelope* channels = nullptr; // channel index 0-8: position, heading pitch bank, scale
    LwScenePlugin* plugins = nullptr;    // item motion handlers
    int32_t loadStatus = 0;              // 0, or kLwItemLoadFailed
    LwSceneItem* next = nullptr;
};

struct LwFogSettings {
    int32_t type = 0;
    double minDistance = 0;
    double maxDistance = 1.0;
    double minAmount = 0;
    double maxAmount = 1.0;
    float colour[3] = {0, 0, 0};
    int32_t backdropFog = 0;
    LwSceneEnvelope* minDistanceEnvelope = nullptr;
    LwSceneEnvelope* maxDistanceEnvelope = nullptr;
    LwSceneEnvelope* minAmountEnvelope = nullptr;
    LwSceneEnvelope* maxAmountEnvelope = nullptr;
    LwScenePlugin* plugins = nullptr; // volumetric
};

struct LwBackdrop {
    int32_t solid = 1;
    float backdropColour[3] = {0, 0, 0};
    float zenithColour[3] = {0, 0.1569f, 0.3137f};
    float skyColour[3] = {0.4706f, 0.7059f, 0.9412f};
    float groundColour[3] = {0.1961f, 0.1569f, 0.1176f};
    float nadirColour[3] = {0.3922f, 0.3137f, 0.2353f};
    LwScenePlugin* plugins = nullptr; // environment
};

struct LwClipAdjust {
    float value = 0;
    int32_t envelopeCount = 0;
    LwSceneEnvelope* envelopes = nullptr;
};

struct LwClipSequence {
    uint8_t byteValues[2] = {0, 0};        // the two 8-bit lines, in line order
    uint16_t wordValues[4] = {0, 0, 0, 0}; // the four 16-bit lines, in line order
    char prefix[kLwSceneText] = {};
    char suffix[kLwSceneText] = {};
};

struct LwClipAnimation {
    char fileName[kLwSceneText] = {};
    char serverName[kLwSceneText] = {};
    uint16_t value = 0;
};

struct LwClipReference {
    int32_t value = 0;
    char texts[4][kLwSceneText] = {};
};

struct LwSceneClip {
    int32_t kind = kLwClipStill; // LwClipKind
    char stillFile[kLwSceneText] = {};
    LwClipSequence* sequence = nullptr;
    LwClipAnimation* animation = nullptr;
    LwClipReference* reference = nullptr;
    LwClipAdjust* brightness = nullptr;
    LwClipAdjust* contrast = nullptr;
    LwClipAdjust* hue = nullptr;
    LwClipAdjust* gamma = nullptr;
    LwClipAdjust* saturation = nullptr;
    float times[3] = {0, 0, 0};
    int32_t timeValues[2] = {0, 0};
    int32_t flags = 0;
    int32_t negative = 0;
    int32_t alphaMode = 0;
};

struct LwCompositing {
    LwSceneClip* background = nullptr;
    LwSceneClip* foreground = nullptr;
    LwSceneClip* foregroundAlpha = nullptr;
    double dissolve = 0;
    int32_t faderAlphaMode = 0;
    int32_t foregroundKey = 0;
    float lowClipColour[3] = {0, 0, 0};
    float highClipColour[3] = {0, 0, 0};
    LwSceneEnvelope* dissolveEnvelope = nullptr;
};

struct LwImageProcessing {
    int32_t limitDynamicRange = 0;
    int32_t ditherIntensity = 1;
    int32_t animatedDither = 0;
    double saturation = 1.0;
    int32_t glowEffect = 0;
    double glowIntensity = 0.5;
    double glowRadius = 8.0;
    LwSceneEnvelope* saturationEnvelope = nullptr;
    LwSceneEnvelope* glowIntensityEnvelope = nullptr;
    LwSceneEnvelope* glowRadiusEnvelope = nullptr;
    LwScenePlugin* pixelFilters = nullptr;
    LwScenePlugin* imageFilters = nullptr;
};

struct LwGlobalLighting {
    float ambientColour[3] = {1, 1, 1};
    double ambientIntensity = 0.25;
    double globalLightIntensity = 1.0;
    double globalFlareIntensity = 1.0;
    double causticIntensity = 1.0;
    LwSceneEnvelope* ambientColourEnvelope = nullptr; // red, green, blue chained
    LwSceneEnvelope* ambientIntensityEnvelope = nullptr;
    LwSceneEnvelope* globalLightIntensityEnvelope = nullptr;
    LwSceneEnvelope* globalFlareIntensityEnvelope = nullptr;
    LwSceneEnvelope* causticIntensityEnvelope = nullptr;
};

// The operation table, in its documented order; each field points at the same-named function
// below (`first_item` at lw_scene_first_item, ...).
struct LwSceneOperations {
    LwSceneItem* (*first_item)(LwScene*, int32_t, LwSceneItem*);
    LwSceneItem* (*next_item)(LwScene*, LwSceneItem*);
    LwSceneItem* (*item_parent)(LwScene*, LwSceneItem*);
    LwSceneItem* (*item_target)(LwScene*, LwSceneItem*);
    LwSceneItem* (*find_item)(LwScene*, int32_t);
    LwSceneItem* (*find_item_by_name)(LwScene*, int32_t, LwSceneItem*, const char*);
    const char* (*item_display_name)(LwScene*, LwSceneItem*);
    LwMotion* (*item_motion)(LwScene*, LwSceneItem*);
    LwSceneEnvelope* (*find_channel)(LwScene*, LwSceneItem*, int32_t);
    int32_t (*count_items)(LwScene*, int32_t, LwSceneItem*);
    void (*eval_param)(LwScene*, LwSceneItem*, int32_t, double, double*, double*, double*);
    void (*set_param)(LwScene*, LwSceneItem*, int32_t, double, double, double, double);
    LwSceneObject* (*item_object)(LwScene*, LwSceneItem*);
    LwSceneBone* (*item_bone)(LwScene*, LwSceneItem*);
    LwSceneLight* (*item_light)(LwScene*, LwSceneItem*);
    LwSceneCamera* (*item_camera)(LwScene*, LwSceneItem*);
    LwScenePlugin* (*next_plugin)(LwScene*, LwScenePlugin*, LwScenePlugin*);
    LwFogSettings* (*fog)(LwScene*);
    LwBackdrop* (*backdrop)(LwScene*);
    LwCompositing* (*compositing)(LwScene*);
    LwImageProcessing* (*image_processing)(LwScene*);
    LwGlobalLighting* (*global_lighting)(LwScene*);
    int32_t (*load_item_object)(LwScene*, LwSceneItem*);
    void (*reserved)();
    const char* (*version)();
    int32_t (*set_item_parent)(LwScene*, LwSceneItem*, LwSceneItem*);
    void (*eval_motion)(LwScene*, LwMotion*, int32_t, double, double*, double*, double*);
    void (*eval_channel)(LwScene*, LwSceneEnvelope*, double, double*);
    LwSceneEnvelope* (*motion_to_channels)(LwScene*, LwMotion*);
    LwSceneKey* (*key_at)(LwScene*, LwSceneEnvelope*, double);
    int32_t (*light_affects)(LwScene*, LwSceneItem*, LwSceneItem*);
    int32_t (*is_excluded)(LwScene*, LwSceneItem*, int32_t);
    int32_t (*read_text_line)(LwScene*, char*, int32_t);
    int32_t (*append_text)(LwScene*, char**, int32_t, const char*);
    int32_t (*split_line)(LwScene*, char*, int32_t, char**);
    void (*message)(LwScene*, const char*, ...);
    LwSceneItem* (*add_item)(LwScene*, const char*, int32_t, const char*);
    LwSceneItem* (*new_item)(LwScene*, int32_t);
    void (*set_item_name)(LwScene*, LwSceneItem*, const char*);
    void (*set_item_show)(LwScene*, LwSceneItem*, int32_t, int32_t);
    void (*set_pivot_position)(LwScene*, LwSceneItem*, double, double, double);
    void (*set_pivot_rotation)(LwScene*, LwSceneItem*, double, double, double);
    void (*set_parent_ref)(LwScene*, LwSceneItem*, int32_t);
    void (*set_goal_ref)(LwScene*, LwSceneItem*, int32_t);
    void (*set_target_ref)(LwScene*, LwSceneItem*, int32_t);
    LwSceneItem* (*nth_item)(LwScene*, LwSceneItem*, int32_t, int32_t);
    LwSceneItem* (*item_by_ref)(LwScene*, int32_t, int32_t, int32_t);
    LwSceneItem* (*last_item_before)(LwScene*, int32_t, int32_t);
    LwSceneItem* (*bone_owner)(LwScene*, LwSceneItem*);
    int32_t (*duplicate_index)(LwScene*, LwSceneItem*);
    LwSceneObject* (*new_object_data)(LwScene*, int32_t, const char*);
    LwSceneCamera* (*new_camera)(LwScene*);
    LwSceneLight* (*new_light)(LwScene*);
    LwSceneBone* (*new_bone)(LwScene*);
    LwScenePlugin* (*new_plugin)(LwScene*, void*, int32_t, int32_t, const char*);
    LwFogSettings* (*new_fog)(LwScene*);
    void (*update_camera_fov)(LwScene*, LwSceneCamera*);
    LwBackdrop* (*new_backdrop)(LwScene*);
    LwCompositing* (*new_compositing)(LwScene*);
    LwImageProcessing* (*new_image_processing)(LwScene*);
    LwGlobalLighting* (*new_global_lighting)(LwScene*);
    int32_t (*item_ref)(LwScene*, LwSceneItem*);
    LwExcludedLight* (*exclude_light)(LwScene*, LwSceneItem*, int32_t);
    void (*compute_bone_rest)(LwScene*);
};

struct LwScene {
    char path[kLwSceneText] = {};
    PackFile* file = nullptr; // open only while reading
    int32_t messageFlag = 0;
    int32_t flags = 0; // kLwSceneLoadObjects, kLwSceneConvertMotions
    char message[kLwSceneText] = {};
    int32_t error = 0; // LwError; 0 when loaded
    LwMemoryTracker* tracker = nullptr;
    LwLoadOptions options;
    int32_t itemCount = 0;
    int32_t version = 0;
    int32_t firstFrame = 1, lastFrame = 60, frameStep = 1;
    int32_t previewFirstFrame = 1, previewLastFrame = 60, previewFrameStep = 1;
    double framesPerSecond = 30.0;
    int32_t currentFrame = 0, currentObject = 0, currentLight = 0, currentCamera = 0;
    // The five settings blocks exist once the version line has been read.
    LwFogSettings* fog = nullptr;
    LwBackdrop* backdrop = nullptr;
    LwCompositing* compositing = nullptr;
    LwImageProcessing* imageProcessing = nullptr;
    LwGlobalLighting* globalLighting = nullptr;
    LwSceneItem* items = nullptr;           // file order
    LwScenePlugin* masterPlugins = nullptr; // class "MasterHandler"
    LwSceneOperations ops = {};
};

// Loads a scene through the library's file opener. Null only when out of memory; otherwise check
// the record's error (0 loaded). A file that is empty, not "LWSC" or of another version than 1 or
// 3 gives error 7 (bad file format); a missing file gives 2. Options null: defaults.
LwScene* lw_scene_load(const char* path, int32_t flags, const LwLoadOptions* options);
void lw_scene_free(LwScene** scene);
void lw_scene_read_file(LwScene* s);

// 1 .. 10 for the plug-in class names, 0 for any other.
int32_t lw_scene_plugin_class(const char* name);

// Operations of the table.
LwSceneItem* lw_scene_first_item(LwScene* s, int32_t kind, LwSceneItem* object);
LwSceneItem* lw_scene_next_item(LwScene* s, LwSceneItem* item);
LwSceneItem* lw_scene_item_parent(LwScene* s, LwSceneItem* item);
LwSceneItem* lw_scene_item_target(LwScene* s, LwSceneItem* item);
LwSceneItem* lw_scene_find_item(LwScene* s, int32_t id);
LwSceneItem* lw_scene_find_item_by_name(LwScene* s, int32_t kind, LwSceneItem* object, const char* name);
// The text lives in one buffer per thread that the next call overwrites.
const char* lw_scene_item_display_name(LwScene* s, LwSceneItem* item);
LwMotion* lw_scene_item_motion(LwScene* s, LwSceneItem* item);
LwSceneEnvelope* lw_scene_find_channel(LwScene* s, LwSceneItem* item, int32_t channel);
int32_t lw_scene_count_items(LwScene* s, int32_t kind, LwSceneItem* start);
// Parameter kinds LwParamKind. A position, rotation or scale component without a channel (or a
// version-1 item without a motion) is written as 0 (1 for scale).
void lw_scene_eval_param(LwScene* s, LwSceneItem* item, int32_t kind, double time, double* x, double* y,
                         double* z);
void lw_scene_set_param(LwScene* s, LwSceneItem* item, int32_t kind, double time, double x, double y,
                        double z);
LwSceneObject* lw_scene_item_object(LwScene* s, LwSceneItem* item);
LwSceneBone* lw_scene_item_bone(LwScene* s, LwSceneItem* item);
LwSceneLight* lw_scene_item_light(LwScene* s, LwSceneItem* item);
LwSceneCamera* lw_scene_item_camera(LwScene* s, LwSceneItem* item);
LwScenePlugin* lw_scene_next_plugin(LwScene* s, LwScenePlugin* head, LwScenePlugin* plugin);
LwFogSettings* lw_scene_fog(LwScene* s);
LwBackdrop* lw_scene_backdrop(LwScene* s);
LwCompositing* lw_scene_compositing(LwScene* s);
LwImageProcessing* lw_scene_image_processing(LwScene* s);
LwGlobalLighting* lw_scene_global_lighting(LwScene* s);
int32_t lw_scene_load_item_object(LwScene* s, LwSceneItem* item);
void lw_scene_reserved();
const char* lw_scene_version();
int32_t lw_scene_set_item_parent(LwScene* s, LwSceneItem* item, LwSceneItem* parent);
// lw_scene_eval_channel (operation 28) and lw_scene_key_at (30) are declared in LwEnvelope.h.
int32_t lw_scene_light_affects(LwScene* s, LwSceneItem* object, LwSceneItem* light);
int32_t lw_scene_is_excluded(LwScene* s, LwSceneItem* object, int32_t lightRef);
// The next non-empty line (CR and LF removed; "#" lines are returned too), cut to size - 1 bytes;
// 0 at the end of the file. A last line without a line end is not returned.
int32_t lw_scene_read_text_line(LwScene* s, char* buffer, int32_t size);
int32_t lw_scene_append_text(LwScene* s, char** data, int32_t used, const char* text);
// Splits in place: tokens[0] .. tokens[n - 2] the first n - 1 tokens, tokens[n - 1] the rest of
// the line (tokens[1] for n = 1). The array needs n + 1 entries; unfilled entries are set to an
// empty text, never null.
int32_t lw_scene_split_line(LwScene* s, char* line, int32_t n, char** tokens);
void lw_scene_message(LwScene* s, const char* format, ...);
LwSceneItem* lw_scene_add_item(LwScene* s, const char* keyword, int32_t layer, const char* text);
LwSceneItem* lw_scene_new_item(LwScene* s, int32_t kind);
void lw_scene_set_item_name(LwScene* s, LwSceneItem* item, const char* name);
void lw_scene_set_item_show(LwScene* s, LwSceneItem* item, int32_t first, int32_t second);
void lw_scene_set_pivot_position(LwScene* s, LwSceneItem* item, double x, double y, double z);
void lw_scene_set_pivot_rotation(LwScene* s, LwSceneItem* item, double h, double p, double b);
void lw_scene_set_parent_ref(LwScene* s, LwSceneItem* item, int32_t ref);
void lw_scene_set_goal_ref(LwScene* s, LwSceneItem* item, int32_t ref);
void lw_scene_set_target_ref(LwScene* s, LwSceneItem* item, int32_t ref);
LwSceneItem* lw_scene_nth_item(LwScene* s, LwSceneItem* start, int32_t n, int32_t kind);
LwSceneItem* lw_scene_item_by_ref(LwScene* s, int32_t kind, int32_t index, int32_t boneNumber);
LwSceneItem* lw_scene_last_item_before(LwScene* s, int32_t id, int32_t kind);
LwSceneItem* lw_scene_bone_owner(LwScene* s, LwSceneItem* item);
int32_t lw_scene_duplicate_index(LwScene* s, LwSceneItem* item);
LwSceneObject* lw_scene_new_object_data(LwScene* s, int32_t layer, const char* fileName);
LwSceneCamera* lw_scene_new_camera(LwScene* s);
LwSceneLight* lw_scene_new_light(LwScene* s);
LwSceneBone* lw_scene_new_bone(LwScene* s);
// Owner by class: item (1), object data (2, 8, 9), envelope (3), fog (4), backdrop (5), image
// processing (6, 7), scene (10; 0 joins no list). Null when out of memory or the owner is null.
LwScenePlugin* lw_scene_new_plugin(LwScene* s, void* owner, int32_t pluginClass, int32_t index,
                                   const char* serverName);
LwFogSettings* lw_scene_new_fog(LwScene* s);
void lw_scene_update_camera_fov(LwScene* s, LwSceneCamera* camera);
LwBackdrop* lw_scene_new_backdrop(LwScene* s);
LwCompositing* lw_scene_new_compositing(LwScene* s);
LwImageProcessing* lw_scene_new_image_processing(LwScene* s);
LwGlobalLighting* lw_scene_new_global_lighting(LwScene* s);
// kind << 28 | bone number << 16 | index; 0 when the item is not in the scene.
int32_t lw_scene_item_ref(LwScene* s, LwSceneItem* item);
LwExcludedLight* lw_scene_exclude_light(LwScene* s, LwSceneItem* object, int32_t lightRef);

// Object loading helpers.
LwSceneItem* lw_scene_find_loaded_object(LwScene* s, const char* fileName);
// The path to load an object file from, into out (cap bytes); false when none exists.
bool lw_scene_resolve_object_path(LwScene* s, const char* fileName, char* out, int cap);

// Version 3 grammar.
int32_t lw_scene_parse_v3(LwScene* s);
// An envelope block on the next lines ("{ Envelope" ... "}"); null on failure (error set).
LwSceneEnvelope* lw_scene_parse_envelope(LwScene* s);
// A clip block on the next lines ("{ Clip" ... "}"); null for a malformed header.
LwSceneClip* lw_scene_parse_clip(LwScene* s);

// Number conversions of the scene files, independent of the process locale; like atoi, atof and
// strtol(.., 16): leading blanks skipped, conversion stops at the first unusable byte, 0 when
// nothing converts.
int32_t lw_scene_atoi(const char* text);
double lw_scene_atof(const char* text);
int32_t lw_scene_atox(const char* text);
// Copies text into a field of cap bytes, cut to fit.
void lw_scene_copy_text(char* field, int cap, const char* text);

// Version 1 grammar, motions and bone rest points.
int32_t lw_scene_parse_v1(LwScene* s);
LwMotion* lw_scene_parse_motion_v1(LwScene* s, LwSceneItem* item);
LwSceneEnvelope* lw_scene_parse_envelope_v1(LwScene* s);
void lw_scene_finish_v1(LwScene* s);
void lw_scene_eval_motion(LwScene* s, LwMotion* motion, int32_t kind, double frame, double* x, double* y,
                          double* z);
LwSceneEnvelope* lw_scene_motion_to_channels(LwScene* s, LwMotion* motion);
void lw_bone_rest_matrix(LwScene* s, LwSceneItem* item, double* matrix16);
LwSceneBone* lw_bone_rest_points(LwScene* s, LwSceneItem* bone);
void lw_scene_compute_bone_rest(LwScene* s);
void lw_scene_free_motion(LwMotion* motion);

// Release procedures (each accepts null).
void lw_scene_free_plugins(LwScenePlugin* list);
void lw_scene_free_clip(LwSceneClip* clip);
void lw_scene_free_fog(LwFogSettings* fog);
void lw_scene_free_backdrop(LwBackdrop* backdrop);
void lw_scene_free_compositing(LwCompositing* compositing);
void lw_scene_free_image_processing(LwImageProcessing* block);
void lw_scene_free_global_lighting(LwGlobalLighting* block);
