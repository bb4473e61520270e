/*
 * Copies a LightWave scene into maps of items, bones and objects keyed by item id, then works out
 * an item's transform at a given time from the copied motions. Load runs its steps in a fixed
 * order: items with motions, repair of parents, child lists, bones, then objects with their bone
 * links, because each step reads what earlier ones stored. The library's scene is reachable
 * through scene_ only while Load runs. The transforms handed out are local to one item; a caller
 * combines them down the tree itself.
 */
#include "Graphics/SceneInstance.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/MatrixStack.h"
#include "LightWave/LwScene.h"

#include <cmath>
#include <memory>

namespace {

// Keeps an instance alive for the length of one loading step.
class InstanceHold {
public:
    explicit InstanceHold(SceneInstance* instance) : instance_(instance) { instance_->AddRef(); }
    ~InstanceHold() { instance_->Release(); }
    InstanceHold(const InstanceHold&) = delete;
    InstanceHold& operator=(const InstanceHold&) = delete;

private:
    SceneInstance* instance_;
};

// lw_scene_free takes the address of the pointer, so unique_ptr needs this adapter as its deleter.
struct SceneFree {
    void operator()(LwScene* scene) const { lw_scene_free(&scene); }
};

SceneItemKind KindOf(int32_t lwKind) {
    switch (lwKind) {
    case kLwItemObject:
        return SceneItemKind::Object;
    case kLwItemLight:
        return SceneItemKind::Light;
    case kLwItemCamera:
        return SceneItemKind::Camera;
    case kLwItemBone:
        return SceneItemKind::Bone;
    default:
        return SceneItemKind::Other;
    }
}

plat::Vec3 ToVec3(const double* v) {
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

} // namespace

SceneInstance* SceneInstance::Create() {
    return new SceneInstance();
}

// The scene database belongs to Load alone.
SceneInstance::~SceneInstance() = default;

int SceneInstance::AddRef() {
    return ++refCount_;
}

int SceneInstance::Release() {
    // The count is kept in a local because refCount_ no longer exists after the delete.
    const int count = --refCount_;
    if (count == 0)
        delete this;
    return count;
}

SceneInstance* SceneInstance::Load(const std::string& path, const std::string& directory) {
    // The scene library keeps the path in a fixed field; a cut path could name another file.
    if (path.size() >= static_cast<size_t>(kLwSceneText))
        return nullptr;
    SceneInstance* instance = Create();
    instance->name_ = path;
    instance->path_ = path;
    instance->directory_ = directory;

    // Owns the database for the rest of Load, so every return below frees it.
    std::unique_ptr<LwScene, SceneFree> scene(lw_scene_load(path.c_str(), 0, nullptr));
    if (!scene || scene->error != 0) {
        // Drops the only reference, which destroys the half-filled instance.
        instance->Release();
        return nullptr;
    }
    // Borrowed for the loading steps; the unique_ptr keeps ownership.
    instance->scene_ = scene.get();

    // A rate that is not positive cannot turn frames into seconds; the scene default stands in.
    const double fps = scene->framesPerSecond > 0.0 ? scene->framesPerSecond : 30.0;
    instance->framesPerSecond_ = fps;
    // Frames become seconds: at 30 frames per second, a preview from frame 30 to 90 runs from 1.0
    // to 3.0.
    instance->startTime_ = scene->previewFirstFrame / fps;
    instance->endTime_ = scene->previewLastFrame / fps;

    // Id 0 is the root and names itself as parent. The loops below start at 1, so it never becomes
    // its own child.
    SceneItem& root = instance->items_[0];
    root.parent = 0;
    root.kind = SceneItemKind::SceneRoot;
    root.name = Txt(txt::SceneRootName);

    const int count = scene->itemCount;
    for (int id = 1; id <= count; ++id) {
        LwSceneItem* item = lw_scene_find_item(scene.get(), id);
        // The record is made before the null test, so every id up to count has one. A missing item
        // keeps parent -1 and is moved under the root below.
        SceneItem& record = instance->items_[id];
        if (item == nullptr)
            continue;
        const LwSceneItem* parent = lw_scene_item_parent(scene.get(), item);
        record.parent = parent != nullptr ? parent->id : 0;
        record.name = item->name;
        record.targetRef = item->targetRef != 0 ? item->targetRef : -1;
        record.kind = KindOf(item->kind);
        instance->LoadItemMotion(id);
    }

    // Parent references come from the file: an item whose chain of parents
    // leads back to itself is hung under the root, so that every walk down
    // the children ends.
    for (int id = 1; id <= count; ++id) {
        int p = instance->items_[id].parent;
        // The step limit ends a walk that runs into a loop not containing id. With 2 under 3 and 3
        // under 2, the walk from 2 goes 3, 2 and hangs 2 under the root; the walk from 3 then goes
        // 2, 0 and leaves 3 where it is.
        for (int steps = 0; p > 0 && steps <= count; ++steps) {
            if (p == id) {
                instance->items_[id].parent = 0;
                break;
            }
            const auto it = instance->items_.find(p);
            p = it != instance->items_.end() ? it->second.parent : 0;
        }
        const int parentId = instance->items_[id].parent;
        if (parentId < 0 || parentId > count)
            instance->items_[id].parent = 0;
    }
    // Runs after the repair, so each item lands in exactly one list, and in ascending id order.
    for (int id = 1; id <= count; ++id)
        instance->items_[instance->items_[id].parent].children.push_back(id);

    // All bones come before the first object, because LoadObject and LoadBoneLinks both read
    // bones_.
    for (int id = 1; id <= count; ++id)
        if (instance->items_[id].kind == SceneItemKind::Bone)
            instance->AddBone(id);
    for (int id = 1; id <= count; ++id) {
        if (instance->items_[id].kind != SceneItemKind::Object)
            continue;
        // Every object item gets its record, an empty one when its file cannot be read.
        if (instance->LoadObject(id) < 0)
            instance->objects_[id];
        if (!instance->bones_.empty())
            instance->LoadBoneLinks(id);
    }

    // The database is freed on return, so the borrowed pointer must not outlive it.
    instance->scene_ = nullptr;
    return instance;
}

void SceneInstance::LoadItemMotion(int itemId) {
    InstanceHold hold(this);
    LwSceneItem* item = lw_scene_find_item(scene_, itemId);
    if (item != nullptr)
        items_[itemId].motion.Load(scene_, item);
}

void SceneInstance::AddBone(int itemId) {
    InstanceHold hold(this);
    LwSceneItem* item = lw_scene_find_item(scene_, itemId);
    const LwSceneBone* bone = item != nullptr ? lw_scene_item_bone(scene_, item) : nullptr;
    if (bone == nullptr)
        return;
    BoneMatrixEntry& e = bones_[itemId];
    e.active = bone->active != 0;
    e.weightMapOnly = bone->weightMapOnly != 0;
    e.owner = bone->ownerId;
    e.weightMapName = bone->weightMapName;
    e.falloff = bone->falloffType;
    e.restPosition = ToVec3(bone->restPosition);
    e.segmentStart = ToVec3(bone->restBase);
    e.segmentEnd = ToVec3(bone->restTip);
    // The three angles are passed as yaw, pitch and roll, in that order.
    e.restRotation = plat::quat_rotation_yaw_pitch_roll(static_cast<float>(bone->restDirection[0]),
                                                        static_cast<float>(bone->restDirection[1]),
                                                        static_cast<float>(bone->restDirection[2]));
    e.matrix.SetIdentity();
}

bool SceneInstance::ApplyInverseRest(MatrixRef& m, int itemId) {
    if (items_[itemId].kind == SceneItemKind::Bone) {
        const BoneMatrixEntry& e = bones_[itemId];
        const double* pivot = items_[itemId].motion.GetPivotRotation();
        const plat::Quat pivotRotation = plat::quat_rotation_yaw_pitch_roll(
            static_cast<float>(pivot[0]), static_cast<float>(pivot[1]), static_cast<float>(pivot[2]));
        // The inverse of a product takes its factors in reverse, so the position is undone first,
        // then the pivot rotation, then the rest rotation.
        m.Translate({-e.restPosition.x, -e.restPosition.y, -e.restPosition.z});
        m.Rotate(plat::quat_inverse(pivotRotation));
        m.Rotate(plat::quat_inverse(e.restRotation));
        return true;
    }
    plat::Matrix g;
    // Other kinds have no stored rest pose; their transform at time 0 serves as one. A zero scale,
    // for example, makes it impossible to invert.
    GetItemMatrix(&g, itemId, 0.0);
    plat::Matrix inverse;
    if (!plat::mat_inverse(g, inverse))
        return false;
    m.PostMultiply(inverse);
    return true;
}

void SceneInstance::LoadBoneLinks(int objectId) {
    InstanceHold hold(this);
    MatrixStack stack;
    const std::vector<int> children = items_[objectId].children;
    // The walk starts at the children, so the object's own transform stays out of the bind
    // matrices.
    for (int child : children)
        VisitBoneLinks(stack, objectId, child, 1);
}

void SceneInstance::VisitBoneLinks(MatrixStack& stack, int objectId, int itemId, int depth) {
    // The tree is free of loops; the bound only guards against a damaged one.
    if (depth > static_cast<int>(items_.size()))
        return;
    stack.Push();
    // The stack gathers inverses on the way down: for bone B under bone A it holds A⁻¹·B⁻¹ at B.
    // If an item cannot be inverted its whole subtree is skipped, and the bones there keep the
    // matrix they had.
    if (ApplyInverseRest(stack, itemId)) {
        if (items_[itemId].kind == SceneItemKind::Bone) {
            BoneMatrixEntry& e = bones_[itemId];
            // The walk also passes through bones of other objects. Their inverses count towards
            // the bones below, but only the owner's walk stores a matrix.
            if (e.owner == objectId)
                e.matrix.Set(*stack);
        }
        const std::vector<int> children = items_[itemId].children;
        for (int child : children)
            VisitBoneLinks(stack, objectId, child, depth + 1);
    }
    // Undoes this item's factor so that the next sibling starts from the parent's matrix.
    stack.Pop();
}

void SceneInstance::EvaluateTransform(Transform* out, int itemId, double time) {
    *out = items_[itemId].motion.Evaluate(time);
}

void SceneInstance::ApplyTransform(MatrixRef& m, int itemId, double time) {
    Transform t;
    EvaluateTransform(&t, itemId, time);
    t.ApplyTo(m);
}

void SceneInstance::ApplyTransformToStack(MatrixRef& m, int itemId, double time) {
    Transform t;
    EvaluateTransform(&t, itemId, time);
    t.ApplyToStack(m);
}

void SceneInstance::GetItemMatrix(plat::Matrix* out, int itemId, double time) {
    MatrixStack stack;
    // Only the item's own motion goes in; no parent is multiplied.
    ApplyTransform(stack, itemId, time);
    *out = *stack;
}
