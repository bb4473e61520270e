#pragma once
// Root of a 3-D scene: projection, view, the logical-screen mapping, one
// directional light. Draws its tree in a lit and an unlit pass.

#include "Graphics/BillboardGroup.h"
#include "Graphics/Color.h"
#include "Graphics/MatrixRef.h"
#include "Graphics/RefPtr.h"
#include "Graphics/SceneNode.h"
#include "Graphics/TextureRegion.h"

#include <map>
#include <string>

struct RenderPassSettings;

struct DirectionalLight {
    Color diffuse;
    Color specular;
    Color ambient;
    plat::Vec3 position;
    plat::Vec3 direction;
};

class CameraNode : public SceneNode {
public:
    CameraNode();
    CameraNode(int width, int height, int index);
    ~CameraNode() override;

    HRESULT QueryType(const NodeTypeId& type, void** out) override;
    bool LocalToSpace(float* x, float* y, float* z, SceneSpace space) override;
    bool SpaceToLocal(float* x, float* y, float* z, SceneSpace space) override;
    virtual bool RenderScene(const RenderPassSettings* settings);

    bool Setup(int width, int height, int index);
    bool SetFieldOfView(float degrees);
    bool UpdateViewportMatrices();
    void GetViewMatrix(plat::Matrix* out) const { *out = *viewMatrix_; }
    void SetViewMatrix(const plat::Matrix& m) {
        viewMatrix_.Set(m);
        NotePlacementChange();
    }
    const plat::Matrix& GetProjection() const { return *projection_; }
    const plat::Matrix& GetScreenMatrix() const { return *screenMatrix_; }
    void SetLight(const plat::Vec3& direction, const Color& diffuse, const Color& ambient);
    void SetDefaultLight();
    void GetLight(DirectionalLight* out) const;
    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetRight() const { return right_; }
    int GetBottom() const { return bottom_; }

    // Queued until the next render that is not in override mode.
    void AddBillboard(const std::string& technique, const TextureRegion& region,
                      const plat::Vec3& worldPosition, float width, float height, float angle,
                      const Color& color);
    void AddViewBillboard(const std::string& technique, const TextureRegion& region,
                          const plat::Vec3& viewPosition, float width, float height, float angle,
                          const Color& color);
    const std::map<std::string, RefPtr<BillboardGroup>>& BillboardGroups() const { return billboardGroups_; }
    // Draws and forgets the queued billboards; for cameras whose renders all run in override mode.
    void DrawBillboards();

private:
    bool RunPass(RenderPassSettings& ctx, const RenderPassSettings* settings, bool lit, bool overrideMode,
                 const std::string& overrideValue);

    MatrixRef projection_;
    MatrixRef screenMatrix_;
    int left_ = 0;
    int top_ = 0;
    int right_ = 0;
    int bottom_ = 0;
    plat::Vec3 lightDirection_;
    Color diffuseColor_;
    Color ambientColor_;
    std::map<std::string, RefPtr<BillboardGroup>> billboardGroups_;
    MatrixRef viewMatrix_;
    // The inverses of the screen, projection and view matrices, made when one of them changes
    // rather than at every placement from the screen.
    struct Inverse {
        plat::Matrix matrix;
        bool exists = false;
    };
    void UpdateInverses();
    Inverse inverses_[3];
    std::uint64_t inversesAt_ = 0;
};
