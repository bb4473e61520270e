#include "App/SceneEnding.h"

bool SceneEnding::Enter() {
    static bool logged = false;
    NotBuilt(logged, "SceneEnding::Enter");
    return true;
}

int SceneEnding::Update() {
    static bool logged = false;
    NotBuilt(logged, "SceneEnding::Update");
    return -1;
}
