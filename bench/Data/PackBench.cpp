// Archive reading against plain reads, cipher throughput and member lookup with many members.
// The cipher figures are also given as a multiple of the rate at which std::mt19937 makes one
// output per byte (the old keystream's cost), measured beside each pass.

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Data/ArchiveVersions.h"
#include "Data/PackFileSystem.h"
#include "Data/StreamCipher.h"
#include "Platform/FileImage.h"

namespace fs = std::filesystem;

namespace {

// Follows the /proc/self/exe link to the running binary, so the archives are looked for beside it
// whatever the working directory is. The error code keeps a failed read from throwing; the current
// folder is then used instead.
fs::path BinaryFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

// Tries data00.qmb, data01.qmb and so on, and leaves out those that don't exist. The list may
// therefore be short or empty, and callers must check for empty before measuring.
std::vector<fs::path> DefaultArchives() {
    std::vector<fs::path> out;
    for (int i = 0; i < kArchiveCount; ++i) {
        const fs::path p = BinaryFolder() / ("data0" + std::to_string(i) + ".qmb");
        if (fs::exists(p)) {
            out.push_back(p);
        }
    }
    return out;
}

// CPU time of the calling thread, not wall time, so time spent waiting or switched out is not
// counted. For example, 2 s and 500,000,000 ns give 2.5.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The old keystream's cost: one std::mt19937 output per byte, its low byte XORed in.
void XorMt19937Bytes(std::mt19937& generator, std::vector<uint8_t>& data) {
    for (uint8_t& b : data) {
        b ^= static_cast<uint8_t>(generator());
    }
    // Makes the compiler treat the buffer as used; otherwise it could drop the XOR loop as dead
    // work.
    benchmark::DoNotOptimize(data.data());
}

// Each pass of a benchmark against std::mt19937 timed right after it over the same number of
// bytes (up to a sample whose cost is scaled), so that what the rest of the machine takes weighs on
// both alike; the median pass is reported. Call Measure outside the timed part of the loop.
class AgainstMt19937 {
public:
    void Measure(int64_t bytes, double seconds) {
        // Such a pass has no ratio to give, and letting it through would divide by zero below.
        if (bytes <= 0 || seconds <= 0.0) {
            return;
        }
        const std::size_t sample = static_cast<std::size_t>(std::min<int64_t>(bytes, kSample));
        // Only bytes new to the buffer get 0x5A. Later calls go on from the XORed contents, whose
        // values don't change the cost of the loop.
        data_.resize(sample, 0x5A);
        const double start = ThreadSeconds();
        XorMt19937Bytes(generator_, data_);
        // Scales the sample's time up to the full pass: for 16 MiB the sample is 2 MiB, so its
        // time counts 8 times.
        const double mtSeconds =
            (ThreadSeconds() - start) * static_cast<double>(bytes) / static_cast<double>(sample);
        // Above 1 means the measured pass beat the generator: 8 ms for the generator against 2 ms
        // for the pass gives 4.
        ratios_.push_back(mtSeconds / seconds);
    }

    void Report(benchmark::State& state) {
        if (ratios_.empty()) {
            return;
        }
        // Index size / 2 is the middle of an odd count and the upper middle of an even one: index
        // 1 of 3, index 2 of 4. nth_element puts the right value there without a full sort, but
        // reorders the ratios.
        const auto middle = ratios_.begin() + static_cast<std::ptrdiff_t>(ratios_.size() / 2);
        std::nth_element(ratios_.begin(), middle, ratios_.end());
        state.counters["x_mt19937"] = *middle;
    }

private:
    static constexpr int64_t kSample = 2 << 20;
    std::mt19937 generator_{1};
    std::vector<uint8_t> data_;
    std::vector<double> ratios_;
};

std::vector<uint8_t> GameKey() {
    uint8_t key[kArchiveKeyLength];
    BuildArchiveKey(key);
    return {key, key + kArchiveKeyLength};
}

// Works in two steps: it walks the tree under root to gather the leaf names, then opens each by
// name and reads it to the end. What is read is added to bytes, which is not reset here, and the
// buffer's size is the size of each read request.
void ReadMembers(PackFileSystem* context, PackFile* root, const std::vector<uint8_t>& key,
                 std::vector<char>& buffer, int64_t& bytes) {
    std::vector<PackFile*> pending{root};
    std::vector<std::string> names;
    while (!pending.empty()) {
        PackFile* node = pending.back();
        pending.pop_back();
        if (node->directory != nullptr) {
            pending.insert(pending.end(), node->directory->children.begin(), node->directory->children.end());
        } else {
            // The name is copied, so the reading loop below needs nothing from the tree while it
            // opens and closes members.
            names.push_back(node->name);
        }
    }
    for (const std::string& name : names) {
        PackFile* f = pack_open(context, name.c_str(), key.data(), key.size());
        if (f == nullptr) {
            continue;
        }
        pack_set_key(f, key.data(), key.size());
        int64_t got;
        // The result is signed: zero and negative values both end the member, so a failed read
        // just stops adding bytes.
        while ((got = pack_read(buffer.data(), 1, buffer.size(), f)) > 0) {
            bytes += got;
        }
        pack_close(f);
    }
}

// Every member of the default archives through the file system, as the game reads them
// (whole-file caching), parsing included: from the archive files (/0), or from their images in
// memory as during loading, when the loading thread has preloaded them (/1).
void BM_ReadDefaultArchiveMembers(benchmark::State& state) {
    const bool preloaded = state.range(0) != 0;
    // The loading thread preloads once; each pass lends the images to its contexts.
    std::vector<plat::FileImage> images;
    const std::vector<fs::path> archives = DefaultArchives();
    if (archives.empty()) {
        state.SkipWithError("default archives not built beside the benchmark");
        return;
    }
    for (const fs::path& archive : archives) {
        // Without preloading the file stays null and Load gets a size of 0. An entry is still
        // pushed, so images and archives keep matching indexes in both modes.
        std::FILE* file = preloaded ? std::fopen(archive.c_str(), "rb") : nullptr;
        images.push_back(plat::FileImage::Load(file, file != nullptr ? fs::file_size(archive) : 0));
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    const std::vector<uint8_t> key = GameKey();
    std::vector<char> buffer(1 << 16);
    int64_t bytes = 0;
    AgainstMt19937 against;
    for (auto _ : state) {
        // The total runs over all passes for the final byte rate, so the share of this pass is the
        // difference from here.
        const int64_t bytesBefore = bytes;
        const double start = ThreadSeconds();
        for (std::size_t i = 0; i < archives.size(); ++i) {
            PackFileSystem* context = pack_create_context();
            context->autoFree = 0;
            context->cacheThreshold = 0xFFFFFFFFu;
            PackFile* root = pack_open(context, archives[i].c_str(), key.data(), key.size());
            // The image is moved into the context for the reads, which leaves images[i] without it
            // until it is moved back below.
            context->preloadedImage = std::move(images[i]);
            if (root != nullptr) {
                ReadMembers(context, root, key, buffer, bytes);
                pack_close(root);
            }
            // Must come before the context is destroyed, and also runs when the root did not open;
            // otherwise the next pass would have no image to lend.
            images[i] = std::move(context->preloadedImage);
            pack_destroy_context(context);
        }
        // Taken before the pause, so neither the pause nor the generator's own run counts towards
        // this pass.
        const double seconds = ThreadSeconds() - start;
        state.PauseTiming();
        against.Measure(bytes - bytesBefore, seconds);
        state.ResumeTiming();
    }
    against.Report(state);
    state.SetBytesProcessed(bytes);
    state.SetLabel(preloaded ? "preloaded" : "from the files");
}
BENCHMARK(BM_ReadDefaultArchiveMembers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same archive files read plainly, as the baseline.
void BM_PlainReadDefaultArchives(benchmark::State& state) {
    const std::vector<fs::path> archives = DefaultArchives();
    if (archives.empty()) {
        state.SkipWithError("default archives not built beside the benchmark");
        return;
    }
    // The same 64 KiB request size as in the member benchmark, so the two differ in the reading
    // path and not in the chunk size.
    std::vector<char> buffer(1 << 16);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const fs::path& archive : archives) {
            std::FILE* f = std::fopen(archive.c_str(), "rb");
            if (f == nullptr) {
                continue;
            }
            std::size_t got;
            while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
                bytes += static_cast<int64_t>(got);
            }
            std::fclose(f);
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PlainReadDefaultArchives)->Unit(benchmark::kMillisecond);

// Keys the cipher once, then runs it in place over the same 16 MiB again and again, each pass
// working on the output of the one before. Keying is left out of the time here and has its own
// benchmark.
void BM_CipherApply(benchmark::State& state) {
    const bool save = state.range(0) != 0;
    std::vector<uint8_t> data(16u << 20);
    std::mt19937 random(1);
    for (uint8_t& b : data) {
        b = static_cast<uint8_t>(random());
    }
    std::vector<uint8_t> key(32, 0x5C);
    StreamCipher cipher;
    if (save) {
        cipher.SetSaveKey(key.data(), key.size());
    } else {
        // The archive variant takes just the first four bytes, the length PutBlock also uses; the
        // save variant takes all 32.
        cipher.SetArchiveKey(key.data(), 4);
    }
    AgainstMt19937 against;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        if (save) {
            cipher.ApplySave(data.data(), data.size());
        } else {
            cipher.ApplyArchive(data.data(), data.size());
        }
        benchmark::DoNotOptimize(data.data());
        const double seconds = ThreadSeconds() - start;
        state.PauseTiming();
        against.Measure(static_cast<int64_t>(data.size()), seconds);
        state.ResumeTiming();
    }
    against.Report(state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
    state.SetLabel(save ? "save variant" : "archive variant");
}
BENCHMARK(BM_CipherApply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reference rate itself: std::mt19937, one output per byte.
void BM_Mt19937OneOutputPerByte(benchmark::State& state) {
    std::vector<uint8_t> data(16u << 20, 0x5A);
    std::mt19937 generator(1);
    for (auto _ : state) {
        XorMt19937Bytes(generator, data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_Mt19937OneOutputPerByte)->Unit(benchmark::kMillisecond);

// Keying cost per member open.
void BM_CipherArchiveKey(benchmark::State& state) {
    uint8_t material[4] = {1, 2, 3, 4};
    StreamCipher cipher;
    for (auto _ : state) {
        // Gives each pass a key different from the last one. The byte wraps from 255 to 0, which
        // is harmless here.
        ++material[3];
        cipher.SetArchiveKey(material, sizeof(material));
        benchmark::DoNotOptimize(cipher.tables[0][0]);
    }
}
BENCHMARK(BM_CipherArchiveKey);

// Appends the value with its highest byte first: 0x01020304 becomes 1, 2, 3, 4.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) {
        out.push_back(static_cast<uint8_t>(v >> s));
    }
}

// Appends one block: a plain 24-byte header, then the ciphered body. The body is taken by value
// because it is ciphered in place, which leaves the caller's bytes alone.
void PutBlock(std::vector<uint8_t>& out, uint32_t id, uint16_t subtype, std::vector<uint8_t> body,
              const std::vector<uint8_t>& key) {
    // The material depends only on the archive key and the cipher is new for each block, so every
    // block starts from the same cipher state.
    uint8_t material[4] = {key[0], key[1], 0, 0};
    StreamCipher cipher;
    cipher.SetArchiveKey(material, sizeof(material));
    cipher.Reverse();
    cipher.ApplyArchive(body.data(), body.size());
    const char magic[8] = {'Q', 'm', 'b', 'o', '.', '.', '.', 0};
    out.insert(out.end(), magic, magic + 8);
    // The length counts the header too: 8 bytes of magic, 4 of length, 4 of id and 8 more make 24,
    // so a 16-byte body gives 40.
    PutU32(out, static_cast<uint32_t>(24 + body.size()));
    PutU32(out, id);
    // Only the low byte of subtype is written, so it must stay below 256; the callers here pass 0
    // and 1.
    out.insert(out.end(), {0, 2, 0, static_cast<uint8_t>(subtype), 0, 0, 0, 0});
    out.insert(out.end(), body.begin(), body.end());
}

// An archive of `count` small members in a temporary folder.
class ManyMembers {
public:
    explicit ManyMembers(int count) {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/qf-packbench-XXXXXX";
        folder_ = mkdtemp(pattern);
        path_ = folder_ + "/many.qmb";
        const std::vector<uint8_t> key = GameKey();
        std::vector<uint8_t> directory;
        PutU32(directory, static_cast<uint32_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::string name =
                "folder" + std::to_string(i % 37) + "\\member" + std::to_string(i) + ".txt";
            // The lookup name is the archive's path without its extension, then the member's name
            // with its backslash. Member 40 is many/folder3\member40.txt in the temporary folder,
            // as 40 % 37 is 3.
            names_.push_back(folder_ + "/many/" + name);
            // Ids start at 1 because the directory block has 0. They must match the ids given to
            // the member blocks below, as the 16 after them must match the body size there.
            PutU32(directory, static_cast<uint32_t>(i + 1));
            PutU32(directory, 16);
            directory.push_back(static_cast<uint8_t>(name.size() >> 8));
            directory.push_back(static_cast<uint8_t>(name.size()));
            directory.insert(directory.end(), name.begin(), name.end());
        }
        std::vector<uint8_t> bytes;
        PutBlock(bytes, 0, 1, directory, key);
        for (int i = 0; i < count; ++i) {
            PutBlock(bytes, static_cast<uint32_t>(i + 1), 0, std::vector<uint8_t>(16, 'm'), key);
        }
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    ~ManyMembers() {
        // The error code form reports a failed removal without throwing, which a destructor must
        // not do.
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    const std::string& Path() const { return path_; }
    const std::vector<std::string>& Names() const { return names_; }

private:
    std::string folder_;
    std::string path_;
    std::vector<std::string> names_;
};

// pack_open + pack_close of a registered member in an archive of N members.
void BM_OpenMemberAmongMany(benchmark::State& state) {
    ManyMembers archive(static_cast<int>(state.range(0)));
    const std::vector<uint8_t> key = GameKey();
    PackFileSystem* context = pack_create_context();
    context->autoFree = 0;
    PackFile* root = pack_open(context, archive.Path().c_str(), key.data(), key.size());
    if (root == nullptr) {
        state.SkipWithError("archive did not open");
        pack_destroy_context(context);
        return;
    }
    // One open and close before the loop, so that any work done only on the first member open
    // stays out of the measured time.
    pack_close(pack_open(context, archive.Names()[0].c_str(), key.data(), key.size()));
    // A fixed seed gives the same sequence of members in every run, so runs can be compared.
    std::mt19937 random(7);
    for (auto _ : state) {
        const std::string& name = archive.Names()[random() % archive.Names().size()];
        PackFile* f = pack_open(context, name.c_str(), key.data(), key.size());
        benchmark::DoNotOptimize(f != nullptr);
        pack_close(f);
    }
    pack_close(root);
    pack_destroy_context(context);
}
BENCHMARK(BM_OpenMemberAmongMany)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// Parsing an archive of N members (its first open).
void BM_ParseArchive(benchmark::State& state) {
    ManyMembers archive(static_cast<int>(state.range(0)));
    const std::vector<uint8_t> key = GameKey();
    for (auto _ : state) {
        // A new context in each pass makes the root open a first open every time; the archive
        // itself is built once, outside the loop.
        PackFileSystem* context = pack_create_context();
        PackFile* root = pack_open(context, archive.Path().c_str(), key.data(), key.size());
        benchmark::DoNotOptimize(root != nullptr);
        pack_close(root);
        pack_destroy_context(context);
    }
}
BENCHMARK(BM_ParseArchive)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
