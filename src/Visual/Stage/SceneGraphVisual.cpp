/*
 * Loads a scene with its textures and gives the means to draw it hung on a node of the graphics
 * device. SetTime stores the playback time, Command switches visibility, and Draw passes to
 * DrawScene only when the scene is loaded and shown. The matrix, colour and texture helpers
 * combine the scene's own data with the anchor node, which is looked up anew on each call.
 */
#include "Visual/Stage/SceneGraphVisual.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MatrixStack.h"
#include "Graphics/SceneInstance.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualWorld.h"

#include <cmath>

SceneGraphVisual::SceneGraphVisual(const std::string& sceneFile, const std::string& objectFolder,
                                   const std::string& textureFolder) {
    groupMask = kVisualGroupStage;
    scene = SceneInstance::Load(sceneFile, objectFolder);
    // Without its scene the visual stays unloaded and refuses to draw.
    if (scene == nullptr)
        return;
    for (const auto& [id, object] : scene->Objects()) {
        for (const auto& [surface, material] : object.triangles.materials) {
            if (material.textureNames.empty())
                continue;
            // Only the first name of a material is loaded, and MaterialTexture looks up that same
            // one. The path is joined as it stands, so the folder must bring its own separators.
            const std::string& name = material.textureNames.front();
            // Each name is loaded once: a second load would take a slot that nothing releases.
            if (textures.count(name) != 0)
                continue;
            textures[name] = gGraphicsDevice.LoadTexture(scene->GetDirectory() + textureFolder + name, true);
        }
    }
    time = 0.0f;
    loaded = true;
}

SceneGraphVisual::~SceneGraphVisual() {
    for (const auto& [name, slot] : textures)
        gGraphicsDevice.ReleaseTexture(slot);
    textures.clear();
    if (scene != nullptr)
        scene->Release();
}

// With an end time of 3, 7.5 seconds become 1.5. A negative time keeps its sign, as fmod does.
float SceneGraphVisual::WrapTime(float seconds, double endTime) {
    // A scene without length has nothing to wrap by.
    return endTime > 0.0 ? static_cast<float>(std::fmod(static_cast<double>(seconds), endTime)) : seconds;
}

bool SceneGraphVisual::SetTime(float seconds) {
    time = WrapTime(seconds, scene != nullptr ? scene->GetEndTime() : 0.0);
    return true;
}

bool SceneGraphVisual::Show() {
    shown = true;
    return true;
}

bool SceneGraphVisual::Hide() {
    shown = false;
    return true;
}

bool SceneGraphVisual::Command(const VisualCommand& command) {
    if (command.size() < 2)
        return false;
    // The base class gets the command first, so a keyword it accepts never reaches the two below.
    if (Visual::Command(command))
        return true;
    if (command[1] == Txt(txt::VisualKeywordShow))
        return Show();
    if (command[1] == Txt(txt::VisualKeywordHide))
        return Hide();
    return false;
}

bool SceneGraphVisual::Draw() {
    if (!loaded)
        return false;
    // Being hidden counts as success; only a visual that did not load reports false.
    if (!shown)
        return true;
    DrawScene();
    return true;
}

// Multiplies from the anchor up through its parents, so the node's own transform applies first and
// the topmost one last. Without an anchor node the result is the identity.
plat::Matrix SceneGraphVisual::AnchorMatrix() const {
    plat::Matrix w = plat::mat_identity();
    for (const SceneNode* node = gGraphicsDevice.GetNode(anchor); node != nullptr; node = node->GetParent())
        w = plat::mat_multiply(w, node->GetLocalMatrix());
    return w;
}

plat::Matrix SceneGraphVisual::ObjectMatrix(int itemId, const plat::Matrix& anchorMatrix) const {
    MatrixStack m;
    const std::map<int, SceneItem>& items = scene->Items();
    // The loader hangs looping chains under the root; the bound guards a damaged table all the same.
    std::size_t steps = 0;
    // Climbs from the item to its ancestors until id 0 or an unknown id. A sound chain visits each
    // item at most once, so the bound never cuts it short. The scene must be loaded.
    for (int id = itemId; id != 0 && steps <= items.size(); ++steps) {
        const auto item = items.find(id);
        if (item == items.end())
            break;
        scene->ApplyTransform(m, id, static_cast<double>(time));
        id = item->second.parent;
    }
    // Comes last, so the whole object, already placed within the scene, is carried along by the
    // anchor.
    m.PostMultiply(anchorMatrix);
    return *m;
}

Color SceneGraphVisual::AnchorColour() const {
    SceneNode* node = gGraphicsDevice.GetNode(anchor);
    // Without an anchor node the colour is opaque black.
    return node != nullptr ? *node->GetColor() : Color(0.0f, 0.0f, 0.0f, 1.0f);
}

bool SceneGraphVisual::Drawable(const SceneMeshPart& part) {
    return !part.vertices.empty() && part.vertices.size() <= 65536u;
}

TextureRef SceneGraphVisual::MaterialTexture(const SceneMaterial& material,
                                             const TextureRef& fallback) const {
    if (material.textureNames.empty())
        return fallback;
    const auto found = textures.find(material.textureNames.front());
    // A material whose name was not loaded gets an empty reference; the fallback serves only
    // materials that name no texture.
    return found != textures.end() ? gGraphicsDevice.GetTexture(found->second) : TextureRef();
}
