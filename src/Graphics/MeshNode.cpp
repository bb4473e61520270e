/*
 * Collects triangles, vertices and materials and turns them into a drawable form only when a draw
 * needs it. The adding and setting methods store records and raise dirty flags; DrawContent then
 * calls Rebuild, which refreshes the bounding box and fills either the device mesh buffer or a
 * list of groups with 16-bit indices. Draw loads the transforms and light into the effect and
 * sends whichever form is in use. Vertices and materials must be added before the triangles that
 * name them, and Rebuild must come before Draw, which reads the box and groups it made.
 */
#include "Graphics/MeshNode.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MatrixStack.h"
#include "Graphics/RenderPassSettings.h"
#include "Platform/GlDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

// Alpha is clamped before the conversion, so a value above 1 gives 255 and a negative one 0.
// Between them the fraction is cut off: 0.5 becomes 127, not 128, and comes back as about 0.498.
Color ColorFromRgbAlpha(int rgb, float alpha) {
    const auto u = static_cast<uint32_t>(rgb);
    int a = 0;
    if (alpha >= 1.0f)
        a = 255;
    else if (alpha > 0.0f)
        a = static_cast<int>(alpha * 255.0f);
    return Color(static_cast<float>((u >> 16) & 0xFF) / 255.0f, static_cast<float>((u >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(u & 0xFF) / 255.0f, static_cast<float>(a) / 255.0f);
}

// The base starts from a default description; Init then hands it the real one, so a new node and
// one initialised again go through the same steps.
MeshNode::MeshNode(const NodeDesc& desc) : SceneNode(NodeDesc()) {
    Init(desc);
}

MeshNode::~MeshNode() {
    Clear();
}

void MeshNode::Init(const NodeDesc& desc) {
    SceneNode::Init(desc);
    std::vector<MeshVertex>().swap(vertices_);
    std::vector<MeshTriangle>().swap(triangles_);
    std::vector<MeshMaterial>().swap(materials_);
    useMeshBuffer_ = desc.useMeshBuffer;
    lighting_ = desc.lighting;
    trianglesDirty_ = verticesDirty_ = materialsDirty_ = false;
}

// Swapping with an empty vector gives the storage back, which clear() alone would not do. The
// texture slots must be released before the materials are dropped, as the slot numbers are held
// there.
bool MeshNode::Clear() {
    std::vector<MeshVertex>().swap(vertices_);
    std::vector<MeshTriangle>().swap(triangles_);
    for (MeshMaterial& m : materials_) {
        if (m.slot >= 0)
            gGraphicsDevice.ReleaseTexture(m.slot);
        // -1 means no texture, so the slot can't be released a second time through this record.
        m.slot = -1;
    }
    std::vector<MeshMaterial>().swap(materials_);
    return SceneNode::Clear();
}

// Materials stay, so their indices can be used again for the new triangles. No flag is raised
// here: adding the new vertices and triangles does that, and an empty node returns from
// DrawContent before it rebuilds.
void MeshNode::ClearGeometry() {
    // The storage stays for meshes rebuilt every frame.
    vertices_.clear();
    triangles_.clear();
}

HRESULT MeshNode::QueryType(const NodeTypeId& type, void** out) {
    if (type == kMeshNodeTypeId) {
        *out = this;
        return kNodeQueryOk;
    }
    return SceneNode::QueryType(type, out);
}

int MeshNode::AddVertex(float x, float y, float z, int rgb, float alpha, float u, float v) {
    return AddVertexRecord(
        MeshVertex{x, y, z, 0.0f, 0.0f, 0.0f, ColorFromRgbAlpha(rgb, alpha).ToArgb(), u, v});
}

int MeshNode::AddVertexRecord(const MeshVertex& vertex) {
    vertices_.push_back(vertex);
    verticesDirty_ = true;
    return static_cast<int>(vertices_.size()) - 1;
}

void MeshNode::ReserveGeometry(size_t vertices, size_t triangles) {
    vertices_.reserve(vertices_.size() + vertices);
    triangles_.reserve(triangles_.size() + triangles);
}

// The normal keeps its old value; the other fields are replaced. A bad index changes nothing and
// leaves the node as clean or dirty as it was.
bool MeshNode::SetVertex(int index, float x, float y, float z, int rgb, float alpha, float u, float v) {
    if (index < 0 || static_cast<size_t>(index) >= vertices_.size())
        return false;
    MeshVertex& m = vertices_[static_cast<size_t>(index)];
    m.x = x;
    m.y = y;
    m.z = z;
    m.argb = ColorFromRgbAlpha(rgb, alpha).ToArgb();
    m.u = u;
    m.v = v;
    verticesDirty_ = true;
    return true;
}

bool MeshNode::SetVertexPosition(int index, float x, float y, float z) {
    if (index < 0 || static_cast<size_t>(index) >= vertices_.size())
        return false;
    MeshVertex& m = vertices_[static_cast<size_t>(index)];
    m.x = x;
    m.y = y;
    m.z = z;
    verticesDirty_ = true;
    return true;
}

bool MeshNode::SetVertexColor(int index, int rgb, float alpha) {
    if (index < 0 || static_cast<size_t>(index) >= vertices_.size())
        return false;
    vertices_[static_cast<size_t>(index)].argb = ColorFromRgbAlpha(rgb, alpha).ToArgb();
    verticesDirty_ = true;
    return true;
}

int MeshNode::AddMaterial(const char* textureName, const Color& color, bool twoSided) {
    // A null name makes an untextured material, with slot -1, and loads nothing.
    const TextureSlot slot = textureName == nullptr ? -1 : gGraphicsDevice.LoadTexture(textureName, true);
    return AddMaterialWithTexture(slot, color, twoSided);
}

int MeshNode::AddMaterialWithTexture(TextureSlot slot, const Color& color, bool twoSided) {
    materials_.push_back(MeshMaterial{slot, color, twoSided});
    materialsDirty_ = true;
    return static_cast<int>(materials_.size()) - 1;
}

int MeshNode::AddTexturedMaterial(const char* textureName) {
    return AddMaterial(textureName, Color(1.0f, 1.0f, 1.0f, 1.0f), false);
}

int MeshNode::AddMaterialRecord(const MeshMaterial& material) {
    materials_.push_back(material);
    return static_cast<int>(materials_.size()) - 1;
}

// The reference holds until materials are next added or cleared, since either may move or destroy
// the record. Writing through it raises no dirty flag.
MeshMaterial& MeshNode::GetMaterial(int index) {
    if (index < 0)
        throw std::out_of_range("material index");
    return materials_.at(static_cast<size_t>(index));
}

// These range checks let Rebuild use the indices without testing them again. With a mesh buffer
// the returned index is good only until the next rebuild, which may sort the triangles by
// material.
int MeshNode::AddTriangle(int a, int b, int c, int material) {
    const auto nv = static_cast<int>(vertices_.size());
    for (int i : {a, b, c})
        if (i < 0 || i >= nv)
            return 0;
    if (material < 0 || static_cast<size_t>(material) >= materials_.size())
        return 0;
    triangles_.push_back(MeshTriangle{a, b, c, material});
    trianglesDirty_ = true;
    return static_cast<int>(triangles_.size()) - 1;
}

void MeshNode::OnDeviceReset() {
    if (useMeshBuffer_ && !triangles_.empty() && !meshBuffer_.HasDeviceMesh()) {
        // The vertices have not changed, so without this flag Rebuild would return at once and
        // leave the device mesh missing.
        trianglesDirty_ = true;
        Rebuild();
    }
}

bool MeshNode::Rebuild() {
    if (!trianglesDirty_ && !verticesDirty_ && !materialsDirty_)
        return true;
    if (verticesDirty_ && !vertices_.empty()) {
        // The box grows from the first vertex and not from zero; otherwise a mesh far from the
        // origin would get a box stretched back to it. It is made before the two drawing forms
        // part, as Draw tests it for both.
        boundsLow_ = boundsHigh_ = {vertices_[0].x, vertices_[0].y, vertices_[0].z};
        for (const MeshVertex& v : vertices_) {
            boundsLow_ = {std::min(boundsLow_.x, v.x), std::min(boundsLow_.y, v.y),
                          std::min(boundsLow_.z, v.z)};
            boundsHigh_ = {std::max(boundsHigh_.x, v.x), std::max(boundsHigh_.y, v.y),
                           std::max(boundsHigh_.z, v.z)};
        }
    }
    if (useMeshBuffer_) {
        // The sort must be stable so that triangles of one material keep the order they were added
        // in. Groups, by contrast, are made from the list as it stands, without sorting.
        const auto byMaterial = [](const MeshTriangle& a, const MeshTriangle& b) { return a.material < b.material; };
        if (!std::is_sorted(triangles_.begin(), triangles_.end(), byMaterial))
            std::stable_sort(triangles_.begin(), triangles_.end(), byMaterial);
        if (CComResult().Set(meshBuffer_.Build(vertices_, triangles_, materials_)).Succeeded()) {
            trianglesDirty_ = verticesDirty_ = materialsDirty_ = false;
            return true;
        }
        // A failed build switches the node to groups until Init sets the choice again. The dirty
        // flags are still up, and the code below makes the groups in this same call, so the mesh
        // is drawn this time too.
        useMeshBuffer_ = false;
    }
    groups_.clear();
    drawMaterials_.clear();
    indexList_.clear();
    indices16_.clear();

    // The group being filled, with the lowest and highest vertex index its triangles have named so
    // far.
    struct Open {
        MeshGroup g;
        uint32_t lowest, highest;
    } cur{};
    // Adds one entry per group, even when an earlier group had the same material, because
    // opaqueVertices depends on the group's own vertices. It starts true, and the first corner
    // with alpha below 255 clears it.
    auto drawMaterialFor = [&](int material) {
        const MeshMaterial& m = materials_[static_cast<size_t>(material)];
        MeshBufferMaterial d;
        if (m.slot > 0)
            d.texture = gGraphicsDevice.GetTexture(m.slot);
        d.twoSided = m.twoSided;
        d.opaqueVertices = true;
        drawMaterials_.push_back(d);
    };
    auto open = [&](int drawMaterial) {
        cur.g = MeshGroup{drawMaterial, static_cast<int>(indexList_.size()), 0, 0, 0};
        // Reversed limits, so the first corner sets both.
        cur.lowest = std::numeric_limits<uint32_t>::max();
        cur.highest = 0;
    };
    auto close = [&] {
        cur.g.firstVertex = static_cast<int>(cur.lowest);
        cur.g.vertexCount = static_cast<int>(cur.highest - cur.lowest + 1);
        groups_.push_back(cur.g);
    };
    for (size_t i = 0; i < triangles_.size(); ++i) {
        const MeshTriangle& t = triangles_[i];
        const auto a = static_cast<uint32_t>(t.a), b = static_cast<uint32_t>(t.b),
                   c = static_cast<uint32_t>(t.c);
        if (i == 0) {
            drawMaterialFor(t.material);
            open(0);
        } else {
            // The span the group would have with this triangle in it. With lowest 10, vertex 65545
            // gives a difference of 65535, the largest 16-bit index, and stays; vertex 65546 gives
            // 65536 and starts a new group.
            const uint32_t lo = std::min({cur.lowest, a, b, c});
            const uint32_t hi = std::max({cur.highest, a, b, c});
            // A group whose vertex span would pass 16-bit relative indices is split.
            if (t.material != triangles_[i - 1].material || hi - lo >= kMaxGroupVertices) {
                // The new draw material is added first so that back() below refers to it. The old
                // group must be closed before open() overwrites its span; close() leaves cur as it
                // was, so its material number can still be counted on from.
                drawMaterialFor(t.material);
                close();
                open(cur.g.drawMaterial + 1);
            }
        }
        for (uint32_t v : {a, b, c}) {
            cur.lowest = std::min(cur.lowest, v);
            cur.highest = std::max(cur.highest, v);
            indexList_.push_back(static_cast<int>(v));
            if (vertices_[v].argb >> 24 != 0xFF)
                drawMaterials_.back().opaqueVertices = false;
        }
        ++cur.g.triangleCount;
    }
    if (!triangles_.empty())
        close();
    // Indices become offsets from their group's first vertex, in the same places as in indexList_,
    // so firstIndex serves both lists. Corners 100, 102, 101 give firstVertex 100, vertexCount 3
    // and indices 0, 2, 1.
    for (const MeshGroup& g : groups_)
        for (int k = 0; k < 3 * g.triangleCount; ++k)
            indices16_.push_back(
                static_cast<uint16_t>(indexList_[static_cast<size_t>(g.firstIndex + k)] - g.firstVertex));
    trianglesDirty_ = verticesDirty_ = materialsDirty_ = false;
    return true;
}

// A drawable set on the node takes the place of its own triangles.
bool MeshNode::DrawContent(RenderPassSettings& ctx) {
    if (drawable_ != nullptr)
        return SceneNode::DrawContent(ctx);
    if (triangles_.empty())
        return true;
    if (!Rebuild())
        return false;
    return Draw(ctx);
}

bool MeshNode::OutsideView(const plat::Matrix& m) const {
    return BoxOutsideView(boundsLow_, boundsHigh_, m);
}

bool MeshNode::Draw(RenderPassSettings& ctx) {
    // A node takes part only in the pass whose lighting matches its own. Being skipped counts as
    // success, as do the early returns below.
    if (triangles_.empty() || ctx.lighting != lighting_)
        return true;
    Effect* fx = ctx.effect.Get();
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (fx == nullptr || device == nullptr || ctx.matrixStack == nullptr)
        return true;
    const plat::Matrix world = **ctx.matrixStack;
    gGraphicsDevice.SetWorldMatrix(world);
    const plat::Matrix& view = *gGraphicsDevice.GetViewMatrix();
    const plat::Matrix& proj = *gGraphicsDevice.GetProjectionMatrix();
    // The order is world, then view, then projection; swapping the factors would give a different
    // transform.
    const plat::Matrix wv = plat::mat_multiply(world, view);
    const plat::Matrix wvp = plat::mat_multiply(wv, proj);
    // The standard effect places a vertex by this transform alone while nothing pushes it along its
    // normal; a mesh wholly outside the view then draws nothing, and its vertices need not be sent.
    // Other effects may place vertices their own way.
    const bool placedByTransform =
        ctx.breakFactor == 0.0f && fx == gGraphicsDevice.GetEffect(Txt(txt::EffectStandardName)).Get();
    if (placedByTransform && !vertices_.empty() && OutsideView(wvp))
        return true;
    const Color& cf = ctx.colorFactor;
    fx->SetVector("xelTFactor", {cf.r, cf.g, cf.b, cf.a});
    fx->SetFloat("xelBreakFactor", ctx.breakFactor);
    // The third column of world-view: its dot product with (x, y, z, 1) gives a vertex's depth in
    // view space.
    fx->SetVector("xelVSZDistanceVector", {wv.m[0][2], wv.m[1][2], wv.m[2][2], wv.m[3][2]});
    fx->SetMatrixTranspose("xelVSMatrix", wvp);
    fx->SetMatrixTranspose("xelVSMatrixToView", wv);
    fx->SetMatrixTranspose("xelVSMatrixToWorld", world);
    if (ctx.lighting) {
        plat::Vec4 l;
        fx->GetVector("xelLightDir", &l);
        // A w of 0 makes this a direction, so the world matrix's translation does not affect it.
        // The inverse brings it into the mesh's own space, where the normals are; if the world
        // matrix has no inverse, the direction is used unturned.
        l.w = 0.0f;
        plat::Matrix inv;
        if (plat::mat_inverse(world, inv))
            l = plat::vec4_transform(l, inv);
        // Cleared again so that only x, y and z count in the length. Normalising undoes any scale
        // in the world matrix, and the sign is then flipped for the shader.
        l.w = 0.0f;
        l = plat::vec4_normalize(l);
        fx->SetVector("xelVSLightDir", {-l.x, -l.y, -l.z, -l.w});
    }
    if (useMeshBuffer_) {
        // Runs of faces may be left out by their boxes only under the condition that allowed the
        // test of the whole mesh; a null view turns that off.
        meshBuffer_.Draw(ctx, placedByTransform ? &wvp : nullptr);
        return true;
    }
    device->SetFvf(kVertexFormat);
    const bool factorOpaque = ctx.colorFactor.a >= 1.0f;
    for (const MeshGroup& g : groups_) {
        ApplyMeshMaterial(fx, drawMaterials_[static_cast<size_t>(g.drawMaterial)], factorOpaque);
        for (int p = 0; p < ctx.passCount; ++p) {
            fx->BeginPass(static_cast<unsigned>(p));
            // The vertex pointer starts at the group's first vertex, which is what the relative
            // indices count from, so the lowest index is 0.
            device->DrawIndexedPrimitiveUp(
                plat::GlPrimitive::TriangleList, 0, static_cast<uint32_t>(g.vertexCount),
                static_cast<uint32_t>(g.triangleCount), indices16_.data() + g.firstIndex,
                plat::GlIndexFormat::Index16, vertices_.data() + g.firstVertex, sizeof(MeshVertex));
            fx->EndPass();
        }
    }
    // The effect outlives this draw, so its flags are put back and the last group's material does
    // not carry over to what is drawn next.
    fx->SetOpaqueMaterial(false);
    fx->SetPlainMaterial(false);
    return true;
}
