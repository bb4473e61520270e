// Arbitrary bytes as a bitmap-font description, read through the archive file system; whatever
// loads is then measured and laid out along a turned baseline.
#include "Data/PackFileSystem.h"
#include "Graphics/FontSet.h"
#include "Graphics/SpriteBatch.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzScratchFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz::WriteScratch(data, size)) {
        return 0;
    }
    PackFileSystem* context = pack_create_context();
    if (!context) {
        return 0;
    }
    FontSet fonts;
    int index = -1;
    if (PackFile* file = pack_open(context, fuzz::ScratchPath().c_str(), nullptr, 0)) {
        index = fonts.LoadOpened(file);
        pack_close(file);
    }
    pack_destroy_context(context);
    const std::string text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    fonts.GetTextWidth(text.c_str(), index, 1.5f);
    fonts.GetLineHeight(0, index, 2.0f);
    SpriteBatch batch;
    fonts.DrawText(&batch, 10.0f, 20.0f, text.c_str(), index, 1.0f, -2.0f, 0.25f, 1.0f, 0xFFFFFF, 100.0f,
                   50.0f);
    return 0;
}
