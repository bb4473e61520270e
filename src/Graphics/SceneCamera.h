#pragma once
// A camera whose whole content comes from a LightWave scene file: one object
// node per scene item under it, the scene's camera item driving the view, the
// scene's background image behind everything and its fog in every pass.

#include "Graphics/CameraNode.h"
#include "Graphics/Color.h"
#include "Graphics/LwObjectNode.h"

#include <string>
#include <vector>

class SceneCamera : public CameraNode {
public:
    SceneCamera(int width, int height, int index);
    ~SceneCamera() override;

    HRESULT QueryType(const NodeTypeId& type, void** out) override;
    // Advances every item node, then points the view along the camera item.
    bool SetTime(float time) override;
    bool RenderScene(const RenderPassSettings* settings) override;

    // Reads the scene and enters a node per item into `registry`. Object files
    // are read from `directory`, or from the scene file's folder when it is
    // null or empty; so is the background image.
    bool LoadScene(const char* file, const char* directory, NodeRegistry& registry);
    void SetCameraItem(SceneNode* node) { cameraItem_ = node; }
    SceneNode* GetCameraItem() const { return cameraItem_; }

    const Color& GetFogColor() const { return fogColor_; }
    bool HasFog() const { return fogOn_; }
    float GetFogStart() const { return fogStart_; }
    float GetFogEnd() const { return fogEnd_; }
    int GetBackgroundSlot() const { return backgroundSlot_; }
    // Whether the background image, in every RenderScene with the device's states as
    // they are now, replaces every pixel of the back buffer: an opaque image over a camera that spans
    // it, through states that keep an opaque source as it is. What was drawn under it cannot be seen.
    bool BackgroundCoversTarget() const;
    const LwSceneRef& GetScene() const { return scene_; }

    // The camera's name for a scene path: the file name without folder and extension.
    static std::string NameFromPath(const std::string& path);
    // Where a scene's objects and images are read from: `directory`, or the
    // scene file's folder when that is empty.
    static std::string ObjectDirectory(const std::string& path, const char* directory);

private:
    // The image over the whole camera at `depth` (0 nearest, 1 farthest).
    void DrawBackground(float depth);

    LwSceneRef scene_;
    SceneNode* cameraItem_ = nullptr;
    int backgroundSlot_ = -1;
    bool fogOn_ = false;
    Color fogColor_{1.0f, 1.0f, 1.0f, 1.0f};
    float fogEnd_ = 0.0f;
    float fogStart_ = 0.0f;
};
