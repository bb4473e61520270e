/*
 * Handles the keywords common to all visuals, taking the keyword from the second token and a
 * number, where needed, from the third.
 */
#include "Visual/Visual.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"

#include <cstdlib>

bool Visual::Command(const VisualCommand& command) {
    if (command.size() < 2) {
        return false;
    }
    const std::string& keyword = command[1];
    if (keyword == Txt(txt::VisualKeywordReset)) {
        // The call is virtual, so a subclass's own Reset runs.
        Reset();
        return true;
    }
    if (keyword == Txt(txt::VisualKeywordOrder)) {
        if (command.size() < 3) {
            return false;
        }
        // The manager is not told: the new order shows at its next re-sort.
        order = std::atoi(command[2].c_str());
        return true;
    }
    if (keyword == Txt(txt::VisualKeywordActivate)) {
        return Activate();
    }
    if (keyword == Txt(txt::VisualKeywordDeactivate)) {
        return Deactivate();
    }
    if (keyword == Txt(txt::VisualKeywordPass)) {
        if (command.size() < 3) {
            return false;
        }
        // Text that is not a number gives 0, as atoi reports no error.
        pass = std::atoi(command[2].c_str());
        return true;
    }
    return false;
}
