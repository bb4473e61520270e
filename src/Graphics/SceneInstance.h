#pragma once
// A self-contained animated copy of a LightWave scene for the visuals that
// draw scene files with their own effects: items with their motions, bones
// with their bind matrices and objects with their meshes and skin weights.
// The scene database is released once loading ends. Reference-counted
// (plain count, main thread only).

#include "Data/CComResult.h"
#include "Graphics/ItemMotion.h"
#include "Graphics/MatrixRef.h"
#include "Graphics/SceneObject.h"
#include "Graphics/Transform.h"
#include "Platform/GfxMath.h"

#include <map>
#include <string>
#include <vector>

struct LwScene;
class MatrixStack;

enum class SceneItemKind { Object = 0, Bone = 1, Light = 2, Camera = 3, SceneRoot = 4, Other = 5 };

struct SceneItem {
    int parent = -1;
    // The scene file's target reference, -1 for none.
    int targetRef = -1;
    SceneItemKind kind = SceneItemKind::Other;
    std::string name;
    // Ascending item id.
    std::vector<int> children;
    ItemMotion motion;
};

struct BoneMatrixEntry {
    BoneMatrixEntry() { matrix.SetIdentity(); }

    // The bind matrix: the inverse rest transform from the owner object's
    // children down to the bone; identity when the bone has no owner here.
    MatrixRef matrix;
    int owner = -1;
    int falloff = -1;
    bool active = false;
    bool weightMapOnly = false;
    plat::Vec3 segmentStart;
    plat::Vec3 segmentEnd;
    plat::Vec3 restPosition;
    plat::Quat restRotation;
    std::string weightMapName;
};

class SceneInstance {
public:
    // A new, empty instance holding one reference.
    static SceneInstance* Create();
    // The scene at `path` with its objects read from `directory`; one
    // reference for the caller, or null when the scene cannot be read.
    static SceneInstance* Load(const std::string& path, const std::string& directory);

    virtual int AddRef();
    // Destroys the instance at 0.
    virtual int Release();
    virtual void EvaluateTransform(Transform* out, int itemId, double time);
    // m = m·local.
    virtual void ApplyTransform(MatrixRef& m, int itemId, double time);
    // m = local·m, for walking down the item tree with a matrix stack.
    virtual void ApplyTransformToStack(MatrixRef& m, int itemId, double time);
    virtual void GetItemMatrix(plat::Matrix* out, int itemId, double time);
    virtual const std::string& GetName() const { return name_; }
    // Visuals read the materials' images from here.
    virtual const std::string& GetDirectory() const { return directory_; }
    virtual const std::string& GetPath() const { return path_; }
    virtual double GetStartTime() const { return startTime_; }
    virtual double GetEndTime() const { return endTime_; }

    // The records in ascending id order; indexing a missing id adds a default record.
    std::map<int, SceneItem>& Items() { return items_; }
    std::map<int, BoneMatrixEntry>& Bones() { return bones_; }
    std::map<int, SceneObject>& Objects() { return objects_; }
    const std::map<int, SceneItem>& Items() const { return items_; }
    const std::map<int, BoneMatrixEntry>& Bones() const { return bones_; }
    const std::map<int, SceneObject>& Objects() const { return objects_; }
    double GetFramesPerSecond() const { return framesPerSecond_; }
    int GetRefCount() const { return refCount_; }

    // Multiplies the inverse of an item's rest transform onto m (m = m·rest⁻¹);
    // false when the item's transform at time 0 cannot be inverted.
    bool ApplyInverseRest(MatrixRef& m, int itemId);

protected:
    SceneInstance() = default;
    virtual ~SceneInstance();

private:
    SceneInstance(const SceneInstance&) = delete;
    SceneInstance& operator=(const SceneInstance&) = delete;

    // Loading steps; each holds a reference for its duration.
    void LoadItemMotion(int itemId);
    void AddBone(int itemId);
    // Reads the object item's file into its SceneObject; S_OK or E_FAIL.
    HRESULT LoadObject(int itemId);
    void LoadBoneLinks(int objectId);
    void VisitBoneLinks(MatrixStack& stack, int objectId, int itemId, int depth);

    int refCount_ = 1;
    double framesPerSecond_ = 30.0;
    // Only while loading.
    LwScene* scene_ = nullptr;
    std::map<int, SceneItem> items_;
    std::map<int, BoneMatrixEntry> bones_;
    std::map<int, SceneObject> objects_;
    std::string name_;
    std::string directory_;
    std::string path_;
    double startTime_ = 0.0;
    double endTime_ = 0.0;
};
