// Conversions between a node's frame and the named spaces, and the placement
// operations built on them.
#include "Graphics/CameraNode.h"
#include "Graphics/MatrixStack.h"
#include "Graphics/SceneNode.h"

namespace {

void Zero(float* x, float* y, float* z) {
    *x = *y = *z = 0.0f;
}

} // namespace

// Carries a point outward one matrix at a time, each parent repeating the step. With unrotated,
// unscaled nodes at x 2 under x 5 under a plain root, this node's origin becomes 2, then 7. The
// pointers are read as well as written, so none may be null.
bool SceneNode::LocalToSpace(float* x, float* y, float* z, SceneSpace space) {
    if (x == nullptr || y == nullptr || z == nullptr)
        return false;
    // A node without a parent applies no matrix of its own. A World point stays as accumulated and
    // a point for another space is zeroed; both report false.
    if (parent_ == nullptr) {
        if (space != SceneSpace::World)
            Zero(x, y, z);
        return false;
    }
    const plat::Vec3 p = plat::vec3_transform_coord({*x, *y, *z}, *localMatrix_);
    *x = p.x;
    *y = p.y;
    *z = p.z;
    return parent_->LocalToSpace(x, y, z, space);
}

// The reverse walk: the parent first brings the point into its own frame, then this node undoes
// its local matrix. The inverses must run in that order, outermost first.
bool SceneNode::SpaceToLocal(float* x, float* y, float* z, SceneSpace space) {
    if (x == nullptr || y == nullptr || z == nullptr)
        return false;
    if (parent_ == nullptr || !parent_->SpaceToLocal(x, y, z, space)) {
        Zero(x, y, z);
        return false;
    }
    plat::Matrix inv;
    // A singular matrix (a zero scale) has no inverse: the point has no place in this frame.
    if (!plat::mat_inverse(*localMatrix_, inv)) {
        Zero(x, y, z);
        return false;
    }
    const plat::Vec4 v = plat::vec4_transform({*x, *y, *z, 1.0f}, inv);
    *x = v.x / v.w;
    *y = v.y / v.w;
    *z = v.z / v.w;
    return true;
}

// Local means the stored position, relative to the parent; other spaces convert this node's
// origin. Working in p lets callers pass null outputs, which LocalToSpace refuses, and the outputs
// are written even when the result is false.
bool SceneNode::GetPosition(float* x, float* y, float* z, SceneSpace space) {
    float p[3] = {0.0f, 0.0f, 0.0f};
    bool ok;
    if (space == SceneSpace::Local) {
        p[0] = transform_.position.x;
        p[1] = transform_.position.y;
        p[2] = transform_.position.z;
        ok = true;
    } else {
        ok = LocalToSpace(&p[0], &p[1], &p[2], space);
    }
    if (x != nullptr)
        *x = p[0];
    if (y != nullptr)
        *y = p[1];
    if (z != nullptr)
        *z = p[2];
    return ok;
}

plat::Vec3 SceneNode::GetPositionVec(SceneSpace space) {
    plat::Vec3 v;
    if (!GetPosition(&v.x, &v.y, &v.z, space))
        return plat::Vec3{};
    return v;
}

bool SceneNode::GetScreenPosition(float* x, float* y, float* depth) {
    if (x == nullptr || y == nullptr)
        return false;
    // Zero marks a cache that was never filled. A failed projection is cached too, along with its
    // false result, until this node or an ancestor is placed anew.
    if (screenAt_ == 0 || NewestPlacement() > screenAt_) {
        // Taken before the projection, so a placement made meanwhile on another thread is newer.
        const std::uint64_t now = PlacementRevision();
        screen_[0] = screen_[1] = screen_[2] = 0.0f;
        screenOk_ = LocalToSpace(&screen_[0], &screen_[1], &screen_[2], SceneSpace::Screen);
        screenAt_ = now;
    }
    *x = screen_[0];
    *y = screen_[1];
    if (depth != nullptr)
        *depth = screen_[2];
    return screenOk_;
}

bool SceneNode::GetScreenPositionAndDepth(float* x, float* y, float* viewDepth) {
    if (x == nullptr || y == nullptr)
        return false;
    float p[3] = {0.0f, 0.0f, 0.0f};
    if (!LocalToSpace(&p[0], &p[1], &p[2], SceneSpace::Screen))
        return false;
    *x = p[0];
    *y = p[1];
    float v[3] = {0.0f, 0.0f, 0.0f};
    const bool ok = LocalToSpace(&v[0], &v[1], &v[2], SceneSpace::View);
    if (viewDepth != nullptr)
        *viewDepth = v[2];
    return ok;
}

void SceneNode::GetWorldPosition(float* x, float* y, float* z) {
    GetPosition(x, y, z, SceneSpace::World);
}

bool SceneNode::Translate(float dx, float dy, float dz, SceneSpace space) {
    plat::Vec3 p = transform_.position;
    if (space == SceneSpace::Local) {
        SetPosition({p.x + dx, p.y + dy, p.z + dz});
        return true;
    }
    // The stored position lies in the parent's frame, so the parent does both conversions;
    // starting from this node would apply its own matrix as well.
    if (parent_ == nullptr || !parent_->LocalToSpace(&p.x, &p.y, &p.z, space))
        return false;
    p.x += dx;
    p.y += dy;
    p.z += dz;
    const bool ok = parent_->SpaceToLocal(&p.x, &p.y, &p.z, space);
    SetPosition(p);
    return ok;
}

bool SceneNode::SetPositionInSpace(float x, float y, float z, SceneSpace space) {
    if (space == SceneSpace::Local) {
        SetPosition({x, y, z});
        return true;
    }
    // The position is set only after a successful conversion, so a failure leaves the node where
    // it was.
    if (parent_ == nullptr || !parent_->SpaceToLocal(&x, &y, &z, space))
        return false;
    SetPosition({x, y, z});
    return true;
}

bool SceneNode::TranslateOnScreen(float dx, float dy, float dz) {
    if (parent_ == nullptr)
        return false;
    plat::Vec3 p = transform_.position;
    if (!parent_->LocalToSpace(&p.x, &p.y, &p.z, SceneSpace::Screen))
        return false;
    p.x += dx;
    p.y += dy;
    p.z += dz;
    const bool ok = parent_->SpaceToLocal(&p.x, &p.y, &p.z, SceneSpace::Screen);
    SetPosition(p);
    return ok;
}

bool SceneNode::SetScreenPosition(float x, float y, float depth) {
    if (parent_ == nullptr)
        return false;
    plat::Vec3 p = transform_.position;
    // The converted point is overwritten at once; the call only tests that the parent can reach
    // screen space before anything moves.
    if (!parent_->LocalToSpace(&p.x, &p.y, &p.z, SceneSpace::Screen))
        return false;
    p = {x, y, depth};
    const bool ok = parent_->SpaceToLocal(&p.x, &p.y, &p.z, SceneSpace::Screen);
    SetPosition(p);
    return ok;
}

bool SceneNode::SetScreenPositionAtDepth(float x, float y, float viewDepth, bool keepSize) {
    if (parent_ == nullptr)
        return false;
    // Finds the screen depth matching viewDepth by sending a point on the view axis through the
    // parent's frame to the screen. Only q.z is used afterwards, together with the wanted x and y.
    plat::Vec3 q{0.0f, 0.0f, viewDepth};
    if (!parent_->SpaceToLocal(&q.x, &q.y, &q.z, SceneSpace::View))
        return false;
    parent_->LocalToSpace(&q.x, &q.y, &q.z, SceneSpace::Screen);
    if (keepSize) {
        // Scaling by new over old view depth offsets the perspective: going from depth 10 to 20
        // doubles the scale. The old depth must be read before SetPosition moves the node, and one
        // under 0.0001 is refused because it is the divisor.
        float sx = 0.0f, sy = 0.0f, d0 = 0.0f;
        if (!GetScreenPositionAndDepth(&sx, &sy, &d0) || d0 < 0.0001f)
            return false;
        const float f = viewDepth / d0;
        // Written straight to the field; SetPosition below rebuilds the local matrix with the new
        // scale in it.
        transform_.scale = {transform_.scale.x * f, transform_.scale.y * f, transform_.scale.z * f};
    }
    plat::Vec3 p{x, y, q.z};
    const bool ok = parent_->SpaceToLocal(&p.x, &p.y, &p.z, SceneSpace::Screen);
    SetPosition(p);
    return ok;
}

bool SceneNode::SetWorldPosition(float x, float y, float z) {
    return SetPositionInSpace(x, y, z, SceneSpace::World);
}

void SceneNode::SetScreenXY(float x, float y) {
    float sx = 0.0f, sy = 0.0f, depth = 0.0f;
    if (GetScreenPosition(&sx, &sy, &depth))
        SetScreenPosition(x, y, depth);
}

bool SceneNode::GetCombinedRotation(float* x, float* y, float* z, float* w) {
    if (x == nullptr || y == nullptr || z == nullptr || w == nullptr)
        return false;
    plat::Quat q = transform_.rotation;
    // Only the direct parent's rotation is multiplied in, on the right, and a camera parent is
    // left out.
    if (parent_ != nullptr && AsCameraNode(parent_) == nullptr)
        q = plat::quat_multiply(q, parent_->transform_.rotation);
    *x = q.x;
    *y = q.y;
    *z = q.z;
    *w = q.w;
    return true;
}

bool SceneNode::GetWorldScale(float* x, float* y, float* z) {
    if (x == nullptr || y == nullptr || z == nullptr)
        return false;
    plat::Vec3 s = transform_.scale;
    // Multiplies component by component up the chain and stops below the first camera: a scale of
    // 2 under a parent of 3 gives 6. Rotations between the levels play no part.
    if (parent_ != nullptr && AsCameraNode(parent_) == nullptr) {
        plat::Vec3 p;
        parent_->GetWorldScale(&p.x, &p.y, &p.z);
        s = {p.x * s.x, p.y * s.y, p.z * s.z};
    }
    *x = s.x;
    *y = s.y;
    *z = s.z;
    return true;
}

bool SceneNode::SetWorldRotation(float x, float y, float z, float w) {
    MatrixStack m;
    // Gathers the rotation of everything above this node, nearest ancestor first. Plain nodes add
    // only their rotation, cameras their view matrix.
    for (SceneNode* a = parent_; a != nullptr; a = a->parent_) {
        if (CameraNode* cam = AsCameraNode(a)) {
            plat::Matrix view;
            cam->GetViewMatrix(&view);
            m.PostMultiply(view);
        } else {
            m.Rotate(a->transform_.rotation);
        }
    }
    // A combined rotation is local times ancestors, the order GetCombinedRotation uses, so the
    // wanted rotation times the ancestors' inverse gives the local one.
    const plat::Quat p = plat::quat_inverse(plat::quat_rotation_matrix(*m));
    SetRotation(plat::quat_multiply({x, y, z, w}, p));
    return true;
}

void SceneNode::SetWorldRotationAngles(float pitch, float yaw, float roll) {
    const plat::Quat q = plat::quat_rotation_yaw_pitch_roll(yaw, pitch, roll);
    SetWorldRotation(q.x, q.y, q.z, q.w);
}
