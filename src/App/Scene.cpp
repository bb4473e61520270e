/*
 * Logs an unbuilt operation once, remembered in the caller's flag.
 */
#include "App/Scene.h"

#include "Platform/Log.h"

void Scene::NotBuilt(bool& logged, const char* operation) {
    if (!logged) {
        logged = true;
        log_notice("%s is not built yet", operation);
    }
}
