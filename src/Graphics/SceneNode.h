#pragma once
// Base of the 3-D scene graph. The graphics device's registries own the
// nodes; a node owns neither its parent, its children nor its drawable.

#include "Graphics/Color.h"
#include "Graphics/MatrixRef.h"
#include "Graphics/NodeDesc.h"
#include "Graphics/NodeTypeId.h"
#include "Graphics/SceneSpace.h"
#include "Graphics/Transform.h"
#include "Platform/GfxMath.h"

#include <cstdint>
#include <string>
#include <vector>

class CameraNode;
class MeshNode;
class NodeRegistry;
struct RenderPassSettings;

class SceneNode {
public:
    explicit SceneNode(const NodeDesc& desc = NodeDesc());
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    virtual bool Render(RenderPassSettings& ctx);
    virtual bool DrawContent(RenderPassSettings& ctx);
    virtual ~SceneNode();
    virtual void OnDeviceLost() {}
    virtual void OnDeviceReset() {}
    virtual HRESULT QueryType(const NodeTypeId& type, void** out);
    virtual bool Clear();
    virtual bool LocalToSpace(float* x, float* y, float* z, SceneSpace space);
    virtual bool SpaceToLocal(float* x, float* y, float* z, SceneSpace space);
    virtual bool SetTime(float time);

    void Init(const NodeDesc& desc);

    // Grows whenever any node's placement can have changed (a local matrix, a parent, a camera's
    // projection, a node made or destroyed): equal values mean every screen position is unchanged.
    static std::uint64_t PlacementRevision();

    // Identity and appearance.
    int GetId() const { return id_; }
    const std::string& GetName() const { return name_; }
    void SetName(const char* name);
    float GetTime() const { return time_; }
    bool IsVisible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    Color* GetColor() { return &colorFactor_; }
    void SetColor(const Color& color, bool subtree);
    void SetColorRGBA(float r, float g, float b, float a, bool subtree);
    float GetBreakFactor() const { return breakFactor_; }
    void SetBreakFactor(float value, bool subtree);

    // Local transform; every setter rebuilds the local matrix.
    const Transform& GetTransform() const { return transform_; }
    const plat::Matrix& GetLocalMatrix() const { return *localMatrix_; }
    void SetPosition(const plat::Vec3& position);
    void MoveX(float dx);
    void MoveY(float dy);
    void SetScale(const plat::Vec3& scale);
    void SetUniformScale(float scale);
    void SetRotation(const plat::Quat& rotation);
    void SetTransform(const Transform& transform);
    void SetRotationAngles(float pitch, float yaw, float roll);
    void RotatePitch(float angle);
    void RotateYaw(float angle);
    void RotateRoll(float angle);
    plat::Quat GetRotation() const { return transform_.rotation; }
    plat::Vec3 GetLocalPosition() const { return transform_.position; }
    plat::Vec3 GetScale() const { return transform_.scale; }
    void SetLocalMatrix(const plat::Matrix& m);
    // Until the next transform setter.
    void OverrideMatrix(const plat::Matrix& m);

    // Hierarchy.
    SceneNode* GetParent() const { return parent_; }
    const std::vector<SceneNode*>& GetChildren() const { return children_; }
    SceneNode* GetDrawable() const { return drawable_; }
    // Some node has drawn this one's content in its place (it stays set).
    bool HasBeenInstanced() const { return instanced_; }
    SceneNode* GetRoot();
    bool AddChild(SceneNode* node);
    bool RemoveChild(SceneNode* node);
    bool SetParent(SceneNode* newParent, bool keepWorld);
    SceneNode* FindByName(const char* name);
    int FindIdByName(const char* name);
    bool InstanceFrom(SceneNode* source);
    // Deletes every descendant and unlinks this node from its parent; `ids`
    // receives the subtree's ids in post-order, this node's last.
    bool DestroyTree(std::vector<int>* ids);

    // Positions in the named spaces; each output is written only when given.
    bool GetPosition(float* x, float* y, float* z, SceneSpace space);
    plat::Vec3 GetPositionVec(SceneSpace space);
    bool GetScreenPosition(float* x, float* y, float* depth);
    bool GetScreenPositionAndDepth(float* x, float* y, float* viewDepth);
    void GetWorldPosition(float* x, float* y, float* z);

    // Placement.
    bool Translate(float dx, float dy, float dz, SceneSpace space);
    bool SetPositionInSpace(float x, float y, float z, SceneSpace space);
    bool MoveTo(float x, float y, float z, SceneSpace space) { return SetPositionInSpace(x, y, z, space); }
    bool TranslateOnScreen(float dx, float dy, float dz);
    bool SetScreenPosition(float x, float y, float depth);
    bool SetScreenPositionAtDepth(float x, float y, float viewDepth, bool keepSize);
    bool SetWorldPosition(float x, float y, float z);
    void SetScreenXY(float x, float y);

    // Rotation and scale across the ancestors.
    bool GetCombinedRotation(float* x, float* y, float* z, float* w);
    bool GetWorldScale(float* x, float* y, float* z);
    bool SetWorldRotation(float x, float y, float z, float w);
    void ClearWorldRotation() { SetWorldRotation(0.0f, 0.0f, 0.0f, 0.0f); }
    void SetWorldRotationAngles(float pitch, float yaw, float roll);

protected:
    void RebuildLocalMatrix();
    // Stamps this node's own placement (its local matrix, parent or, for a camera, its matrices).
    void NotePlacementChange();
    // The newest placement stamp on the way from this node up to its root.
    std::uint64_t NewestPlacement() const;

    std::string name_;
    int id_ = -1;
    SceneNode* parent_ = nullptr;
    std::vector<SceneNode*> children_;
    Transform transform_;
    MatrixRef localMatrix_;
    SceneNode* drawable_ = nullptr;
    bool instanced_ = false;
    Color colorFactor_{0.0f, 0.0f, 0.0f, 1.0f};
    float breakFactor_ = 0.0f;
    bool visible_ = true;
    float time_ = 0.0f;
    std::uint64_t placedAt_ = 0;

private:
    // The last screen position, good while nothing on the way to the root is placed anew: an
    // anchor read several times in a frame is projected once.
    std::uint64_t screenAt_ = 0;
    float screen_[3] = {0.0f, 0.0f, 0.0f};
    bool screenOk_ = false;
};

CameraNode* AsCameraNode(SceneNode* node);
MeshNode* QueryMeshNode(SceneNode* node);

// Splits m into positive scales, a rotation and a translation; any output may be null.
void DecomposeMatrix(const plat::Matrix& m, float* sx, float* sy, float* sz, float* rx, float* ry, float* rz,
                     float* rw, float* tx, float* ty, float* tz);

// The lowest free id of the registry, taken for a node the caller stores there.
int AllocRegistrySlot(NodeRegistry& registry);
