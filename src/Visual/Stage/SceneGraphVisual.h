#pragma once
// What the two scene visuals attached to an actor's node share: one LightWave scene loaded with its
// objects, bones and materials, drawn at the world matrix of an anchor node that the driving actor
// sets, at a time and opacity the actor feeds it; nothing changes between the actor's calls.
#include "Graphics/Color.h"
#include "Graphics/TextureRef.h"
#include "Platform/GfxMath.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <map>
#include <string>

class CameraNode;
class SceneInstance;
struct SceneMaterial;
struct SceneMeshPart;

class SceneGraphVisual : public Visual {
public:
    ~SceneGraphVisual() override;
    SceneGraphVisual(const SceneGraphVisual&) = delete;
    SceneGraphVisual& operator=(const SceneGraphVisual&) = delete;

    bool Draw() override;
    bool Command(const VisualCommand& command) override;

    // -1 detaches.
    virtual void SetAnchorNode(std::int32_t nodeId) { anchor = nodeId; }
    // Seconds, wrapped by the scene's end time (the remainder keeps the argument's sign).
    virtual bool SetTime(float seconds);
    virtual void SetOpacity(float value) { opacity = value; }
    virtual bool Show();
    virtual bool Hide();

    // The remainder of the seconds by the end time (keeping their sign); unchanged for a scene of no length.
    static float WrapTime(float seconds, double endTime);

    bool IsLoaded() const { return loaded; }
    bool IsShown() const { return shown; }
    float GetTime() const { return time; }
    float GetOpacity() const { return opacity; }
    std::int32_t GetAnchorNode() const { return anchor; }
    SceneInstance* Scene() const { return scene; }
    // The distinct texture names of the scene's materials and the slots this visual holds for them.
    const std::map<std::string, std::int32_t>& TextureSlots() const { return textures; }

    // The product of the anchor's local matrices up its parent chain (identity without an anchor).
    plat::Matrix AnchorMatrix() const;
    // An object item's transforms up the scene's item chain at the current time, then the anchor.
    plat::Matrix ObjectMatrix(int itemId, const plat::Matrix& anchorMatrix) const;
    // The anchor node's colour factor (black without an anchor).
    Color AnchorColour() const;

protected:
    SceneGraphVisual(const std::string& sceneFile, const std::string& objectFolder,
                     const std::string& textureFolder);

    virtual bool DrawScene() = 0;
    // A mesh the draws can index: some vertices, and no more than 16-bit indices reach (a larger
    // object would draw with its indices cut short, so it is left out).
    static bool Drawable(const SceneMeshPart& part);
    // The material's texture: its first named texture, or `fallback` without a name.
    TextureRef MaterialTexture(const SceneMaterial& material, const TextureRef& fallback) const;

    SceneInstance* scene = nullptr;
    std::map<std::string, std::int32_t> textures;
    bool shown = false;
    bool loaded = false;
    float time = 0.0f;
    float opacity = 0.0f;
    std::int32_t anchor = -1;
};
