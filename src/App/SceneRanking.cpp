#include "App/SceneRanking.h"

bool SceneRanking::Enter() {
    static bool logged = false;
    NotBuilt(logged, "SceneRanking::Enter");
    return true;
}

int SceneRanking::Update() {
    static bool logged = false;
    NotBuilt(logged, "SceneRanking::Update");
    return -1;
}
