#include "App/SceneReplay.h"

bool SceneReplay::Enter() {
    static bool logged = false;
    NotBuilt(logged, "SceneReplay::Enter");
    return true;
}

int SceneReplay::Update() {
    static bool logged = false;
    NotBuilt(logged, "SceneReplay::Update");
    return -1;
}
