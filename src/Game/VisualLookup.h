#pragma once
// Game objects reach shared visuals by their text-table names and skip them when missing. A
// visual of another kind registered under the name (a script may choose any instance name) also
// reads as missing.
#include "Data/TextTable.h"
#include "Visual/VisualManager.h"

template <class T> T* FindVisualAs(TextId name) {
    return dynamic_cast<T*>(gVisualManager.Find(Txt(name)));
}
