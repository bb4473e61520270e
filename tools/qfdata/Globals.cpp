// qfdata's process-wide objects: only those its commands reach. The game's own set (its main
// object, devices and managers) would have the tool load the window, sound and GL libraries and
// build every one of them at each start, for commands that use none of them.
#include "Data/PackArchiveSet.h"
#include "Data/TextTable.h"

namespace {
// Entries are read while later globals are constructed.
[[maybe_unused]] const bool gTextTableReadable = (TextTable::Unscramble(), true);
} // namespace

PackArchiveSet gPackArchiveSet;
