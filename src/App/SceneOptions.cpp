#include "App/SceneOptions.h"

bool SceneOptions::Enter() {
    static bool logged = false;
    NotBuilt(logged, "SceneOptions::Enter");
    return true;
}

int SceneOptions::Update() {
    static bool logged = false;
    NotBuilt(logged, "SceneOptions::Update");
    return -1;
}
