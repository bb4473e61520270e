#pragma once
// Small object files shared by the LightWave tests, assembled byte by byte.
#include "Support/LwoWriter.h"

#include <string>
#include <vector>

namespace lwfix {

// The eight corners of the unit cube around the origin.
inline void CubePoints(LwoWriter& w) {
    w.Begin("PNTS");
    for (int i = 0; i < 8; ++i)
        w.Vec(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
    w.End();
}

// Six outward quads over CubePoints (clockwise seen from outside, as LightWave stores them).
inline const int kCubeFaces[6][4] = {
    {0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3},
};

inline void Layer(LwoWriter& w, int number, const std::string& name = "", int parent = -1) {
    w.Begin("LAYR").U2(uint16_t(number)).U2(0).Vec(0, 0, 0).S0(name);
    if (parent >= 0)
        w.U2(uint16_t(parent));
    w.End();
}

// A one-layer cube with surface "Skin"; with `smoothing` > 0 the surface carries SMAN.
inline std::vector<uint8_t> Cube(float smoothing = 0, bool withSurface = true) {
    LwoWriter w;
    w.Begin("TAGS").S0("Skin").End();
    Layer(w, 1);
    CubePoints(w);
    w.Begin("POLS").Id("FACE");
    for (auto& f : kCubeFaces) {
        w.U2(4);
        for (int c : f)
            w.Vx(uint32_t(c));
    }
    w.End();
    w.Begin("PTAG").Id("SURF");
    for (int i = 0; i < 6; ++i)
        w.Vx(uint32_t(i)).U2(0);
    w.End();
    if (withSurface) {
        w.Begin("SURF").S0("Skin").S0("");
        w.BeginSub("COLR").Vec(1.0f, 0.5f, 0.25f).Vx(0).End();
        if (smoothing > 0)
            w.BeginSub("SMAN").F4(smoothing).End();
        w.End();
    }
    return LwoForm("LWO2", w.Bytes());
}

} // namespace lwfix
