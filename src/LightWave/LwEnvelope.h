// Keyframed scalars: the scene envelope record with its keys, the engine's channel, and their
// evaluation at a time (span shapes, tangents and the behaviours before the first and after the
// last key).
#pragma once

#include <cstdint>
#include <vector>

enum LwSpanShape : int32_t {
    kLwShapeTcb = 0,
    kLwShapeHermite = 1,
    kLwShapeBezier = 2,
    kLwShapeLinear = 3,
    kLwShapeStepped = 4,
    kLwShapeBezier2 = 5,
};

enum LwBehaviour : int32_t {
    kLwBehaviourReset = 0,
    kLwBehaviourConstant = 1,
    kLwBehaviourRepeat = 2,
    kLwBehaviourOscillate = 3,
    kLwBehaviourOffsetRepeat = 4,
    kLwBehaviourLinear = 5,
};

// The key fields both evaluators read; parameters are p[0] .. p[5] for parameters 1 .. 6.
struct LwKeyValues {
    double value = 0;
    double time = 0;
    int32_t shape = 0;
    double p[6] = {0, 0, 0, 0, 0, 0};
};

struct LwSceneKey : LwKeyValues {
    LwSceneKey* next = nullptr;
    LwSceneKey* prev = nullptr;
};

struct LwScenePlugin;
struct LwScene;

struct LwSceneEnvelope {
    int32_t channel = 0;
    LwSceneKey* cached = nullptr;
    LwSceneKey* last = nullptr;
    LwSceneKey* first = nullptr;
    int32_t keyCount = 0;
    int32_t pre = kLwBehaviourConstant;
    int32_t post = kLwBehaviourConstant;
    LwScenePlugin* plugins = nullptr;
    LwSceneEnvelope* next = nullptr;
};

// The engine's channel: keys kept sorted by time.
struct LwChannel {
    int32_t pre = kLwBehaviourConstant;
    int32_t post = kLwBehaviourConstant;
    double defaultValue = 0;
    std::vector<LwKeyValues> keys;
};

double lw_eval_envelope(const LwChannel* channel, double time);
void lw_scene_eval_channel(LwScene* scene, LwSceneEnvelope* envelope, double time, double* out);
void lw_scene_store_tangents(LwSceneEnvelope* envelope, bool versionOne = false);
// The key within 2^-23 of the time, or a new key inserted there that keeps the curve's shape.
// Null when the envelope has no keys or memory runs out.
LwSceneKey* lw_scene_key_at(LwScene* scene, LwSceneEnvelope* envelope, double time);

// Appends a key at the end of an envelope (keys must come in time order); the envelope owns it.
// Null when memory runs out.
LwSceneKey* lw_scene_envelope_append(LwSceneEnvelope* envelope, const LwKeyValues& key);
void lw_scene_envelope_free_keys(LwSceneEnvelope* envelope);
// Frees a list of envelopes linked through `next` (allocated with new), with their keys and
// channel-handler plug-ins.
void lw_scene_free_envelopes(LwSceneEnvelope* list);

// Bisection on a cubic time curve; stops within 1e-4 of the target or after a bounded number of
// halvings, whichever comes first.
double lw_bezier_find_param(double x0, double x1, double x2, double x3, double target, double* low,
                            double* high);
