#include "Game/StageScript.h"

#include "Data/TextTable.h"

StageScript::StageScript() {
    TextTable::Unscramble();
}
