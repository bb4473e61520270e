// Every process-wide object, defined in one translation unit so that construction runs in this
// order and destruction in the reverse order.
#include "Data/PerfClock.h"
#include "Data/TextTable.h"

namespace {
// Entries are read while later globals are constructed.
[[maybe_unused]] const bool gTextTableReadable = (TextTable::Unscramble(), true);
} // namespace

// --- global: font set ---
// --- global: graphics named entries ---
// --- global: GameMain ---
// --- global: FrameProfiler ---
// --- global: SoundManager ---
// --- global: InputManager ---
// --- global: VisualManager ---
// --- global: PackArchiveSet ---
// --- global: HttpUploader ---
// --- global: TweakTableSet ---
// --- global: GraphicsDevice ---

namespace {
// The clock's origin is taken after every other global exists.
[[maybe_unused]] const bool gPerfClockCaptured = (PerfClock::Capture(), true);
} // namespace
