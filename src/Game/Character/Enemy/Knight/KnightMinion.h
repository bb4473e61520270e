#pragma once
// What the Knight's minion kinds share in their code: the per-difficulty choice and the creator
// that refuses a command without the tokens its class reads.
#include "Game/Character/Enemy/EnemyKind.h"

#include <cstddef>
#include <new>

namespace knight {

// The value for the session's difficulty, from 0 to 3.
template <class T> T D(T d0, T d1, T d2, T d3) {
    return enemykind::PerDifficulty<T>({d0, d1, d2, d3});
}

// A new minion of the class, or null (said in the log) when the command has fewer tokens.
template <class T> Character* CreateWithTokens(const SpawnParameters& params, std::size_t tokens) {
    if (params.tokens.size() < tokens) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) T(params);
}

} // namespace knight
