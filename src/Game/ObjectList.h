#pragma once
// A list of game objects as the session keeps them: walked in insertion order, appended to while
// walked. Its nodes come from the game's block pools, so a burst of spawns takes no fresh heap.
#include "Data/BlockPoolSet.h"

#include <list>

template <class T> using ObjectList = std::list<T*, GamePoolAllocator<T*>>;
