#include "App/SceneModeSelect.h"

bool SceneModeSelect::Enter() {
    static bool logged = false;
    NotBuilt(logged, "SceneModeSelect::Enter");
    return true;
}

int SceneModeSelect::Update() {
    static bool logged = false;
    NotBuilt(logged, "SceneModeSelect::Update");
    return -1;
}
