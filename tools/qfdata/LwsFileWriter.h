#pragma once
// Writes a scene description as a LightWave text scene, version 3: frame settings, then the
// items in order (objects with the bones that follow them, nulls, lights, cameras), each with
// its nine motion channels as envelope blocks and its parent as an item reference, then the
// backdrop, fog and background image.
#include <array>
#include <optional>
#include <string>
#include <vector>

struct LwsKey {
    double time = 0;  // seconds
    double value = 0; // rotation channels in radians
    int shape = 0;    // 0 TCB, 1 Hermite, 2 Bezier, 3 linear, 4 stepped, 5 two-dimensional Bezier
    std::array<double, 6> params{0, 0, 0, 0, 0, 0};
};

struct LwsEnvelope {
    std::vector<LwsKey> keys; // written in time order; an empty channel gets one key of its default
    int pre = 1, post = 1;    // 0 reset, 1 constant, 2 repeat, 3 oscillate, 4 offset repeat, 5 linear
};

enum class LwsItemKind { Object = 1, Light = 2, Camera = 3, Bone = 4 };

struct LwsItem {
    LwsItemKind kind = LwsItemKind::Object;
    std::string name; // null objects, lights, cameras, bones
    std::string file; // object file; empty for a null object
    int layer = 1;
    int parent = -1;                     // position in LwsScene::items, -1 for none
    std::array<LwsEnvelope, 9> channels; // x y z, heading pitch bank, scale x y z
    std::array<double, 3> pivot{0, 0, 0};
    std::array<double, 3> pivotRotation{0, 0, 0}; // degrees
    bool alignToPath = false;
    double lookAhead = 0; // seconds
    // Bones.
    std::array<double, 3> restPosition{0, 0, 0};
    std::array<double, 3> restDirection{0, 0, 0}; // degrees
    double restLength = 1;
    std::string weightMap;
    // Lights.
    int lightType = 0; // 0 distant, 1 point, 2 spot
    std::array<double, 3> lightColour{1, 1, 1};
    double lightIntensity = 1;
    // Cameras.
    double zoomFactor = 3.2;
};

struct LwsFog {
    int type = 1;
    double minDistance = 0, maxDistance = 1;
    std::array<double, 3> colour{1, 1, 1};
};

struct LwsScene {
    int firstFrame = 0, lastFrame = 60;
    double framesPerSecond = 30;
    std::vector<LwsItem> items;
    std::optional<std::array<double, 3>> backdrop;
    std::optional<LwsFog> fog;
    std::string backgroundImage;
    std::array<double, 3> ambientColour{1, 1, 1};
    double ambientIntensity = 0.25;
};

class LwsFileWriter {
public:
    // Channel defaults: position and rotation 0, scale 1.
    static double ChannelDefault(int channel) { return channel >= 6 ? 1.0 : 0.0; }
    // The item reference the scene reader resolves `ParentItem` with: kind in bits 28-31, for
    // bones their number among their object's bones in bits 16-27, and the index among the
    // items of the kind (for bones, of their object) in bits 0-15. 0 for a bone without object.
    static unsigned ItemReference(const LwsScene& scene, size_t item);
    // The scene text; empty with `error` set when the scene cannot be written (a bone before any
    // object, a parent out of range, a name that would not read back).
    static std::string Write(const LwsScene& scene, std::string& error);
    static bool WriteFile(const LwsScene& scene, const std::string& path, std::string& error);
};
