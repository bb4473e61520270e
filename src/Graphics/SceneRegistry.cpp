// The graphics device's node and camera registries.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/Log.h"
#include "Graphics/LwObjectNode.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneCamera.h"
#include "Graphics/SceneNode.h"

#include <cstring>
#include <unordered_set>

// Keeps the device's nodes and cameras in numbered slots, a node under its id in nodes_ and a
// camera under its index in cameras_. The creating, loading and copying methods take a free slot,
// store the new object there and return its number, or -1 when a load fails or there is nothing to
// copy. DestroyNodeTree takes a whole tree out again: it empties the slots the tree held and then
// detaches surviving instances of its nodes. Camera slots are reused, so an index kept after its
// camera is gone can later name another.
SceneNode* GraphicsDevice::GetNode(int id) const {
    return nodes_.Get(id);
}

CameraNode* GraphicsDevice::GetCamera(int index) const {
    // The sign is tested first because a negative index cast to size_t would become a huge number.
    // An index in range can still give null, as a destroyed camera leaves an empty slot.
    if (index < 0 || static_cast<size_t>(index) >= cameras_.size())
        return nullptr;
    return cameras_[static_cast<size_t>(index)];
}

int GraphicsDevice::AllocNodeSlot() {
    return AllocRegistrySlot(nodes_);
}

// The lowest empty slot wins: with slots {A, null, B} the result is 1, with {A, B} the list grows
// and it is 2. The slot is not marked as taken, so the caller must fill it before the next call,
// which would otherwise return the same index.
int GraphicsDevice::AllocCameraSlot() {
    for (size_t i = 0; i < cameras_.size(); ++i)
        if (cameras_[i] == nullptr)
            return static_cast<int>(i);
    cameras_.push_back(nullptr);
    return static_cast<int>(cameras_.size() - 1);
}

int GraphicsDevice::CreateNode() {
    const int id = AllocNodeSlot();
    nodes_.Set(id, new SceneNode(NodeDesc(id)));
    return id;
}

int GraphicsDevice::CreateMeshNode() {
    const int id = AllocNodeSlot();
    nodes_.Set(id, new MeshNode(NodeDesc(id)));
    return id;
}

int GraphicsDevice::CreateCamera() {
    const int index = AllocCameraSlot();
    cameras_[static_cast<size_t>(index)] = new CameraNode(GetBackBufferWidth(), GetBackBufferHeight(), index);
    return index;
}

int GraphicsDevice::LoadScene(const char* path, const char* folder) {
    if (path == nullptr)
        return -1;
    const int index = AllocCameraSlot();
    auto* camera = new SceneCamera(GetBackBufferWidth(), GetBackBufferHeight(), index);
    // Stored before loading, so the slot no longer counts as free while the scene loads.
    cameras_[static_cast<size_t>(index)] = camera;
    if (!camera->LoadScene(path, folder, nodes_)) {
        delete camera;
        cameras_[static_cast<size_t>(index)] = nullptr;
        return -1;
    }
    return index;
}

int GraphicsDevice::LoadModel(const char* path, const char* folder) {
    if (path == nullptr)
        return -1;
    // The extension runs from the last dot and includes it. A dot in a folder name alone, as in
    // "a.b/c", gives ".b/c", which matches nothing.
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr)
        return -1;
    const bool scene = std::strcmp(dot, Txt(txt::ModelSceneExtension)) == 0 ||
                       std::strcmp(dot, Txt(txt::ModelSceneExtensionUpper)) == 0;
    const bool object = std::strcmp(dot, Txt(txt::ModelObjectExtension)) == 0 ||
                        std::strcmp(dot, Txt(txt::ModelObjectExtensionUpper)) == 0;
    // An unknown extension creates nothing.
    if (!scene && !object)
        return -1;
    const int id = AllocNodeSlot();
    NodeDesc desc(id);
    desc.useMeshBuffer = true;
    desc.lighting = true;
    auto* node = new LwObjectNode(desc);
    // The node is registered before loading starts, so nodes that the load adds to nodes_ find
    // this id occupied.
    nodes_.Set(id, node);
    const bool loaded = scene ? node->LoadScene(path, folder, nodes_)
                              : node->LoadObject(path, folder == nullptr ? "" : folder, nullptr, nullptr);
    if (loaded)
        return id;
    // A failed load may already have added children, so the whole tree goes and not just this
    // node.
    DestroyNodeTree(node);
    return -1;
}

int GraphicsDevice::InstantiateNodeTree(SceneNode* source) {
    if (source == nullptr)
        return -1;
    const int id = AllocNodeSlot();
    SceneNode* root = nullptr;
    LwObjectNode* lwSource = QueryLwObjectNode(source);
    if (lwSource != nullptr) {
        NodeDesc desc(id);
        desc.useMeshBuffer = true;
        desc.lighting = true;
        auto* lw = new LwObjectNode(desc);
        // The copy is in its slot before the children are copied, so the recursion cannot be given
        // the same id.
        nodes_.Set(id, lw);
        lw->InstanceObject(lwSource);
        root = lw;
    } else {
        root = QueryMeshNode(source) != nullptr ? new MeshNode(NodeDesc(id)) : new SceneNode(NodeDesc(id));
        nodes_.Set(id, root);
        root->InstanceFrom(source);
    }
    // The recursion below may grow the registry; only ids are kept across it.
    const std::vector<SceneNode*> children = source->GetChildren();
    for (SceneNode* child : children) {
        // A negative id comes back just for a null child, which is skipped.
        const int childId = InstantiateNodeTree(child);
        if (childId < 0)
            continue;
        GetNode(childId)->SetParent(GetNode(id), false);
        if (lwSource != nullptr)
            if (LwObjectNode* lwChild = QueryLwObjectNode(GetNode(childId)))
                lwChild->SetOwner(GetNode(id));
    }
    return id;
}

bool GraphicsDevice::DestroyNodeTree(SceneNode* node) {
    if (node == nullptr)
        return false;
    // Instances draw their template's content through a plain pointer; the
    // instances of a destroyed template are told to draw nothing instead.
    std::vector<SceneNode*> doomed{node};
    // The list grows while it is walked, which collects the tree level by level; indexing stays
    // valid when push_back reallocates.
    for (size_t i = 0; i < doomed.size(); ++i)
        for (SceneNode* child : doomed[i]->GetChildren())
            doomed.push_back(child);
    // Only a tree that was copied from looks through the registry, so that the copies of a
    // model, coming and going in thousands, each cost their own size.
    std::unordered_set<const SceneNode*> templates;
    for (const SceneNode* n : doomed)
        if (n->HasBeenInstanced())
            templates.insert(n);
    // HasBeenInstanced had to be asked before this point, while the nodes exist. From here on
    // templates holds bare addresses to compare with, which must not be dereferenced.
    std::vector<int> ids;
    node->DestroyTree(&ids);
    delete node;
    for (int id : ids) {
        if (id >= 0) {
            nodes_.Release(id);
        } else if (id <= -100) {
            const size_t index = static_cast<size_t>(-id - 100);
            if (index < cameras_.size())
                cameras_[index] = nullptr;
        }
    }
    // Only live entries are left in the registry now.
    if (!templates.empty())
        for (SceneNode* n : nodes_.Entries())
            if (n != nullptr && n->GetDrawable() != nullptr && templates.count(n->GetDrawable()) != 0)
                n->InstanceFrom(nullptr);
    return true;
}

CameraNode* GraphicsDevice::FindCamera(const char* name) const {
    if (name == nullptr)
        return nullptr;
    for (CameraNode* c : cameras_)
        if (c != nullptr && c->GetName() == name)
            return c;
    return nullptr;
}

void GraphicsDevice::DestroySceneRegistries() {
    // Each slot is read afresh, because destroying one tree can empty slots further on, here and
    // in the node loop below.
    for (size_t i = 0; i < cameras_.size(); ++i)
        if (cameras_[i] != nullptr)
            DestroyNodeTree(cameras_[i]);
    for (size_t i = 0; i < nodes_.Size(); ++i)
        if (SceneNode* node = nodes_.Get(static_cast<int>(i)))
            DestroyNodeTree(node);
    cameras_.clear();
    nodes_.Clear();
}

void GraphicsDevice::NotifyNodes(bool lost) {
    for (SceneNode* n : nodes_.Entries()) {
        if (n == nullptr)
            continue;
        if (lost)
            n->OnDeviceLost();
        else
            n->OnDeviceReset();
    }
}
