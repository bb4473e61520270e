#pragma once
// A numbered scene of the scene machine. Every scene is updated on every tick; one that is not the
// current scene idles and returns -1.

class Scene {
public:
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    virtual ~Scene() = default;

    virtual bool Enter() = 0;
    // The next scene number, or -1 to stay.
    virtual int Update() = 0;
};
