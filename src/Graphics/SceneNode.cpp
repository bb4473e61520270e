/*
 * Keeps a tree of nodes and draws it by multiplying each node's local matrix down a stack. The
 * setters change transform_ and go through RebuildLocalMatrix, which also stamps the node from a
 * program-wide counter, so a reader can tell by comparing numbers whether a remembered place is
 * still current. Links between nodes are plain pointers: SetParent keeps both ends in step, while
 * the destructor tells neither parent nor children. A node is therefore detached before it is
 * deleted, as DestroyTree does for everything below the node it is called on.
 */
#include "Graphics/SceneNode.h"

#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MatrixStack.h"
#include "Graphics/NodeRegistry.h"
#include "Graphics/RenderPassSettings.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// Nodes can be made on the loading thread while the game reads positions.
std::atomic<std::uint64_t> gPlacementRevision{0};

} // namespace

std::uint64_t SceneNode::PlacementRevision() {
    // Relaxed order is enough for the number itself; it does not make other data written by
    // another thread visible.
    return gPlacementRevision.load(std::memory_order_relaxed);
}

void SceneNode::NotePlacementChange() {
    // fetch_add returns the old value, hence the + 1: with the counter at 41, this node gets 42
    // and PlacementRevision then returns 42. No two changes share a stamp.
    placedAt_ = gPlacementRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Moving a node does not stamp its descendants, so the newest stamp on the way to the root
// decides. With 5 here, 9 on the parent and 2 on the root, the result is 9.
std::uint64_t SceneNode::NewestPlacement() const {
    std::uint64_t newest = 0;
    for (const SceneNode* n = this; n != nullptr; n = n->parent_)
        newest = std::max(newest, n->placedAt_);
    return newest;
}

SceneNode::SceneNode(const NodeDesc& desc) {
    Init(desc);
}

SceneNode::~SceneNode() {
    // The node's own stamp dies with it; what matters is that the shared counter moves on.
    NotePlacementChange();
    name_.clear();
    parent_ = nullptr;
    drawable_ = nullptr;
    std::vector<SceneNode*>().swap(children_);
}

void SceneNode::Init(const NodeDesc& desc) {
    id_ = desc.id;
    name_ = desc.name;
    parent_ = nullptr;
    // Swapping with an empty vector also gives back the storage, which clear() need not do.
    std::vector<SceneNode*>().swap(children_);
    localMatrix_.SetIdentity();
    NotePlacementChange();
    screenAt_ = 0;
    colorFactor_ = Color(0.0f, 0.0f, 0.0f, 1.0f);
    breakFactor_ = 0.0f;
    drawable_ = nullptr;
    time_ = 0.0f;
    visible_ = desc.visible;
}

bool SceneNode::Render(RenderPassSettings& ctx) {
    // A hidden node hides its whole subtree, and that counts as success.
    if (!visible_)
        return true;
    MatrixStack& stack = *ctx.matrixStack;
    stack.Push();
    // The local matrix goes in front of the parent's, so the top of the stack places this node's
    // content. Pop restores the parent's matrix for the siblings.
    stack.PreMultiply(*localMatrix_);
    if (gGraphicsDevice.GetDevice() != nullptr) {
        ctx.colorFactor = colorFactor_;
        ctx.breakFactor = breakFactor_;
        DrawContent(ctx);
    }
    for (SceneNode* child : children_) {
        // The context is shared by the whole walk and a child writes its own factors into it, so
        // they are set again before each child.
        ctx.colorFactor = colorFactor_;
        ctx.breakFactor = breakFactor_;
        child->Render(ctx);
    }
    stack.Pop();
    return true;
}

bool SceneNode::DrawContent(RenderPassSettings& ctx) {
    // An instance draws the source's own content under this node's matrix and factors. The
    // source's children are not drawn with it.
    if (drawable_ != nullptr)
        return drawable_->DrawContent(ctx);
    return true;
}

HRESULT SceneNode::QueryType(const NodeTypeId& type, void** out) {
    if (type == kSceneNodeTypeId) {
        *out = this;
        return kNodeQueryOk;
    }
    *out = nullptr;
    return kNodeQueryFail;
}

bool SceneNode::Clear() {
    NotePlacementChange();
    name_.clear();
    parent_ = nullptr;
    children_.clear();
    drawable_ = nullptr;
    return true;
}

// Out of line: inlined into a caller that has just made the node, the assignment of a literal
// led the Release optimiser to a false overlap warning in the standard library's copy.
void SceneNode::SetName(const char* name) {
    name_ = name == nullptr ? "" : name;
}

bool SceneNode::SetTime(float time) {
    // Only records the time; children are not advanced from here.
    time_ = time;
    return true;
}

void SceneNode::SetColor(const Color& color, bool subtree) {
    colorFactor_ = color;
    if (subtree)
        for (SceneNode* child : children_)
            child->SetColor(color, true);
}

void SceneNode::SetColorRGBA(float r, float g, float b, float a, bool subtree) {
    SetColor(Color(r, g, b, a), subtree);
}

void SceneNode::SetBreakFactor(float value, bool subtree) {
    breakFactor_ = value;
    if (subtree)
        for (SceneNode* child : children_)
            child->SetBreakFactor(value, true);
}

// transform_ is the source here, so a matrix set through OverrideMatrix is lost at the next call.
void SceneNode::RebuildLocalMatrix() {
    localMatrix_.Set(transform_.ToMatrix());
    NotePlacementChange();
}

void SceneNode::SetPosition(const plat::Vec3& position) {
    transform_.position = position;
    RebuildLocalMatrix();
}

void SceneNode::MoveX(float dx) {
    transform_.position.x += dx;
    RebuildLocalMatrix();
}

void SceneNode::MoveY(float dy) {
    transform_.position.y += dy;
    RebuildLocalMatrix();
}

void SceneNode::SetScale(const plat::Vec3& scale) {
    transform_.scale = scale;
    RebuildLocalMatrix();
}

void SceneNode::SetUniformScale(float scale) {
    SetScale({scale, scale, scale});
}

void SceneNode::SetRotation(const plat::Quat& rotation) {
    transform_.rotation = rotation;
    RebuildLocalMatrix();
}

void SceneNode::SetTransform(const Transform& transform) {
    transform_ = transform;
    RebuildLocalMatrix();
}

void SceneNode::SetRotationAngles(float pitch, float yaw, float roll) {
    // The arguments change places: this method takes pitch first, the quaternion function yaw.
    SetRotation(plat::quat_rotation_yaw_pitch_roll(yaw, pitch, roll));
}

void SceneNode::RotatePitch(float angle) {
    // Quaternion products depend on order. All three Rotate methods put the new turn on the left;
    // swapping the factors would turn about different axes.
    SetRotation(
        plat::quat_multiply(plat::quat_rotation_yaw_pitch_roll(0.0f, angle, 0.0f), transform_.rotation));
}

void SceneNode::RotateYaw(float angle) {
    SetRotation(
        plat::quat_multiply(plat::quat_rotation_yaw_pitch_roll(angle, 0.0f, 0.0f), transform_.rotation));
}

void SceneNode::RotateRoll(float angle) {
    SetRotation(
        plat::quat_multiply(plat::quat_rotation_yaw_pitch_roll(0.0f, 0.0f, angle), transform_.rotation));
}

void SceneNode::SetLocalMatrix(const plat::Matrix& m) {
    Transform& t = transform_;
    // Splitting m into its parts lets later setters continue from it. Shear and mirroring do not
    // fit into those parts and are lost; OverrideMatrix keeps a matrix exactly.
    DecomposeMatrix(m, &t.scale.x, &t.scale.y, &t.scale.z, &t.rotation.x, &t.rotation.y, &t.rotation.z,
                    &t.rotation.w, &t.position.x, &t.position.y, &t.position.z);
    RebuildLocalMatrix();
}

void SceneNode::OverrideMatrix(const plat::Matrix& m) {
    // transform_ keeps its old parts, so the next setter rebuilds from those and discards m.
    localMatrix_.Set(m);
    NotePlacementChange();
}

SceneNode* SceneNode::GetRoot() {
    SceneNode* n = this;
    while (n->parent_ != nullptr)
        n = n->parent_;
    return n;
}

bool SceneNode::AddChild(SceneNode* node) {
    // Changes the list only; the node's parent_ is not set here. SetParent updates both sides.
    children_.push_back(node);
    return true;
}

bool SceneNode::RemoveChild(SceneNode* node) {
    // Removes every entry for the node and does nothing when there is none. The node's parent_ is
    // left to the caller.
    children_.erase(std::remove(children_.begin(), children_.end(), node), children_.end());
    return true;
}

namespace {

// local(node)·local(parent)·... up to, not including, the first camera.
plat::Matrix ChainToCamera(SceneNode* node) {
    plat::Matrix m = plat::mat_identity();
    for (SceneNode* n = node; n != nullptr && AsCameraNode(n) == nullptr; n = n->GetParent())
        m = plat::mat_multiply(m, n->GetLocalMatrix());
    return m;
}

} // namespace

bool SceneNode::SetParent(SceneNode* newParent, bool keepWorld) {
    // Refuses this node itself or one of its descendants as parent. Such a loop would keep GetRoot
    // from ever ending.
    for (SceneNode* n = newParent; n != nullptr; n = n->parent_)
        if (n == this)
            return false;
    // A camera is not put under another node; the chain walks rely on meeting it at the top.
    if (AsCameraNode(this) != nullptr)
        return false;
    // Without both an old and a new parent there is nothing to convert between, and the local
    // transform stays as it is.
    if (keepWorld && parent_ != nullptr && newParent != nullptr) {
        SceneNode* rootA = GetRoot();
        SceneNode* rootB = newParent->GetRoot();
        CameraNode* camA = AsCameraNode(rootA);
        CameraNode* camB = AsCameraNode(rootB);
        if ((camA != nullptr && camB != nullptr) || rootA == rootB) {
            // Solves local·m2 = m1 for the new local matrix, which gives m1·m2⁻¹. With pure
            // translations, a node at x = 10 moved under a parent at x = 4 gets a local x of 6.
            plat::Matrix m1 = ChainToCamera(this);
            plat::Matrix m2 = ChainToCamera(newParent);
            // Under two different cameras the place relative to the viewer is kept, so each chain
            // is carried on into its own camera's view space.
            if (rootA != rootB) {
                plat::Matrix view;
                camA->GetViewMatrix(&view);
                m1 = plat::mat_multiply(m1, view);
                camB->GetViewMatrix(&view);
                m2 = plat::mat_multiply(m2, view);
            }
            plat::Matrix inv;
            // A singular parent chain cannot keep the placement; the local transform stays.
            if (plat::mat_inverse(m2, inv))
                SetLocalMatrix(MultiplyMatrices(m1, inv));
        }
    }
    // Leaving the old list first keeps a single entry even when the parent stays the same; the
    // node then moves to the end of the drawing order.
    if (parent_ != nullptr)
        parent_->RemoveChild(this);
    parent_ = newParent;
    if (newParent != nullptr)
        newParent->children_.push_back(this);
    NotePlacementChange();
    return true;
}

SceneNode* SceneNode::FindByName(const char* name) {
    // A null or empty name matches the node it is asked of. Otherwise the search goes depth first,
    // and the first match in child order wins.
    if (name == nullptr || name[0] == '\0' || name_ == name)
        return this;
    for (SceneNode* child : children_)
        if (SceneNode* found = child->FindByName(name))
            return found;
    return nullptr;
}

int SceneNode::FindIdByName(const char* name) {
    SceneNode* n = FindByName(name);
    return n == nullptr ? -1 : n->id_;
}

bool SceneNode::InstanceFrom(SceneNode* source) {
    // DrawContent follows this pointer at each draw, so the source must outlive its use here. A
    // null source ends the instancing and leaves placement, name and colour alone.
    drawable_ = source;
    if (source == nullptr)
        return true;
    source->instanced_ = true;
    transform_.position = source->transform_.position;
    transform_.rotation = source->transform_.rotation;
    transform_.scale = source->transform_.scale;
    RebuildLocalMatrix();
    // The source's matrix may come from OverrideMatrix and differ from what its parts produce, so
    // it is copied over the rebuilt one.
    localMatrix_.Set(*source->localMatrix_);
    NotePlacementChange();
    name_ = source->name_;
    colorFactor_ = source->colorFactor_;
    return true;
}

bool SceneNode::DestroyTree(std::vector<int>* ids) {
    NotePlacementChange();
    // Each child takes itself out of children_ during its own DestroyTree, so the loop needs a
    // copy.
    const std::vector<SceneNode*> children = children_;
    for (SceneNode* child : children) {
        child->DestroyTree(ids);
        // Children are deleted here, but the node DestroyTree was called on is left for its caller
        // to delete.
        delete child;
    }
    // A child entered through AddChild alone may not point back here and so would not have removed
    // itself.
    children_.clear();
    if (parent_ != nullptr) {
        parent_->RemoveChild(this);
        parent_ = nullptr;
    }
    // Ids come out children first: node 1 with children 2 and 3 gives 2, 3, 1.
    if (ids != nullptr)
        ids->push_back(id_);
    return true;
}

CameraNode* AsCameraNode(SceneNode* node) {
    if (node == nullptr)
        return nullptr;
    void* out = nullptr;
    if (node->QueryType(kCameraNodeTypeId, &out) < 0)
        return nullptr;
    // The cast from void is unchecked, so a QueryType override that answers this id must store a
    // CameraNode pointer.
    return static_cast<CameraNode*>(out);
}

MeshNode* QueryMeshNode(SceneNode* node) {
    if (node == nullptr)
        return nullptr;
    void* out = nullptr;
    if (node->QueryType(kMeshNodeTypeId, &out) < 0)
        return nullptr;
    return static_cast<MeshNode*>(out);
}

// Reads a matrix whose rows are the scaled axes and whose last row is the translation. Each output
// may be null and is then skipped.
void DecomposeMatrix(const plat::Matrix& m, float* sx, float* sy, float* sz, float* rx, float* ry, float* rz,
                     float* rw, float* tx, float* ty, float* tz) {
    if (tx != nullptr)
        *tx = m.m[3][0];
    if (ty != nullptr)
        *ty = m.m[3][1];
    if (tz != nullptr)
        *tz = m.m[3][2];
    plat::Matrix r = m;
    float len[3];
    for (int i = 0; i < 3; ++i) {
        // The length of a row is the scale on that axis: (0, 3, 4) gives 5 and leaves (0, 0.6,
        // 0.8) as direction. Lengths are never negative, so a mirrored axis comes out with
        // positive scale.
        len[i] = std::sqrt(r.m[i][0] * r.m[i][0] + r.m[i][1] * r.m[i][1] + r.m[i][2] * r.m[i][2]);
        // A zero axis has no direction to keep; dividing would fill the rotation with NaN.
        if (len[i] != 0.0f)
            for (int c = 0; c < 3; ++c)
                r.m[i][c] /= len[i];
    }
    if (sx != nullptr)
        *sx = len[0];
    if (sy != nullptr)
        *sy = len[1];
    if (sz != nullptr)
        *sz = len[2];
    // Only the rotation may be left in the matrix that is turned into a quaternion.
    r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
    const plat::Quat q = plat::quat_rotation_matrix(r);
    if (rx != nullptr)
        *rx = q.x;
    if (ry != nullptr)
        *ry = q.y;
    if (rz != nullptr)
        *rz = q.z;
    if (rw != nullptr)
        *rw = q.w;
}

int AllocRegistrySlot(NodeRegistry& registry) {
    return registry.Allocate();
}
