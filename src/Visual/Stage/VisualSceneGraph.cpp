/*
 * Draws a loaded scene object by object through an effect, with the skinning done on the
 * processor. For an object it draws, DrawScene has the bone matrices worked out at the current
 * time, blends them into a fresh vertex list and issues one indexed draw per material and pass.
 * The vertices stay in the object's own space; the world matrix then adds the object's item chain
 * and the anchor. The vertex and index lists are members that are refilled as the loop goes on, so
 * their contents hold just until the next object or material.
 */
#include "Visual/Stage/VisualSceneGraph.h"
#include "Visual/VisualWorld.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MatrixStack.h"
#include "Graphics/SceneInstance.h"
#include "Platform/GlDevice.h"

#include <algorithm>

namespace {

// Position and normal take 24 bytes, the colour 4 and the texture coordinates 8. The draw passes
// this size as its stride and sets a vertex format of the same layout.
static_assert(sizeof(VisualSceneGraph::Vertex) == 36, "the draw reads 36-byte vertices");

// Goes down the item tree with the parents' transforms on the stack and records a matrix for each
// bone it reaches. Items of other kinds are not recorded, but their transforms still carry on to
// the bones below them.
void WalkBones(SceneInstance& scene, std::map<int, plat::Matrix>& bones, int id, MatrixStack& stack,
               double time, std::size_t depth) {
    const auto item = scene.Items().find(id);
    // The item tree is free of loops once loaded; the bound only guards a damaged one.
    if (item == scene.Items().end() || depth > scene.Items().size())
        return;
    stack.Push();
    scene.ApplyTransformToStack(stack, id, time);
    if (item->second.kind == SceneItemKind::Bone) {
        // The bone's stored matrix goes on a level of its own, popped before the children are
        // walked; left on, it would leak into the bones below.
        stack.Push();
        const auto bone = scene.Bones().find(id);
        if (bone != scene.Bones().end())
            stack.PreMultiply(*bone->second.matrix);
        bones[id] = *stack;
        stack.Pop();
    }
    const std::vector<int> children = item->second.children;
    for (int child : children)
        WalkBones(scene, bones, child, stack, time, depth + 1);
    stack.Pop();
}

} // namespace

VisualSceneGraph::VisualSceneGraph(const VisualScriptLine&)
    : SceneGraphVisual(Txt(txt::GraphSceneFile), Txt(txt::GraphObjectFolder), Txt(txt::GraphTextureFolder)) {
    // DrawScene looks the effect up by this name and draws nothing while it is not found.
    gGraphicsDevice.RegisterEffect(Txt(txt::GraphEffect), Txt(txt::GraphEffectFile));
}

bool VisualSceneGraph::Show() {
    SceneGraphVisual::Show();
    // Showing also brings back the marked objects, whatever the flag was before.
    showMarked = true;
    return true;
}

bool VisualSceneGraph::Hide() {
    SceneGraphVisual::Hide();
    showMarked = true;
    return true;
}

// The mark may stand anywhere in the name; objects without it are drawn whatever the flag.
bool VisualSceneGraph::DrawsObject(const std::string& objectName) const {
    return showMarked || objectName.find(Txt(txt::GraphOptionalMark)) == std::string::npos;
}

std::map<int, plat::Matrix> VisualSceneGraph::BoneMatrices(SceneInstance& scene, int itemId, double time) {
    std::map<int, plat::Matrix> bones;
    bones[itemId] = plat::mat_identity();
    const auto item = scene.Items().find(itemId);
    if (item == scene.Items().end())
        return bones;
    MatrixStack stack;
    // The walk starts at the object's children: the object's own transform comes in through
    // ObjectMatrix, and taking it here too would apply it twice.
    const std::vector<int> children = item->second.children;
    for (int child : children)
        WalkBones(scene, bones, child, stack, time, 1);
    return bones;
}

void VisualSceneGraph::BuildVertices(SceneInstance& scene, int itemId, double time,
                                     std::vector<Vertex>* out) {
    out->clear();
    const auto found = scene.Objects().find(itemId);
    if (found == scene.Objects().end())
        return;
    const SceneMeshPart& part = found->second.triangles;
    bool skinned = false;
    // The bone walk is spared when the scene has no bones or no vertex of this part carries a
    // weight.
    if (!scene.Bones().empty())
        skinned = std::any_of(part.vertices.begin(), part.vertices.end(),
                              [](const SceneVertex& v) { return !v.weights.empty(); });
    std::map<int, plat::Matrix> bones;
    if (skinned)
        bones = BoneMatrices(scene, itemId, time);
    out->reserve(part.vertices.size());
    // One vertex goes out for each one stored, in the same order, because the materials' indices
    // count on it.
    for (const SceneVertex& source : part.vertices) {
        static const VertexAttributes kNone;
        const VertexAttributes& a = source.attributes.empty() ? kNone : source.attributes.front();
        plat::Vec3 position{source.x, source.y, source.z};
        plat::Vec3 normal{a.normal[0], a.normal[1], a.normal[2]};
        if (skinned && !source.weights.empty()) {
            // The sum has to start from zero. With weights 0.75 and 0.25 on bones shifted by 4 and
            // 0 along x, the blended shift is 3. The weights are used as stored, not scaled to add
            // up to 1.
            plat::Matrix blend;
            for (auto& row : blend.m)
                for (float& v : row)
                    v = 0.0f;
            for (const SkinWeight& w : source.weights) {
                const auto bone = bones.find(w.bone);
                // A bone the walk did not reach holds its vertices where they are stored.
                const plat::Matrix m = bone != bones.end() ? bone->second : plat::mat_identity();
                for (int r = 0; r < 4; ++r)
                    for (int c = 0; c < 4; ++c)
                        blend.m[r][c] += w.weight * m.m[r][c];
            }
            position = plat::vec3_transform_coord(position, blend);
            // Normals turn with the bones but do not move with them: taking the bone's translation
            // as well would tilt the normal of every moved vertex towards the move and light it
            // wrongly.
            normal = plat::vec3_normalize(plat::vec3_transform_normal(normal, blend));
        }
        out->push_back(Vertex{position.x, position.y, position.z, normal.x, normal.y, normal.z,
                              PackSceneColor(a.color), a.uv[0], a.uv[1]});
    }
}

bool VisualSceneGraph::DrawScene() {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    CameraNode* camera = VisualWorld::StageCamera();
    RefPtr<Effect> effect = gGraphicsDevice.GetEffect(Txt(txt::GraphEffect));
    // Tested ahead of the depth clear, so this early exit leaves the depth buffer as it was.
    if (device == nullptr || camera == nullptr || !effect)
        return false;
    gGraphicsDevice.ClearDepth();
    // Multiply-add is always there on this device; the basic technique stays for the files' sake.
    effect->SetTechnique(Txt(effect->HasTechnique(Txt(txt::GraphTechniqueMulAdd))
                                 ? txt::GraphTechniqueMulAdd
                                 : txt::GraphTechniqueBasic));
    const Color tint = AnchorColour();
    // The visual's opacity takes the place of the anchor's alpha.
    effect->SetVector(Txt(txt::GraphTintParam), {tint.r, tint.g, tint.b, opacity});
    const plat::Matrix anchorMatrix = AnchorMatrix();
    plat::Matrix view;
    camera->GetViewMatrix(&view);
    // View and projection are joined once for the whole draw; each object then puts its world
    // matrix in front.
    const plat::Matrix viewProjection = plat::mat_multiply(view, camera->GetProjection());
    DirectionalLight light;
    camera->GetLight(&light);
    effect->SetVector(Txt(txt::GraphAmbientParam),
                      {light.ambient.r, light.ambient.g, light.ambient.b, light.ambient.a});
    effect->SetVector(Txt(txt::GraphDiffuseParam),
                      {light.diffuse.r, light.diffuse.g, light.diffuse.b, light.diffuse.a});
    effect->SetVector(Txt(txt::GraphLightDirParam),
                      {light.direction.x, light.direction.y, light.direction.z, 1.0f});
    const TextureRef blank = gGraphicsDevice.GetNullImageTexture();

    unsigned passes = 0;
    effect->Begin(&passes, 0);
    for (const auto& [itemId, object] : scene->Objects()) {
        const auto item = scene->Items().find(itemId);
        if (item == scene->Items().end() || !DrawsObject(item->second.name) || !Drawable(object.triangles))
            continue;
        BuildVertices(*scene, itemId, static_cast<double>(time), &vertices);
        const plat::Matrix world = ObjectMatrix(itemId, anchorMatrix);
        gGraphicsDevice.SetWorldMatrix(world);
        effect->SetMatrixTranspose(Txt(txt::GraphWorldParam), world);
        effect->SetMatrixTranspose(Txt(txt::GraphMatrixParam), plat::mat_multiply(world, viewProjection));
        device->SetFvf(plat::kGlFvfXyzNormalDiffuseTex1);
        for (const auto& [surface, material] : object.triangles.materials) {
            // Fewer than three indices make no triangle; in a longer list the division by 3 below
            // drops any left over.
            if (material.indices.size() < 3)
                continue;
            // Objects are kept within 16-bit indices; the low bits are what the draw reads.
            indices.assign(material.indices.begin(), material.indices.end());
            // Set ahead of BeginPass, so that each pass starts with this material's texture and
            // culling.
            effect->SetTexture(Txt(txt::GraphTextureParam), MaterialTexture(material, blank).GetSurface());
            effect->SetInt(Txt(txt::GraphCullParam), CullValue(material.twoSided));
            for (unsigned p = 0; p < passes; ++p) {
                effect->BeginPass(p);
                device->DrawIndexedPrimitiveUp(plat::GlPrimitive::TriangleList, 0,
                                               static_cast<std::uint32_t>(vertices.size()),
                                               static_cast<std::uint32_t>(indices.size() / 3), indices.data(),
                                               plat::GlIndexFormat::Index16, vertices.data(), sizeof(Vertex));
                effect->EndPass();
            }
        }
    }
    effect->End();
    return true;
}
