#pragma once
// A mesh node made from a LightWave object file, or the root of a tree of
// such nodes made from a scene file: one node per scene item, animated by the
// item's motion. Instances draw their source's geometry and share its scene.

#include "Graphics/MeshNode.h"

#include <memory>
#include <string>
#include <vector>

struct LwScene;
struct LwSceneItem;
struct LwObjectDatabase;
class ItemMotion;
class NodeRegistry;

// A loaded scene shared by every node made from it; the last holder frees it,
// so item nodes and instances may outlive the node that loaded it.
using LwSceneRef = std::shared_ptr<LwScene>;
// Takes ownership of a scene from lw_scene_load (null gives an empty ref).
LwSceneRef MakeLwSceneRef(LwScene* scene);

class LwObjectNode : public MeshNode {
public:
    explicit LwObjectNode(const NodeDesc& desc);
    ~LwObjectNode() override;

    HRESULT QueryType(const NodeTypeId& type, void** out) override;
    bool SetTime(float time) override;

    // Reads an object file into this node's geometry and materials. An empty
    // directory takes the path's own folder (a bare file name then fails).
    bool LoadObject(const char* path, const char* directory, const LwSceneRef& scene, LwSceneItem* item);
    // Fills the node from an object already in memory; surface images are
    // read from `directory`.
    bool LoadFromObject(LwObjectDatabase* object, const std::string& directory);
    // Reads a scene file and adds one registered child node per item.
    bool LoadScene(const char* path, const char* directory, NodeRegistry& registry);
    // Shares the source's scene, item, motion and drawable content (null clears).
    void InstanceObject(LwObjectNode* source);
    // A fresh motion loaded from this node's scene and item.
    void LoadMotion();

    // Creates a node in `registry` for each item of `scene` (object files read
    // once from `directory`, repeats instanced), then attaches each under the
    // node of its parent item, or under `root`, which is also its owner.
    // Returns the new nodes in item order.
    static std::vector<LwObjectNode*> AddSceneItems(const LwSceneRef& scene, const std::string& directory,
                                                    NodeRegistry& registry, SceneNode* root);

    const LwSceneRef& GetScene() const { return scene_; }
    LwSceneItem* GetItem() const { return item_; }
    void SetSceneItem(const LwSceneRef& scene, LwSceneItem* item);
    const ItemMotion& GetMotion() const { return *motion_; }
    bool IsCameraItem() const { return cameraItem_; }
    void SetCameraItem(bool cameraItem) { cameraItem_ = cameraItem; }
    SceneNode* GetOwner() const { return owner_; }
    void SetOwner(SceneNode* owner) { owner_ = owner; }

private:
    void ReleaseContent();
    // Geometry and materials (texture slots released); the place in the tree stays.
    void ClearMesh();
    // Moves the node to the unlit pass, keeping its place and transform.
    void SetUnlit();

    LwSceneRef scene_;
    LwSceneItem* item_ = nullptr;
    std::unique_ptr<ItemMotion> motion_;
    bool cameraItem_ = false;
    SceneNode* owner_ = nullptr;
};

LwObjectNode* QueryLwObjectNode(SceneNode* node);
