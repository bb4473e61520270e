// Envelope chunks of object files: parsing an ENVL body and turning it into an evaluable curve.
#pragma once

#include "LightWave/LwEnvelope.h"
#include "LightWave/LwObject.h"

#include <string>
#include <vector>

struct LwEnvKey2 {
    float time = 0, value = 0;
    LwId span = 0;
    float params[4] = {0, 0, 0, 0};
    int paramCount = 0;
};

struct LwEnvChannel2 {
    std::string server;
    uint16_t flags = 0;
    std::vector<uint8_t> data;
};

struct LwEnvelope2 {
    std::string name;
    bool hasPre = false, hasPost = false, hasType = false;
    uint16_t pre = kLwBehaviourConstant, post = kLwBehaviourConstant, type = 0;
    std::vector<LwEnvKey2> keys; // at most 65,535
    std::vector<LwEnvChannel2> channels;
};

// A curve ready for evaluation; keys in file order.
struct LwEnvCurve {
    LwChannel channel;
};

void lw_read_envelope(const uint8_t* data, size_t size, LwEnvelope2* envelope);
// The curve of the stored envelope at a list position, or null.
LwEnvCurve* lw_build_envelope(LwObjectDatabase* o, int position);
void lw_free_env_curve(LwEnvCurve** curve);
float lw_eval_envelope2(const LwEnvCurve* curve, double time);
