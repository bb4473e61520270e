#pragma once
// The animation of one LightWave scene item, copied out of the scene
// database once and evaluated at any time without it. A plain value: copies
// are deep.

#include "Graphics/Transform.h"
#include "LightWave/LwEnvelope.h"

struct LwScene;
struct LwSceneItem;

class ItemMotion {
public:
    // Channel indexes, as the scene file numbers them.
    enum Channel {
        kPositionX = 0,
        kPositionY,
        kPositionZ,
        kHeading,
        kPitch,
        kBank,
        kScaleX,
        kScaleY,
        kScaleZ,
        kChannelCount
    };
    // Controller values that choose where heading and pitch come from.
    static constexpr int kControllerKeyframes = 0;
    static constexpr int kControllerAlignToPath = 2;
    static constexpr int kControllerInverseKinematics = 3;
    static constexpr int kControllerNone = 4;

    ItemMotion();

    double EvalPositionX(double t) const { return lw_eval_envelope(&channels_[kPositionX], t); }
    double EvalPositionY(double t) const { return lw_eval_envelope(&channels_[kPositionY], t); }
    double EvalPositionZ(double t) const { return lw_eval_envelope(&channels_[kPositionZ], t); }
    double EvalHeading(double t) const;
    double EvalPitch(double t) const;
    double EvalBank(double t) const { return lw_eval_envelope(&channels_[kBank], t); }
    double EvalScaleX(double t) const { return lw_eval_envelope(&channels_[kScaleX], t); }
    double EvalScaleY(double t) const { return lw_eval_envelope(&channels_[kScaleY], t); }
    double EvalScaleZ(double t) const { return lw_eval_envelope(&channels_[kScaleZ], t); }
    Transform Evaluate(double t) const;

    // Fills a motion that holds no keys yet from the scene database.
    void Load(LwScene* scene, LwSceneItem* item);

    // Direct access for code that builds motions without a scene file.
    LwChannel& GetChannel(int index) { return channels_[index]; }
    const LwChannel& GetChannel(int index) const { return channels_[index]; }
    // Inserts a key by time; a key already at that exact time is replaced.
    void SetKey(int channel, const LwKeyValues& key);
    void SetControllers(int heading, int pitch) {
        headingController_ = heading;
        pitchController_ = pitch;
    }
    int GetHeadingController() const { return headingController_; }
    int GetPitchController() const { return pitchController_; }
    void SetLookAhead(double seconds) { lookAhead_ = seconds; }
    double GetLookAhead() const { return lookAhead_; }
    void SetPivotPosition(double x, double y, double z);
    void SetPivotRotation(double heading, double pitch, double bank);
    const double* GetPivotPosition() const { return pivotPosition_; }
    // Heading, pitch, bank.
    const double* GetPivotRotation() const { return pivotRotation_; }

private:
    int headingController_ = kControllerNone;
    int pitchController_ = kControllerNone;
    double lookAhead_ = 0.0;
    LwChannel channels_[kChannelCount];
    double pivotPosition_[3] = {0.0, 0.0, 0.0};
    double pivotRotation_[3] = {0.0, 0.0, 0.0};
};
