#pragma once
// A layered sky: four nested spheres, squashed to thin discs and seen from just inside the
// smallest, drawn through their own effect with one texture offset that scrolls along a
// direction. Showing it brightens the stage camera's light; hiding it gives the default back.
#include "Platform/GfxMath.h"
#include "Platform/GlMesh.h"
#include "Visual/Stage/StageFade.h"
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>
#include <memory>

class Effect;
namespace plat {
class GlBuffer;
}

class VisualSkySphere : public Visual {
public:
    static constexpr float kFlatness = 0.012f;
    static constexpr double kDirection = static_cast<double>(3.14159265358979f / 10.0f);
    static constexpr float kSpeed = 0.004f;

    // The tokens are not read.
    explicit VisualSkySphere(const VisualScriptLine& tokens);
    ~VisualSkySphere() override;

    bool Update() override;
    // False, drawing nothing, while hidden or without its mesh or effect.
    bool Draw() override;
    // The defaults; the shown flag stays.
    void Reset() override;
    bool OnDeviceReset() override;
    bool OnDeviceLost() override;
    // After the base keywords: show, hide and the four fades (target, frames).
    bool Command(const VisualCommand& command) override;

    // The matrix layer L (3 .. 0) is drawn with: flattened, scaled to 3L + 1 and turned by
    // L pi/20 about the vertical axis, then seen through the view-projection.
    plat::Matrix LayerMatrix(int layer) const;
    // The system mesh; null when it could not be made.
    const plat::GlMesh* SystemMesh() const { return systemMesh_.get(); }
    bool HasDeviceMesh() const { return deviceVertices_ != nullptr; }

    StageFade<float> flatness;
    StageFade<double> direction;
    StageFade<float> speed;
    StageFade<float> factor;
    float offsetU = 0.0f;
    float offsetV = 0.0f;
    std::int32_t layers = 4;
    bool shown = false;
    plat::Matrix viewProjection = plat::mat_identity();

private:
    void BuildSystemMesh();
    void DrawLayers(Effect& effect);

    std::unique_ptr<plat::GlMesh> systemMesh_;
    std::shared_ptr<plat::GlBuffer> deviceVertices_;
    std::shared_ptr<plat::GlBuffer> deviceIndices_;
};
