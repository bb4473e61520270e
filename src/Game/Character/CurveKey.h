#pragma once
// Keys and segments of the piecewise cubic animation curve that characters (and the charge
// shot's flight path) follow. All arithmetic is in float. The maps' nodes come from the game's block
// pools: every object starts with a key.
#include "Data/BlockPoolSet.h"

#include <functional>
#include <map>

struct SlopeKey {
    float value = 0.0f;
    float slope = 0.0f;
};

// On the segment starting at its time t_k the curve is value + slope dt + c2 dt^2 + c3 dt^3.
struct CurveKey {
    float value = 0.0f;
    float slope = 0.0f;
    float c2 = 0.0f;
    float c3 = 0.0f;
};

template <class Value>
using PooledKeyMap = std::map<float, Value, std::less<float>, GamePoolAllocator<std::pair<const float, Value>>>;
using SlopeKeyMap = PooledKeyMap<SlopeKey>;
using PlainKeyMap = PooledKeyMap<float>;
using CurveMap = PooledKeyMap<CurveKey>;

// One key of a run handed to FitCurveSegments.
struct CurveRunKey {
    float time = 0.0f;
    float value = 0.0f;
    float slope = 0.0f;
};

// Runs between consecutive slope keys, with the plain keys strictly between them fitted C2-smooth.
CurveMap BuildAnimationCurve(const SlopeKeyMap& slopeKeys, const PlainKeyMap& plainKeys);
// Fits a run of keys in increasing time whose first and last slopes are fixed: two keys make one
// Hermite segment (only the first key is written), more solve the inner slopes for a C2-smooth
// curve and write every key. Entries of `out` at the same times are replaced.
void FitCurveSegments(CurveMap& out, const CurveRunKey* keys, int count);
// Straight lines with the end keys' slopes outside the keys; 0 for an empty curve.
float EvaluateCurve(const CurveMap& curve, float t);
float EvaluateCurveSlope(const CurveMap& curve, float t);
