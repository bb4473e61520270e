/*
 * Orders scene vertices so that they can serve as map keys, and packs colours into device words.
 * Each comparison returns a negative, zero or positive result, and the first nonzero one decides.
 * Vertex comparison runs from position through attribute sets to bone weights, and colours go
 * through the same packing that the device format uses, so two colours that pack alike count as
 * equal.
 */
#include "Graphics/SceneObject.h"

#include <cstdint>

namespace {

// Exact, but a total order: -0 equals +0 and every NaN sorts after all numbers,
// so a map keyed by vertices stays consistent whatever the file holds.
int CompareFloat(float a, float b) {
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    // Reached when the values are equal or at least one is NaN; two NaNs tie.
    const bool nanA = a != a, nanB = b != b;
    if (nanA != nanB)
        return nanA ? 1 : -1;
    return 0;
}

int CompareFloats(const float* a, const float* b, int n) {
    for (int i = 0; i < n; ++i)
        if (const int c = CompareFloat(a[i], b[i]))
            return c;
    return 0;
}

uint32_t PackChannel(float c) {
    // Written as a negated test so that NaN also gives 0.
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    // Adding 0.5 before truncating rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
    return static_cast<uint32_t>(c * 255.0f + 0.5f);
}

int CompareColors(const float* a, const float* b) {
    const uint32_t pa = PackSceneColor(a), pb = PackSceneColor(b);
    return pa < pb ? -1 : (pb < pa ? 1 : 0);
}

// Absent sorts first; present fields compare by value.
template <class Cmp> int CompareField(bool hasA, bool hasB, Cmp cmp) {
    if (hasA != hasB)
        return hasA ? 1 : -1;
    // When both sides lack the field, its leftover values are never compared.
    return hasA ? cmp() : 0;
}

int CompareAttributes(const VertexAttributes& a, const VertexAttributes& b) {
    if (int c = CompareField(a.hasColor, b.hasColor, [&] { return CompareColors(a.color, b.color); }))
        return c;
    if (int c = CompareField(a.hasColor2, b.hasColor2, [&] { return CompareColors(a.color2, b.color2); }))
        return c;
    if (int c = CompareField(a.hasNormal, b.hasNormal, [&] { return CompareFloats(a.normal, b.normal, 3); }))
        return c;
    if (int c = CompareField(a.hasUv, b.hasUv, [&] { return CompareFloats(a.uv, b.uv, 2); }))
        return c;
    return CompareField(a.hasUv2, b.hasUv2, [&] { return CompareFloats(a.uv2, b.uv2, 2); });
}

} // namespace

unsigned int PackSceneColor(const float* rgba) {
    // Input order is red, green, blue, alpha, but alpha goes on top: {1, 0.5, 0, 1} packs to
    // 0xFFFF8000.
    return PackChannel(rgba[3]) << 24 | PackChannel(rgba[0]) << 16 | PackChannel(rgba[1]) << 8 |
           PackChannel(rgba[2]);
}

bool operator<(const VertexAttributes& a, const VertexAttributes& b) {
    return CompareAttributes(a, b) < 0;
}

bool operator<(const SceneVertex& a, const SceneVertex& b) {
    const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z};
    if (const int c = CompareFloats(pa, pb, 3))
        return c < 0;
    // Comparing sizes first lets the loop index both vectors by one bound.
    if (a.attributes.size() != b.attributes.size())
        return a.attributes.size() < b.attributes.size();
    for (size_t i = 0; i < a.attributes.size(); ++i)
        if (const int c = CompareAttributes(a.attributes[i], b.attributes[i]))
            return c < 0;
    if (a.weights.size() != b.weights.size())
        return a.weights.size() < b.weights.size();
    for (size_t i = 0; i < a.weights.size(); ++i) {
        if (a.weights[i].bone != b.weights[i].bone)
            return a.weights[i].bone < b.weights[i].bone;
        if (const int c = CompareFloat(a.weights[i].weight, b.weights[i].weight))
            return c < 0;
    }
    return false;
}
