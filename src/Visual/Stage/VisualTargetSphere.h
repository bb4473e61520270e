#pragma once
// A shell round one actor, blended between two of ten stored shapes and handed a time, a level, an
// opacity and the actor's hit flash for its effect. It has no update of its own: the actor drives
// it every frame and clears itself as target before it goes.
#include "Visual/Stage/SphereTarget.h"
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <array>
#include <cstdint>
#include <vector>

class VisualTargetSphere : public Visual {
public:
    static constexpr int kRings = 33;
    static constexpr int kSegments = 64;
    static constexpr int kVertices = kRings * kSegments;
    // Position and normal, three floats each.
    static constexpr int kFileBytes = kVertices * 24;
    static constexpr int kIndices = (kRings - 1) * (kSegments + 1) * 2;
    static constexpr int kTriangles = kIndices - 2;
    static constexpr int kShapes = 10;

    // The vertex the draw reads.
    struct Vertex {
        float x, y, z;
        float nx, ny, nz;
        float u, v;
    };

    explicit VisualTargetSphere(const VisualScriptLine& tokens);

    bool Draw() override;
    // No target and the time back to 0; shapes, level and opacity stay.
    void Reset() override;
    bool OnDeviceReset() override;
    bool OnDeviceLost() override;
    bool Command(const VisualCommand& command) override;

    // Null clears the target (through Reset).
    virtual void SetTarget(SphereTarget* target);
    virtual void SetTime(float value) { time = value; }
    virtual void SetShapeB(std::int32_t shape) { shapeB = shape; }
    virtual void SetShapeA(std::int32_t shape) { shapeA = shape; }
    virtual void SetLevel(float value) { level = value; }
    virtual void SetAlpha(float value) { alpha = value; }

    // The stored shape a shape number shows; numbers outside 0..9 show shape 0.
    static int ShapeSlot(std::int32_t shape);
    // The strip through all bands: pairs (r x 64 + c mod 64, the same + 64).
    static std::vector<std::uint16_t> StripIndices();
    // A shape file's vertices (6 floats each) with its vanishing normals replaced by the unit
    // sphere's; empty when the file is not exactly one shape long.
    static std::vector<float> ReadShape(const void* data, std::size_t size);
    // The blend of two shapes at weight w (0 all of a, 1 all of b) with the texture coordinates.
    static void Blend(const std::vector<float>& a, const std::vector<float>& b, float w, std::vector<Vertex>* out);

    SphereTarget* target = nullptr;
    float time = 0.0f;
    std::int32_t shapeB = 0;
    float level = 0.0f;
    float alpha = 1.0f;
    std::int32_t shapeA = 0;
    // Empty until the device copies are made; an entry stays empty when its file is missing or short.
    std::vector<std::vector<float>> shapes;
    std::vector<std::uint16_t> indices;

private:
    std::vector<Vertex> vertices;
};
