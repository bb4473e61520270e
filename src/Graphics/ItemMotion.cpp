/*
 * Turns the animation channels of a scene item into a position, rotation, scale and pivot for a
 * given time. Load copies the controllers, look-ahead, keys and pivots into the object, so
 * Evaluate afterwards reads nothing but its own members. Position, bank and scale come straight
 * from their channels, while heading and pitch either do the same or are derived from the position
 * channels, as their controllers decide. Load sends its keys through SetKey, which keeps each
 * channel ordered by time.
 */
#include "Graphics/ItemMotion.h"

#include "LightWave/LwScene.h"

#include <algorithm>
#include <cmath>

namespace {

// A path step shorter than this has no usable direction, so the angle becomes 0 instead of
// following rounding noise.
constexpr double kStillDistance = 1.1920929e-7;

// Inverse kinematics is not solved here: such an item plays the keys stored in its channel, just
// like a keyframed one.
bool FromChannel(int controller) {
    return controller == ItemMotion::kControllerKeyframes ||
           controller == ItemMotion::kControllerInverseKinematics;
}

plat::Quat RotationOf(double heading, double pitch, double bank) {
    return plat::quat_rotation_yaw_pitch_roll(static_cast<float>(heading), static_cast<float>(pitch),
                                              static_cast<float>(bank));
}

} // namespace

ItemMotion::ItemMotion() {
    // A scale of 0 would flatten the item, so these channels default to 1. The loop relies on the
    // three scale indexes being adjacent.
    for (int k = kScaleX; k <= kScaleZ; ++k)
        channels_[k].defaultValue = 1.0;
}

// Align-to-path turns the item's nose (+z) along its path. A positive heading
// turns +z towards +x and a positive pitch turns it down (-y), so a path
// (dx, dy, dz) needs heading atan2(dx, dz) and pitch -atan2(dy, h).
double ItemMotion::EvalHeading(double t) const {
    if (FromChannel(headingController_))
        return lw_eval_envelope(&channels_[kHeading], t);
    if (headingController_ != kControllerAlignToPath)
        return 0.0;
    // The direction is the step from t to t + lookAhead_: dx = 1, dz = 1 gives a heading of 45
    // degrees. A look-ahead of 0 samples the same point twice and ends in the still case below.
    const double dx = EvalPositionX(t + lookAhead_) - EvalPositionX(t);
    const double dz = EvalPositionZ(t + lookAhead_) - EvalPositionZ(t);
    // Height is left out on purpose: a vertical climb has no horizontal direction and gets heading
    // 0.
    if (std::sqrt(dx * dx + dz * dz) < kStillDistance)
        return 0.0;
    return std::atan2(dx, dz);
}

double ItemMotion::EvalPitch(double t) const {
    if (FromChannel(pitchController_))
        return lw_eval_envelope(&channels_[kPitch], t);
    if (pitchController_ != kControllerAlignToPath)
        return 0.0;
    const double dx = EvalPositionX(t + lookAhead_) - EvalPositionX(t);
    const double dz = EvalPositionZ(t + lookAhead_) - EvalPositionZ(t);
    const double dy = static_cast<float>(EvalPositionY(t + lookAhead_) - EvalPositionY(t));
    const double h = std::sqrt(dz * dz + dx * dx);
    // Unlike the heading test this one counts dy, so a vertical climb still pitches: h = 0 and dy
    // = 1 give -90 degrees, nose straight up.
    if (std::sqrt(h * h + dy * dy) < kStillDistance)
        return 0.0;
    return -std::atan2(dy, h);
}

Transform ItemMotion::Evaluate(double t) const {
    Transform out;
    out.position = {static_cast<float>(EvalPositionX(t)), static_cast<float>(EvalPositionY(t)),
                    static_cast<float>(EvalPositionZ(t))};
    out.rotation = RotationOf(EvalHeading(t), EvalPitch(t), EvalBank(t));
    out.scale = {static_cast<float>(EvalScaleX(t)), static_cast<float>(EvalScaleY(t)),
                 static_cast<float>(EvalScaleZ(t))};
    out.pivotPosition = {static_cast<float>(pivotPosition_[0]), static_cast<float>(pivotPosition_[1]),
                         static_cast<float>(pivotPosition_[2])};
    out.pivotRotation = RotationOf(pivotRotation_[0], pivotRotation_[1], pivotRotation_[2]);
    return out;
}

void ItemMotion::SetKey(int channel, const LwKeyValues& key) {
    std::vector<LwKeyValues>& keys = channels_[channel].keys;
    // The binary search needs keys already sorted, also those added through GetChannel. With keys
    // at 0, 1 and 2, time 1.5 goes in before 2, and time 1 overwrites the middle key.
    auto at = std::lower_bound(keys.begin(), keys.end(), key.time,
                               [](const LwKeyValues& k, double time) { return k.time < time; });
    if (at != keys.end() && at->time == key.time)
        *at = key;
    else
        keys.insert(at, key);
}

void ItemMotion::Load(LwScene* scene, LwSceneItem* item) {
    if (scene == nullptr || item == nullptr)
        return;
    headingController_ = item->controllers[0];
    pitchController_ = item->controllers[1];
    lookAhead_ = item->lookAhead;

    // Version-1 motions come as channels made for us, which we own.
    LwSceneEnvelope* converted = nullptr;
    if (LwMotion* motion = lw_scene_item_motion(scene, item))
        converted = lw_scene_motion_to_channels(scene, motion);
    // A channel without a source stays null here and keeps its defaults in the copy loop below.
    const LwSceneEnvelope* sources[kChannelCount] = {};
    if (converted != nullptr) {
        for (const LwSceneEnvelope* e = converted; e != nullptr; e = e->next)
            if (e->channel >= 0 && e->channel < kChannelCount)
                sources[e->channel] = e;
    } else if (lw_scene_item_motion(scene, item) == nullptr) {
        // Reached when the item has no version-1 motion at all. If it has one but the conversion
        // gave null, the sources stay null.
        for (int k = 0; k < kChannelCount; ++k)
            sources[k] = lw_scene_find_channel(scene, item, k);
    }
    for (int k = 0; k < kChannelCount; ++k) {
        const LwSceneEnvelope* source = sources[k];
        if (source == nullptr)
            continue;
        channels_[k].pre = source->pre;
        channels_[k].post = source->post;
        // Copies just the LwKeyValues part of a key, not its list link, so nothing points back
        // into the scene. Of two keys at the same time the later one in the list wins.
        for (const LwSceneKey* key = source->first; key != nullptr; key = key->next)
            SetKey(k, static_cast<const LwKeyValues&>(*key));
    }
    // Must follow the copy loop, because the sources may point into this list.
    lw_scene_free_envelopes(converted);

    double x = 0.0, y = 0.0, z = 0.0;
    // The pivot is sampled once, at time 0, and stays fixed for the whole motion.
    lw_scene_eval_param(scene, item, kLwParamPivotPosition, 0.0, &x, &y, &z);
    SetPivotPosition(x, y, z);
    x = y = z = 0.0;
    lw_scene_eval_param(scene, item, kLwParamPivotRotation, 0.0, &x, &y, &z);
    SetPivotRotation(x, y, z);
}

void ItemMotion::SetPivotPosition(double x, double y, double z) {
    pivotPosition_[0] = x;
    pivotPosition_[1] = y;
    pivotPosition_[2] = z;
}

void ItemMotion::SetPivotRotation(double heading, double pitch, double bank) {
    pivotRotation_[0] = heading;
    pivotRotation_[1] = pitch;
    pivotRotation_[2] = bank;
}
