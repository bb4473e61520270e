#include "App/SceneTitle.h"

bool SceneTitle::Enter() {
    static bool logged = false;
    NotBuilt(logged, "SceneTitle::Enter");
    return true;
}

int SceneTitle::Update() {
    static bool logged = false;
    NotBuilt(logged, "SceneTitle::Update");
    return -1;
}
