/*
 * Builds texture and data files in memory and hands them out as reference-counted blobs. Paths are
 * lowered both when a file is stored and when it is asked for, so letter case does not matter in a
 * lookup.
 */
#include "Support/GraphicsTestFiles.h"

#include "Data/MemoryBlob.h"
#include "Platform/Image.h"
#include "Platform/Path.h"

#include <algorithm>

namespace {

// Starts with no references: its maker must call AddRef, and the Release that brings the count to
// 0 deletes it.
class BytesBlob : public MemoryBlob {
public:
    explicit BytesBlob(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    int AddRef() override { return ++refs_; }
    int Release() override {
        int n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }
    const void* Data() const override { return bytes_.data(); }
    std::size_t Size() const override { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
    int refs_ = 0;
};

} // namespace

void MemoryFileOpener::AddTexture(const std::string& name, std::vector<uint8_t> bytes) {
    std::string path;
    // A name that does not resolve is dropped without a report.
    if (ResolvePath(name, path))
        files_[plat::PathLower(path)] = std::move(bytes);
}

void MemoryFileOpener::AddData(const std::string& path, std::vector<uint8_t> bytes) {
    files_[plat::PathLower(path)] = std::move(bytes);
}

void MemoryFileOpener::AddData(const std::string& path, const std::string& text) {
    AddData(path, std::vector<uint8_t>(text.begin(), text.end()));
}

MemoryBlob* MemoryFileOpener::OpenPath(const std::string& path) {
    if (asked != nullptr)
        asked->push_back(path);
    auto it = files_.find(plat::PathLower(path));
    if (it == files_.end())
        return nullptr;
    // The blob holds a copy, so it stays valid when the file is replaced or the opener goes. The
    // caller gets the one reference and must release it.
    auto* blob = new BytesBlob(it->second);
    blob->AddRef();
    return blob;
}

std::vector<uint8_t> TestDds(uint32_t w, uint32_t h, uint32_t levels, bool alphaOnly, uint32_t argb) {
    plat::Image img;
    img.format = alphaOnly ? plat::ImageFormat::A8 : plat::ImageFormat::A8R8G8B8;
    for (uint32_t l = 0; l < levels; ++l) {
        plat::ImageLevel level;
        // Each level halves the size but keeps at least 1: three levels of 4 x 1 are 4 x 1, 2 x 1
        // and 1 x 1.
        level.width = std::max(1u, w >> l);
        level.height = std::max(1u, h >> l);
        size_t n = static_cast<size_t>(level.width) * level.height;
        if (alphaOnly) {
            level.pixels.assign(n, static_cast<uint8_t>(argb >> 24));
        } else {
            // Lowest byte first: 0xFF336699 is stored as 99 66 33 FF.
            for (size_t i = 0; i < n; ++i)
                for (int b = 0; b < 4; ++b)
                    level.pixels.push_back(static_cast<uint8_t>(argb >> (8 * b)));
        }
        img.levels.push_back(std::move(level));
    }
    std::vector<uint8_t> out;
    plat::image_write_dds(img, out);
    return out;
}
