#include "Visual/Visual.h"

#include "Graphics/Log.h"

bool Visual::Command(const VisualCommand&) {
    static bool logged = false;
    if (!logged) {
        logged = true;
        log_notice("%s is not built yet", "Visual::Command");
    }
    return false;
}
