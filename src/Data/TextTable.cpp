/*
 * Unscrambles the text block in place, once, then publishes it through gTextTable, the pointer
 * that Txt adds its offsets to.
 */
#include "Data/TextTable.h"

#include "Data/TextScramble.h"

// Defined by the generated table source.
extern unsigned char gTextTableBlock[];
extern const std::size_t gTextTableSize;

const char* gTextTable = nullptr;

namespace {
unsigned char gTextTableDone = 0;
}

void TextTable::Unscramble() {
    // Applying the XOR pass again would garble the readable text.
    if (gTextTableDone) {
        return;
    }
    textscramble::Apply(gTextTableBlock, gTextTableSize, false);
    gTextTable = reinterpret_cast<const char*>(gTextTableBlock);
    gTextTableDone = 1;
}

bool TextTable::IsReadable() { return gTextTableDone != 0; }

std::size_t TextTable::Size() { return gTextTableSize; }
