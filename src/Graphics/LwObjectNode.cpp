/*
 * Builds mesh nodes from LightWave object and scene files and moves them along their items'
 * motions. LoadScene passes a loaded scene to AddSceneItems, which makes a node per item, loads
 * each file and layer through LoadObject, instances the repeats, and links parents once all nodes
 * exist. LoadObject resolves the path, picks the layer and leaves the geometry to LoadFromObject.
 * Nodes hold a shared reference to the scene next to a raw item pointer into it, so the two are
 * set and cleared together. SetTime passes the time down the tree and places each node from its
 * own copy of the motion.
 */
#include "Graphics/LwObjectNode.h"

#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/ItemMotion.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwRuntimeSurface.h"
#include "LightWave/LwScene.h"
#include "LightWave/LwSurface2.h"
#include "LightWave/LwUv.h"

#include <cstring>
#include <map>
#include <string_view>

namespace {

// Lets unique_ptr free the database on every return path; the library call wants the address of
// the pointer, not the pointer.
struct ObjectFree {
    void operator()(LwObjectDatabase* o) const { lw_object_free(&o); }
};

// Paths built from file contents end up in the library's fixed text fields.
constexpr size_t kMaxPath = kLwTextSize - 1;

// Resolves "." and ".." in a '\' path ('/' accepted); false when ".." climbs
// above the start.
bool CanonicalPath(std::string_view in, std::string& out) {
    std::vector<std::string> parts;
    const bool rooted = !in.empty() && (in[0] == '\\' || in[0] == '/');
    size_t i = 0;
    // Running up to and including in.size() handles the last part too; after a trailing separator
    // that part is empty and is dropped. "a\b\..\c" becomes "a\c", while "a\..\..\c" fails because
    // the second ".." finds no part left.
    while (i <= in.size()) {
        size_t j = i;
        while (j < in.size() && in[j] != '\\' && in[j] != '/')
            ++j;
        const std::string_view part = in.substr(i, j - i);
        if (part == "..") {
            if (parts.empty())
                return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        i = j + 1;
    }
    out.clear();
    if (rooted)
        out += '\\';
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k > 0)
            out += '\\';
        out += parts[k];
    }
    return true;
}

std::string BackslashPath(std::string path) {
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// The text between the last '\' and the last '.' after it.
std::string BaseName(std::string_view path) {
    // "objects\ship.v2.lwo" gives "ship.v2". A file called just ".lwo" gives an empty name, which
    // LoadObject rejects.
    const size_t slash = path.rfind('\\');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = file.rfind('.');
    return std::string(dot == std::string_view::npos ? file : file.substr(0, dot));
}

bool SurfaceTwoSided(LwObjectDatabase* o, int index, const LwRuntimeSurface* rs) {
    // Object files of the older format keep sidedness in the surface flags.
    if (o->format != kLwFormatLwo2)
        return (rs->flagsA & kLwSurfDoubleSided) != 0;
    const LwStoredSurface* stored = lw_surface_get(o, index);
    if (stored == nullptr)
        return false;
    LwSurface surface;
    lw_read_surf2(o, stored->chunk.size(), stored->chunk.data(), &surface);
    // The answer is taken before lw_free_surf2 releases the parsed surface. A surface without a
    // sidedness entry counts as one-sided; values 2 and 3 have the tested bit, 1 does not.
    const bool twoSided = surface.sidedness && (surface.sidedness->value & 2) != 0;
    lw_free_surf2(o, &surface);
    return twoSided;
}

} // namespace

LwSceneRef MakeLwSceneRef(LwScene* scene) {
    if (scene == nullptr)
        return nullptr;
    // The deleter runs when the last node holding the scene lets go of it.
    return LwSceneRef(scene, [](LwScene* s) { lw_scene_free(&s); });
}

LwObjectNode* QueryLwObjectNode(SceneNode* node) {
    if (node == nullptr)
        return nullptr;
    void* out = nullptr;
    if (node->QueryType(kLwObjectNodeTypeId, &out) < 0)
        return nullptr;
    // The cast is valid because LwObjectNode::QueryType stores its own `this` for this type id;
    // storing a base pointer there would break it.
    return static_cast<LwObjectNode*>(out);
}

// The motion exists from the start because GetMotion and SetTime dereference it without a null
// test.
LwObjectNode::LwObjectNode(const NodeDesc& desc) : MeshNode(desc), motion_(std::make_unique<ItemMotion>()) {}

LwObjectNode::~LwObjectNode() {
    scene_.reset();
    item_ = nullptr;
}

HRESULT LwObjectNode::QueryType(const NodeTypeId& type, void** out) {
    if (type == kLwObjectNodeTypeId) {
        *out = this;
        return kNodeQueryOk;
    }
    return MeshNode::QueryType(type, out);
}

// Does not touch the motion: call LoadMotion afterwards, or the node keeps moving as its former
// item did.
void LwObjectNode::SetSceneItem(const LwSceneRef& scene, LwSceneItem* item) {
    scene_ = scene;
    item_ = item;
}

void LwObjectNode::ReleaseContent() {
    scene_.reset();
    item_ = nullptr;
    ClearMesh();
}

void LwObjectNode::ClearMesh() {
    // MeshNode::Clear also forgets the node's place in the tree; keep it.
    SceneNode* parent = parent_;
    std::vector<SceneNode*> children = children_;
    std::string name = name_;
    MeshNode::Clear();
    parent_ = parent;
    children_ = std::move(children);
    name_ = std::move(name);
}

void LwObjectNode::SetUnlit() {
    if (!IsLit())
        return;
    // Only a new desc changes the pass of a mesh node; keep everything the
    // desc would reset.
    NodeDesc desc(id_);
    desc.name = name_;
    desc.visible = visible_;
    desc.useMeshBuffer = UsesMeshBuffer();
    desc.lighting = false;
    SceneNode* parent = parent_;
    std::vector<SceneNode*> children = children_;
    const plat::Matrix local = *localMatrix_;
    const Color color = colorFactor_;
    const float breakFactor = breakFactor_;
    SceneNode* drawable = drawable_;
    const float time = time_;
    // Init has to come after every copy above and before every write below. A member that Init
    // resets and that is missing from these lists would lose its value.
    MeshNode::Init(desc);
    parent_ = parent;
    children_ = std::move(children);
    localMatrix_.Set(local);
    // The matrix was written directly, so the change of placement has to be announced by hand.
    NotePlacementChange();
    colorFactor_ = color;
    breakFactor_ = breakFactor;
    drawable_ = drawable;
    time_ = time;
}

bool LwObjectNode::LoadObject(const char* path, const char* directory, const LwSceneRef& scene,
                              LwSceneItem* item) {
    // Happens before the new path is checked, so a node that was tied to a scene ends up empty if
    // the load then fails.
    if (scene_ || item_ != nullptr)
        ReleaseContent();
    if (path == nullptr)
        return false;
    std::string dir = BackslashPath(directory == nullptr ? "" : directory);
    std::string file = BackslashPath(path);
    // Without a directory the path supplies it: "objects\ship.lwo" splits into "objects" and
    // "ship.lwo", while plain "ship.lwo" has no folder to take and fails.
    if (dir.empty()) {
        std::string canonical;
        if (!CanonicalPath(file, canonical))
            return false;
        const size_t slash = canonical.rfind('\\');
        if (slash == std::string::npos)
            return false;
        dir = canonical.substr(0, slash);
        file = canonical.substr(slash + 1);
    }
    std::string full;
    // The file part may step out of the directory: "data\scenes" with "..\objects\a.lwo" gives
    // "data\objects\a.lwo". The length is checked after joining, since that is the string the
    // library receives.
    if (!CanonicalPath(dir + "\\" + file, full) || full.size() > kMaxPath)
        return false;
    const std::string name = BaseName(full);
    if (name.empty())
        return false;

    LwLoadOptions options;
    options.flags = kLwLoadSortPolygons | kLwLoadTriangulate | kLwLoadUvs | kLwLoadNormals;
    options.readerWord = 0;
    options.normalFlags = 0;
    options.projectionFlags = kLwUvShare;
    options.channelMask = 3;
    options.layersPerChannel = 1;
    options.triangulationFlags = 0;
    std::unique_ptr<LwObjectDatabase, ObjectFree> object(lw_object_load(full.c_str(), &options));
    if (!object)
        return false;
    // One file holds the several layers a scene places apart (a hull and its doors): draw the one
    // the item names.
    const LwSceneObject* data = scene && item != nullptr ? lw_scene_item_object(scene.get(), item) : nullptr;
    // Without a scene item, layer 0 is selected.
    if (lw_layer_select_scene_number(object.get(), data != nullptr ? data->layer : 0) != kLwOk)
        return false;
    // Set after the file and layer have proved usable, so the failures above leave the node with
    // no scene or item.
    scene_ = scene;
    item_ = item;
    SetName(name.c_str());
    return LoadFromObject(object.get(), dir);
}

bool LwObjectNode::LoadFromObject(LwObjectDatabase* o, const std::string& directory) {
    // Material i must be surface i, so nothing of an earlier load may stay.
    ClearMesh();
    const int polygons = lw_polygon_count(o);
    size_t triangles = 0;
    bool unlit = false;
    // A first pass over the triangles, needed because SetUnlit runs Init on the node and so has to
    // come before any geometry or material is added. One triangle with fewer than three normals
    // makes the whole node unlit.
    for (int i = 0; i < polygons; ++i) {
        const LwPolygon* p = lw_polygon_get(o, i);
        if (p != nullptr && p->CornerCount() == 3) {
            ++triangles;
            unlit = unlit || p->normals.size() < 3;
        }
    }
    if (unlit)
        SetUnlit();
    // Corners are not shared between triangles: 100 triangles reserve 300 vertices. This is an
    // upper limit, as triangles with a bad surface index are skipped later.
    ReserveGeometry(3 * triangles, triangles);

    const int surfaces = lw_surface_count(o);
    // Unused surfaces get a material too; leaving one out would shift the indexes of those after
    // it.
    for (int i = 0; i < surfaces; ++i) {
        const LwRuntimeSurface* rs = lw_rsurf_get_or_default(o, i);
        MeshMaterial m;
        // Alpha is the reverse of transparency: 0.25 transparent becomes 0.75 opaque.
        m.color = Color(rs->colour.r, rs->colour.g, rs->colour.b, 1.0f - rs->transparency);
        // -1 stands for no texture and stays when the surface names no image.
        m.slot = -1;
        if (rs->textures != nullptr && rs->textures->image[0] != '\0') {
            const std::string image = BackslashPath(rs->textures->image);
            m.slot = gGraphicsDevice.LoadTexture(directory + "\\" + image, true);
        }
        m.twoSided = SurfaceTwoSided(o, i, rs);
        AddMaterialRecord(m);
    }

    for (int i = 0; i < polygons; ++i) {
        const LwPolygon* p = lw_polygon_get(o, i);
        if (p == nullptr || p->CornerCount() != 3)
            continue;
        // Surface indexes come from the file; a polygon without a material is not drawn.
        const int s = p->surfaceIndex;
        if (s < 0 || s >= surfaces)
            continue;
        const uint32_t argb = GetMaterial(s).color.ToArgb();
        const LwCornerArray* uvs = nullptr;
        // A selected set that is negative or past the end means the polygon has no texture
        // coordinates.
        if (p->selectedSet >= 0 && static_cast<size_t>(p->selectedSet) < p->cornerSets.size())
            uvs = &p->cornerSets[static_cast<size_t>(p->selectedSet)].uvs;
        int v[3];
        for (size_t c = 0; c < 3; ++c) {
            // Starts with the material's colour and zeros elsewhere, which is what remains where
            // the file's point, normal or texture coordinate cannot be found.
            MeshVertex vertex{0, 0, 0, 0, 0, 0, argb, 0, 0};
            if (const LwPoint* q = lw_point_get(o, p->points[c])) {
                vertex.x = static_cast<float>(q->x);
                vertex.y = static_cast<float>(q->y);
                vertex.z = static_cast<float>(q->z);
            }
            if (c < p->normals.size())
                if (const LwNormal* n = lw_normal_get(o, p->normals[c])) {
                    vertex.nx = static_cast<float>(n->x);
                    vertex.ny = static_cast<float>(n->y);
                    vertex.nz = static_cast<float>(n->z);
                }
            if (uvs != nullptr && c < uvs->size())
                if (const LwTexCoord* t = lw_uv_get(o, (*uvs)[c])) {
                    vertex.u = static_cast<float>(t->u);
                    // LightWave counts v upwards from the bottom of the image, the vertex counts
                    // it downwards: 0.25 becomes 0.75.
                    vertex.v = static_cast<float>(1.0 - t->v);
                    // White keeps the material's colour from tinting the texture.
                    vertex.argb = 0xFFFFFFFFu;
                }
            v[c] = AddVertexRecord(vertex);
        }
        AddTriangle(v[0], v[1], v[2], s);
    }
    Rebuild();
    return true;
}

bool LwObjectNode::LoadScene(const char* path, const char* directory, NodeRegistry& registry) {
    if (path == nullptr || std::strlen(path) > kMaxPath)
        return false;
    // The new scene is loaded and checked before the old one is released, so a failed load leaves
    // the node as it was. A scene that reports an error is freed when this local reference goes.
    LwSceneRef scene = MakeLwSceneRef(lw_scene_load(path, 0, nullptr));
    if (!scene || scene->error != 0)
        return false;
    if (scene_ || item_ != nullptr)
        ReleaseContent();
    scene_ = scene;
    // The root stands for no item: SetTime passes the time to its children but returns false for
    // the root itself.
    item_ = nullptr;
    const std::string_view p(path);
    SetName(BaseName(p).c_str());
    std::string dir = directory == nullptr ? "" : directory;
    if (dir.empty()) {
        const size_t slash = p.rfind('\\');
        dir = std::string(slash == std::string_view::npos ? std::string_view() : p.substr(0, slash));
    }
    AddSceneItems(scene, dir, registry, this);
    return true;
}

std::vector<LwObjectNode*> LwObjectNode::AddSceneItems(const LwSceneRef& scene, const std::string& directory,
                                                       NodeRegistry& registry, SceneNode* root) {
    std::vector<LwObjectNode*> made;
    if (!scene)
        return made;
    LwScene* s = scene.get();
    // Runs parallel to `made`: entry i is the parent item of node i, so both must be appended in
    // the same pass.
    std::vector<LwSceneItem*> parents;
    std::map<const LwSceneItem*, LwObjectNode*> byItem;
    std::map<std::string, LwObjectNode*> loaded;
    // Item ids start at 1; an id with no item gets no node.
    for (int id = 1; id <= s->itemCount; ++id) {
        LwSceneItem* item = lw_scene_find_item(s, id);
        if (item == nullptr)
            continue;
        const int slot = AllocRegistrySlot(registry);
        NodeDesc desc(slot);
        desc.useMeshBuffer = true;
        desc.lighting = true;
        auto* node = new LwObjectNode(desc);
        registry.Set(slot, node);

        if (item->kind == kLwItemObject) {
            const LwSceneObject* data = lw_scene_item_object(s, item);
            const std::string file = data != nullptr ? data->fileName : "";
            // Items share a mesh only when they draw the same layer of the same file.
            const std::string key = file + '\n' + std::to_string(data != nullptr ? data->layer : 0);
            // The newline in the key keeps file and layer apart: "ship1" layer 2 and "ship" layer
            // 12 would otherwise both read "ship12".
            const auto first = loaded.find(key);
            if (first != loaded.end()) {
                node->InstanceObject(first->second);
                node->SetName(first->second->GetName().c_str());
            } else {
                if (!file.empty()) {
                    // The result is not tested. An item whose file fails to load still gets a node
                    // with its motion, so its children keep their place, and the entry below stops
                    // the file from being read again.
                    node->LoadObject(file.c_str(), directory.c_str(), scene, item);
                    loaded.emplace(key, node);
                }
                if (node->GetName().empty())
                    node->SetName(item->name);
            }
        } else if (item->kind == kLwItemBone) {
            node->SetName(item->name);
        } else if (item->kind == kLwItemCamera) {
            node->SetCameraItem(true);
        }
        // Must come after InstanceObject, which gave the node the first node's item and motion.
        // Setting its own item and then reloading the motion lets two items with one mesh move
        // apart.
        node->SetSceneItem(scene, item);
        node->LoadMotion();
        parents.push_back(lw_scene_item_parent(s, item));
        byItem[item] = node;
        made.push_back(node);
    }
    // Parents are linked in a second pass because an item may refer to a parent with a higher id,
    // whose node did not exist yet during the first.
    for (size_t i = 0; i < made.size(); ++i) {
        const auto found = parents[i] != nullptr ? byItem.find(parents[i]) : byItem.end();
        SceneNode* parent = found != byItem.end() ? found->second : root;
        // Parent references from the file may loop; such items hang under the root.
        if (!made[i]->SetParent(parent, false)) {
            parent = root;
            made[i]->SetParent(parent, false);
        }
        // Remembers where the scene placed the node; SetTime compares this with the current parent
        // to notice that it was moved.
        made[i]->SetOwner(parent);
    }
    return made;
}

// The motion is copied, not shared, so reloading it on one node leaves the other alone. The scene
// is shared and stays alive for as long as either node holds it.
void LwObjectNode::InstanceObject(LwObjectNode* source) {
    if (source != nullptr) {
        scene_ = source->scene_;
        item_ = source->item_;
        *motion_ = *source->motion_;
        cameraItem_ = source->cameraItem_;
    } else {
        scene_.reset();
        item_ = nullptr;
        motion_ = std::make_unique<ItemMotion>();
        cameraItem_ = false;
    }
    InstanceFrom(source);
}

void LwObjectNode::LoadMotion() {
    // Load expects a motion without keys, so a new one replaces the old instead of merging into
    // it. Without a scene or item it stays empty.
    motion_ = std::make_unique<ItemMotion>();
    if (scene_ && item_ != nullptr)
        motion_->Load(scene_.get(), item_);
}

bool LwObjectNode::SetTime(float time) {
    if (!scene_)
        return false;
    // Moved under another node the item no longer follows its scene, except
    // under a camera.
    if (owner_ != nullptr && parent_ != owner_ && AsCameraNode(parent_) == nullptr)
        return false;
    // Iterates over a copy, so a change to children_ during a child's update cannot invalidate the
    // loop.
    const std::vector<SceneNode*> children = children_;
    for (SceneNode* child : children)
        child->SetTime(time);
    time_ = time;
    // A false result here does not mean nothing happened: the children have already been updated
    // and the time stored.
    if (item_ == nullptr)
        return false;
    SetTransform(motion_->Evaluate(static_cast<double>(time)));
    return true;
}
