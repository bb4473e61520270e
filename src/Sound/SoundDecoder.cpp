/*
 * Holds the process-wide hook through which decoders open their files, falling back to the archive
 * set when none is installed.
 */
#include "Sound/SoundDecoder.h"

#include "Data/PackArchiveSet.h"

#include <atomic>

namespace {
std::atomic<SoundFileOpener> gSoundFileOpener{nullptr};
}

void SoundDecoder::SetFileOpener(SoundFileOpener opener) {
    gSoundFileOpener = opener;
}

PackFile* SoundDecoder::OpenFile(const char* name) {
    // Read once into a local, so the null check and the call see the same pointer even if another
    // thread replaces it.
    const SoundFileOpener opener = gSoundFileOpener;
    return opener != nullptr ? opener(name) : pack_open_data(name);
}
