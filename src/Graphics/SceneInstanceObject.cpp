// The object step of loading a scene instance: one object item's file into
// its SceneObject.
#include "Graphics/SceneInstance.h"
#include "Graphics/SceneObjectBuilder.h"
#include "LightWave/LwScene.h"

namespace {
constexpr HRESULT kOk = 0;
// Negative as an HRESULT, which the `< 0` test in Load depends on.
constexpr HRESULT kFail = static_cast<HRESULT>(0x80004005u);
} // namespace

HRESULT SceneInstance::LoadObject(int itemId) {
    AddRef();
    // Gives the reference back on every return path below.
    struct Hold {
        SceneInstance* self;
        ~Hold() { self->Release(); }
    } hold{this};

    // scene_ is set only while Load runs.
    if (scene_ == nullptr)
        return kFail;
    LwSceneItem* item = lw_scene_find_item(scene_, itemId);
    const LwSceneObject* data = item != nullptr ? lw_scene_item_object(scene_, item) : nullptr;
    if (data == nullptr)
        return kFail;
    // A null object has no mesh to read, so it succeeds with a record marked empty.
    if (data->nullObject != 0) {
        SceneObject empty;
        empty.fileName = data->fileName;
        empty.empty = true;
        objects_[itemId] = std::move(empty);
        return kOk;
    }

    // Collects the bones this object owns, in ascending id order. AddBone must already have run
    // for every bone item, or some would be left out of the mesh's bone list.
    std::vector<SceneObjectBone> bones;
    for (const auto& [id, entry] : bones_) {
        if (entry.owner != itemId)
            continue;
        SceneObjectBone b;
        b.id = id;
        b.active = entry.active;
        b.weightMapName = entry.weightMapName;
        // A lookup rather than indexing, which would add a record for an unknown id.
        if (const auto found = items_.find(id); found != items_.end())
            b.itemName = found->second.name;
        b.segmentStart[0] = entry.segmentStart.x;
        b.segmentStart[1] = entry.segmentStart.y;
        b.segmentStart[2] = entry.segmentStart.z;
        b.segmentEnd[0] = entry.segmentEnd.x;
        b.segmentEnd[1] = entry.segmentEnd.y;
        b.segmentEnd[2] = entry.segmentEnd.z;
        b.falloff = entry.falloff;
        bones.push_back(std::move(b));
    }
    // Without a directory the name is read as it stands rather than from the root.
    const std::string path =
        directory_.empty() ? std::string(data->fileName) : directory_ + "\\" + data->fileName;
    // Filled as a local first, so a failed read leaves objects_ untouched and Load adds the
    // default record.
    SceneObject object;
    if (!SceneObjectBuilder::Load(path, data->fileName, bones, object, data->layer))
        return kFail;
    objects_[itemId] = std::move(object);
    return kOk;
}
