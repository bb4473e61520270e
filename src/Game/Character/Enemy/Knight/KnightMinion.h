#pragma once
// The creator the Knight's minion kinds share: it refuses a command without the tokens its class
// reads.
#include "Game/Character/Enemy/EnemyKind.h"

#include <cstddef>
#include <new>

namespace knight {

// A new minion of the class, or null (said in the log) when the command has fewer tokens.
template <class T> Character* CreateWithTokens(const SpawnParameters& params, std::size_t tokens) {
    if (params.tokens.size() < tokens) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) T(params);
}

} // namespace knight
