/*
 * Keeps a tree and a name index of file nodes per context and serves reads from a whole-file copy,
 * from an archive image in memory, or from positioned reads of a stream. pack_open finds a node by
 * its normalised name and looks at the disk only while the context has no top nodes. It returns
 * the file unkeyed at position 0, so a caller sets the key next and then reads. For enciphered
 * files the position and the running cipher must advance together, which is why moving backwards
 * replays the file from its start. Opening and closing run under the context's recursive lock; a
 * file's own position has no lock.
 */
#include "Data/PackFileSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include "Data/PackArchive.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/FileRead.h"
#include "Platform/Path.h"

namespace {

// The static record serves until the first context is created, and again after the default is
// destroyed. Built on first use: global objects create contexts while they are constructed.
PackFileSystem& StaticContext() {
    // Its lock stays null, so ContextLock passes straight through, and pack_destroy_context
    // recognises it by address because it must not be deleted.
    static PackFileSystem context;
    return context;
}
PackFileSystem* gDefaultContext = nullptr; // null: the static record

// Resolved anew at each call: a null context argument means the static record before the first
// pack_create_context and the created context after it.
PackFileSystem* DefaultContext() {
    return gDefaultContext != nullptr ? gDefaultContext : &StaticContext();
}

// Upper bound of the scratch buffer pack_seek uses to read forward through enciphered bytes:
// skipping 150000 bytes takes reads of 65536, 65536 and 18928.
constexpr uint32_t kSeekPiece = 65536;
// Small enough for the second-level cache, a whole number of the cipher's blocks.
constexpr std::size_t kDecipherPiece = 64 * 1024;

void WipeBytes(void* data, std::size_t length) {
    // Not optimised away like a plain memset before free, and as fast as one.
    explicit_bzero(data, length);
}

// Holds a context's lock for a scope. The mutex has to be recursive: pack_open holds it while
// pack_set_key, through KeyMember, takes it again. A context without a lock counts as held, and a
// mutex that throws is turned into Held() == false, which callers test before touching the tree.
class ContextLock {
public:
    explicit ContextLock(PackFileSystem* context) : context_(context) {
        if (context_->lock == nullptr) {
            held_ = true;
            return;
        }
        try {
            context_->lock->lock();
            held_ = true;
        } catch (const std::system_error&) {
            held_ = false;
        }
    }
    // Reads context_->lock again, so the guard must be gone before that mutex or its context is
    // deleted.
    ~ContextLock() {
        if (held_ && context_->lock != nullptr) {
            context_->lock->unlock();
        }
    }
    ContextLock(const ContextLock&) = delete;
    ContextLock& operator=(const ContextLock&) = delete;
    bool Held() const { return held_; }

private:
    PackFileSystem* context_;
    bool held_ = false;
};

// Reading needs a state and no directory, so archives with children and directory markers are
// refused along with null.
bool IsUsable(const PackFile* file) {
    return file != nullptr && file->state != nullptr && file->directory == nullptr;
}

bool IsArchiveName(std::string_view path) {
    return plat::PathEqualNoCase(plat::PathExtension(path), Txt(txt::PackArchiveExtension));
}

// Depth first from one top node, with an explicit stack: nesting depth comes from the file.
PackFile* FindDepthFirst(PackFile* top, const std::string& name) {
    std::vector<PackFile*> pending{top};
    while (!pending.empty()) {
        PackFile* node = pending.back();
        pending.pop_back();
        if (plat::PathEqualNoCase(node->name, name)) {
            return node;
        }
        // Children go on the stack in reverse so that they come off in stored order: for A, B the
        // stack receives B then A, and A's whole subtree is visited before B.
        if (node->directory != nullptr) {
            const auto& children = node->directory->children;
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }
    return nullptr;
}

// The index settles unique names at once. With duplicates its bucket is in registration order,
// which differs from walk order because the top list runs newest first, so the tree itself is
// searched.
PackFile* FindNode(PackFileSystem* context, const std::string& name) {
    const auto it = context->index.find(plat::PathLower(name));
    // An empty bucket can be left behind when pack_node_new runs out of memory after creating it,
    // so it counts as no match.
    if (it == context->index.end() || it->second.empty()) {
        return nullptr;
    }
    if (it->second.size() == 1) {
        return it->second.front();
    }
    // Several nodes share the name: the first in walk order wins.
    for (PackFile* top = context->topFirst; top != nullptr; top = top->topNext) {
        if (PackFile* found = FindDepthFirst(top, name)) {
            return found;
        }
    }
    return nullptr;
}

// A path with the archive extension is tried without it first, so a node named by the bare path
// wins over one carrying the full name.
PackFile* Lookup(PackFileSystem* context, const std::string& full) {
    if (IsArchiveName(full)) {
        if (PackFile* found = FindNode(context, std::string(plat::PathWithoutExtension(full)))) {
            return found;
        }
    }
    return FindNode(context, full);
}

// A marker has a directory but no state, so pack_open refuses to hand it out. As a top node it
// also stops that context from probing the disk until it is freed; with its reference count at 0,
// FreeUnusedTopNodes will remove it.
PackFile* RegisterDirectoryMarker(PackFileSystem* context, const std::string& name) {
    PackFile* node = pack_node_new(context, name, nullptr);
    if (node == nullptr) {
        return nullptr;
    }
    node->directory = new (std::nothrow) PackDirectory;
    if (node->directory == nullptr) {
        pack_node_free(node);
        return nullptr;
    }
    node->directory->owner = node;
    return node;
}

PackFile* OpenDiskFile(PackFileSystem* context, const std::string& full) {
    std::FILE* stream = plat::PathOpenRead(full);
    if (stream == nullptr) {
        return nullptr;
    }
    uint32_t size = 0;
    if (!plat::PathFileSize(full, size)) {
        std::fclose(stream);
        return nullptr;
    }
    // Until the stream is stored in the node's state, each failure path has to close it here.
    // After that it belongs to the node and FreeOne closes it.
    PackFile* node = pack_node_new(context, full, nullptr);
    if (node == nullptr) {
        std::fclose(stream);
        return nullptr;
    }
    node->state = new (std::nothrow) PackFileState;
    if (node->state == nullptr) {
        std::fclose(stream);
        pack_node_free(node);
        return nullptr;
    }
    PackFileState& state = *node->state;
    // The plain flag lets pack_seek jump freely. Setting storedLength equal to size makes the
    // file's own length the read limit.
    state.flags = kPackPlain | (pack_should_cache(context, size) ? kPackCacheOnRead : 0);
    state.size = size;
    state.storedLength = size;
    state.stream = stream;
    return node;
}

// Opens the node for a path in an empty context. `goOn` reports that nothing at all exists
// under the names looked at, so the parents may hold the archive.
PackFile* OpenNew(PackFileSystem* context, const std::string& full, const uint8_t* key, std::size_t keyLength,
                  bool& goOn) {
    goOn = false;
    const plat::PathKind kind = plat::PathGetKind(full);
    if (IsArchiveName(full)) {
        if (kind == plat::PathKind::File) {
            return pack_archive_open(context, full, key, keyLength);
        }
        if (kind == plat::PathKind::Directory) {
            RegisterDirectoryMarker(context, full);
            return nullptr;
        }
        // The archive file is absent, but a folder with the bare name settles the question: it is
        // marked and the search stops. The parents are tried only if neither name exists.
        const plat::PathKind bare = plat::PathGetKind(plat::PathWithoutExtension(full));
        if (bare == plat::PathKind::Directory) {
            RegisterDirectoryMarker(context, full);
        }
        goOn = bare == plat::PathKind::None;
        return nullptr;
    }
    if (kind == plat::PathKind::File) {
        return OpenDiskFile(context, full);
    }
    if (kind == plat::PathKind::Directory) {
        RegisterDirectoryMarker(context, full);
        return nullptr;
    }
    // Nothing exists at the path itself, so the same name with the archive suffix is tried before
    // the parents are considered.
    const std::string archive = full + Txt(txt::PackArchiveSuffix);
    const plat::PathKind archiveKind = plat::PathGetKind(archive);
    if (archiveKind == plat::PathKind::File) {
        return pack_archive_open(context, archive, key, keyLength);
    }
    goOn = archiveKind == plat::PathKind::None;
    return nullptr;
}

// Climbs from the nearest parent and stops at the first name that exists. For a missing "x\y\z" it
// looks at "x\y", then "x\y" with the archive suffix, then "x" and "x" with the suffix. Nothing is
// returned: opening an archive registers its nodes, and pack_open repeats its lookup afterwards.
void WalkParents(PackFileSystem* context, const std::string& full, const uint8_t* key,
                 std::size_t keyLength) {
    std::string_view current = full;
    std::string_view parent;
    while (plat::PathParent(current, parent)) {
        const plat::PathKind kind = plat::PathGetKind(parent);
        // A plain folder ends the search. It is not registered: a marker would make every later
        // path of this context fail, so a loose data folder would go dark after its first miss.
        if (kind != plat::PathKind::None) {
            return;
        }
        const std::string archive = std::string(parent) + Txt(txt::PackArchiveSuffix);
        const plat::PathKind archiveKind = plat::PathGetKind(archive);
        // The first archive found ends the climb whether or not it opens or holds the wanted
        // member; archives further up are not consulted.
        if (archiveKind == plat::PathKind::File) {
            pack_archive_open(context, archive, key, keyLength);
            return;
        }
        if (archiveKind == plat::PathKind::Directory) {
            return;
        }
        current = parent;
    }
}

void FreeUnusedTopNodes(PackFileSystem* context) {
    PackFile* node = context->topFirst;
    while (node != nullptr) {
        // The successor is fetched first because pack_node_free unlinks and deletes the node.
        PackFile* next = node->topNext;
        if (node->refCount == 0) {
            pack_node_free(node);
        }
        node = next;
    }
}

// The wipe covers state.size bytes, the length pack_load_all allocated, so size must not change
// while a copy exists. The buffer comes from malloc and therefore goes to std::free.
void FreeCached(PackFileState& state) {
    if (state.cached != nullptr) {
        WipeBytes(state.cached, state.size);
        std::free(state.cached);
        state.cached = nullptr;
    }
}

void FreeCipher(PackFileState& state) {
    if (state.cipher != nullptr) {
        WipeBytes(state.cipher, sizeof(*state.cipher));
        delete state.cipher;
        state.cipher = nullptr;
    }
}

// Releases one node and its index entry but leaves the parent's child list and the top list alone.
// pack_node_free unlinks the root of the subtree from those first.
void FreeOne(PackFile* node) {
    PackFileSystem* context = node->context;
    const auto it = context->index.find(plat::PathLower(node->name));
    if (it != context->index.end()) {
        // Removed by pointer, not by name, since other nodes may share the bucket.
        std::erase(it->second, node);
        if (it->second.empty()) {
            context->index.erase(it);
        }
    }
    if (node->state != nullptr) {
        PackFileState& state = *node->state;
        if (state.stream != nullptr) {
            std::fclose(state.stream);
        }
        // The copy and the cipher must go before the state is wiped, because the wipe zeroes the
        // pointers to them.
        FreeCached(state);
        FreeCipher(state);
        WipeBytes(&state, sizeof(state));
        delete node->state;
    }
    delete node->directory;
    delete node;
}

void FreeSubtree(PackFile* root) {
    std::vector<PackFile*> pending{root};
    while (!pending.empty()) {
        PackFile* node = pending.back();
        pending.pop_back();
        // The children are copied to the stack before FreeOne deletes the directory that lists
        // them.
        if (node->directory != nullptr) {
            pending.insert(pending.end(), node->directory->children.begin(), node->directory->children.end());
        }
        FreeOne(node);
    }
}

} // namespace

// The limit is inclusive: with the default threshold of 65536, a file of 65536 bytes is cached and
// one of 65537 is not.
bool pack_should_cache(const PackFileSystem* context, uint32_t size) {
    return context->cacheThreshold != 0 && size <= context->cacheThreshold;
}

// Makes a node with reference count 0 and neither state nor directory, which the caller adds, and
// links it into the index and into either its parent or the top list. A given parent must already
// have a directory. If memory runs out the node is removed from the parent again and null is
// returned.
PackFile* pack_node_new(PackFileSystem* context, std::string name, PackFile* parent) {
    PackFile* node = new (std::nothrow) PackFile;
    if (node == nullptr) {
        return nullptr;
    }
    try {
        // The key is built before the name is moved into the node, which empties the argument.
        std::string key = plat::PathLower(name);
        node->name = std::move(name);
        if (parent != nullptr) {
            parent->directory->children.push_back(node);
        }
        // If the index cannot take the node, the child entry just added is withdrawn; otherwise
        // the parent would keep a pointer to the node deleted below.
        try {
            context->index[std::move(key)].push_back(node);
        } catch (const std::bad_alloc&) {
            if (parent != nullptr) {
                parent->directory->children.pop_back();
            }
            throw;
        }
    } catch (const std::bad_alloc&) {
        delete node;
        return nullptr;
    }
    node->context = context;
    node->parent = parent;
    if (parent != nullptr) {
        parent->directory->count = static_cast<uint32_t>(parent->directory->children.size());
    } else {
        node->topNext = context->topFirst;
        if (context->topFirst != nullptr) {
            context->topFirst->topPrev = node;
        }
        context->topFirst = node;
    }
    return node;
}

// Unlinks the node, then frees it with everything beneath it. Reference counts are not looked at
// here, so the caller must know that neither the node nor a descendant is still open.
void pack_node_free(PackFile* node) {
    if (node == nullptr) {
        return;
    }
    if (node->parent != nullptr) {
        PackDirectory* dir = node->parent->directory;
        std::erase(dir->children, node);
        dir->count = static_cast<uint32_t>(dir->children.size());
    } else {
        PackFileSystem* context = node->context;
        if (node->topPrev != nullptr) {
            node->topPrev->topNext = node->topNext;
        } else if (context->topFirst == node) {
            context->topFirst = node->topNext;
        }
        if (node->topNext != nullptr) {
            node->topNext->topPrev = node->topPrev;
        }
    }
    FreeSubtree(node);
}

PackFileSystem* pack_create_context() {
    PackFileSystem* context = new (std::nothrow) PackFileSystem;
    if (context == nullptr) {
        return nullptr;
    }
    context->lock = new (std::nothrow) std::recursive_mutex;
    if (context->lock == nullptr) {
        delete context;
        return nullptr;
    }
    // The first context created while there is no default becomes the one that null arguments
    // refer to.
    if (gDefaultContext == nullptr) {
        gDefaultContext = context;
    }
    return context;
}

PackFileSystem* pack_default_context() {
    return DefaultContext();
}

// Returns 0 and keeps the context while a top node is still referenced, though unreferenced top
// nodes have already been freed by then. A null argument destroys the current default.
int pack_destroy_context(PackFileSystem* context) {
    if (context == nullptr) {
        context = DefaultContext();
    }
    {
        // The inner scope ends the guard before the mutex is deleted below; a guard that lived
        // longer would unlock freed memory.
        ContextLock lock(context);
        if (!lock.Held()) {
            return 0;
        }
        FreeUnusedTopNodes(context);
        if (context->topFirst != nullptr) {
            return 0;
        }
    }
    // The static record was not allocated with new, so it is only emptied of its nodes and stays
    // usable.
    if (context == &StaticContext()) {
        return 1;
    }
    delete context->lock;
    context->lock = nullptr;
    context->preloadedImage.Reset();
    for (StreamCipher* cipher : {context->directoryCipher, context->memberCipher}) {
        if (cipher != nullptr) {
            cipher->Clear();
            delete cipher;
        }
    }
    context->directoryCipher = nullptr;
    context->memberCipher = nullptr;
    // No other living context is promoted: null arguments fall back to the static record until the
    // next pack_create_context.
    if (gDefaultContext == context) {
        gDefaultContext = nullptr;
    }
    delete context;
    return 1;
}

bool pack_full_path(const char* path, std::string& out) {
    if (path == nullptr) {
        return false;
    }
    return plat::PathMakeFull(path, out);
}

// The key given here is used only for opening an archive. The returned file has no key of its own,
// so an enciphered member needs pack_set_key before its bytes make sense. Null comes back for an
// invalid path, a miss, a node without state or a file that is already open.
PackFile* pack_open(PackFileSystem* context, const char* path, const void* key, std::size_t keyLength) {
    if (context == nullptr) {
        context = DefaultContext();
    }
    if (path == nullptr) {
        return nullptr;
    }
    ContextLock lock(context);
    if (!lock.Held()) {
        return nullptr;
    }
    std::string full;
    if (!pack_full_path(path, full)) {
        return nullptr;
    }
    const uint8_t* keyBytes = static_cast<const uint8_t*>(key);
    if (keyBytes == nullptr) {
        keyLength = 0;
    }
    PackFile* file = Lookup(context, full);
    if (file == nullptr) {
        // Once the context has a top node, its tree is the whole truth: a name missing from it
        // fails without a look at the disk.
        if (context->topFirst != nullptr) {
            return nullptr;
        }
        bool goOn = false;
        file = OpenNew(context, full, keyBytes, keyLength, goOn);
        if (file == nullptr) {
            if (!goOn) {
                return nullptr;
            }
            WalkParents(context, full, keyBytes, keyLength);
            file = Lookup(context, full);
            if (file == nullptr) {
                return nullptr;
            }
        }
    }
    // A node holds a single position and cipher, so it can serve one handle at a time and a second
    // open fails until pack_close.
    if (file->state == nullptr || file->refCount != 0) {
        return nullptr;
    }
    // Clears what an earlier user may have left: the cipher is dropped, an existing cached copy is
    // rebuilt as plain bytes and the position returns to 0.
    pack_set_key(file, nullptr, 0);
    ++file->refCount;
    // An open member also counts as a use of its archive, which keeps the archive and its stream
    // alive until the member is closed.
    PackFile* archive = file->state->archiveNode;
    if (archive != nullptr && archive != file) {
        ++archive->refCount;
    }
    return file;
}

namespace {

// Members of an archive mostly share one schedule, and making it costs more than reading a small
// member: the context keeps the last one made and copies it while the seed stays the same.
int KeyMember(PackFileSystem* context, StreamCipher& cipher, const uint8_t* material, std::size_t length) {
    if (context == nullptr) {
        return cipher.SetArchiveKey(material, length);
    }
    ContextLock lock(context);
    StreamCipher*& kept = context->memberCipher;
    // The kept cipher is a copy of an `initial`, which is never run over data, so assigning it
    // gives the same start as keying afresh.
    if (kept != nullptr && kept->SameArchiveSeed(material, length)) {
        cipher = *kept;
        return 1;
    }
    if (cipher.SetArchiveKey(material, length) == 0) {
        return 0;
    }
    // If this allocation fails only the shortcut is lost; the caller's cipher has been keyed
    // already.
    if (kept == nullptr) {
        kept = new (std::nothrow) StreamCipher();
    }
    if (kept != nullptr) {
        *kept = cipher;
    }
    return 1;
}

} // namespace

// A length of 0 removes the cipher and makes the file plain. Otherwise the cipher is keyed with
// the key followed by the file's two salt bytes, so a 16-byte key gives 18 bytes of material.
// Success always ends at position 0.
int pack_set_key(PackFile* file, const void* key, std::size_t keyLength) {
    if (file == nullptr || file->state == nullptr) {
        return 0;
    }
    PackFileState& state = *file->state;
    if (keyLength != 0) {
        if (key == nullptr) {
            return 0;
        }
        uint8_t* material = new (std::nothrow) uint8_t[keyLength + 2];
        if (material == nullptr) {
            return 0;
        }
        std::memcpy(material, key, keyLength);
        material[keyLength] = state.salt[0];
        material[keyLength + 1] = state.salt[1];
        // A key the cipher refuses leaves the state as it was.
        PackMemberCipher* cipher = state.cipher != nullptr ? state.cipher : new (std::nothrow) PackMemberCipher;
        const int ok = cipher != nullptr && KeyMember(file->context, cipher->initial, material, keyLength + 2);
        // The joined key material is wiped before its memory is returned, whether or not keying
        // worked.
        WipeBytes(material, keyLength + 2);
        delete[] material;
        // Only a cipher allocated in this call is deleted on failure; an existing one still
        // belongs to the state.
        if (cipher != state.cipher && !ok) {
            delete cipher;
        }
        if (!ok) {
            return 0;
        }
        state.cipher = cipher;
        // Dropping the plain flag is what makes pack_seek replay uncached bytes instead of
        // jumping.
        state.flags = (state.flags & ~(kPackCipherMask | kPackPlain)) | kPackCipherArchive;
    } else {
        state.flags = (state.flags & ~kPackCipherMask) | kPackPlain;
        FreeCipher(state);
    }
    // The copy was deciphered under the previous key, so it is discarded and read again with the
    // new one. If that fails, cached is null and reads go to the source.
    if (state.cached != nullptr) {
        FreeCached(state);
        state.cached = pack_load_all(file);
    }
    // Copies `initial` into `running`; without this the first read would decipher with a stale or
    // unkeyed state.
    pack_rewind(file);
    return 1;
}

// Undoes the two counts taken by pack_open. It returns 0 for a file that is not open, and after
// the last close the pointer must not be used again, since the node may be gone.
int pack_close(PackFile* file) {
    if (file == nullptr || file->context == nullptr) {
        return 0;
    }
    PackFileSystem* context = file->context;
    ContextLock lock(context);
    if (!lock.Held() || file->refCount <= 0) {
        return 0;
    }
    --file->refCount;
    // Fetched now because freeing the file below also frees the state that holds this pointer.
    PackFile* archive = file->state != nullptr ? file->state->archiveNode : nullptr;
    if (archive == file) {
        archive = nullptr;
    }
    if (archive != nullptr) {
        --archive->refCount;
    }
    if (file->refCount == 0) {
        if (context->autoFree) {
            pack_node_free(file);
            if (archive != nullptr && archive->refCount == 0) {
                pack_node_free(archive);
            }
        } else if (file->parent == nullptr) {
            // Without autoFree a closed member stays in its archive's tree and can be opened
            // again; only a file without a parent is freed.
            pack_node_free(file);
        }
    }
    if (context->autoFree) {
        FreeUnusedTopNodes(context);
    }
    return 1;
}

// Reads whole elements from the cached copy if there is one, otherwise from the archive image or
// the stream, deciphering on the way. Fewer elements than asked for, or 0, means the data ended or
// the source fell short.
int64_t pack_read(void* destination, std::size_t elementSize, std::size_t count, PackFile* file) {
    if (!IsUsable(file)) {
        return -1;
    }
    if (elementSize == 0 || count == 0) {
        return 0;
    }
    if (destination == nullptr) {
        return -1;
    }
    PackFileState& state = *file->state;
    // The flag is cleared before loading because pack_load_all itself calls pack_read. A load that
    // fails is not attempted again, and reading goes on uncached.
    if ((state.flags & kPackCacheOnRead) != 0 && state.cached == nullptr) {
        state.flags &= ~kPackCacheOnRead;
        state.cached = pack_load_all(file);
    }
    if (state.cached != nullptr) {
        if (state.position >= state.size) {
            return 0;
        }
        const uint64_t available = state.size - state.position;
        // Dividing avoids an overflow in count * elementSize and drops a partial element: with 10
        // bytes left and elements of 4, count becomes 2.
        if (count > available / elementSize) {
            count = available / elementSize;
        }
        const std::size_t bytes = count * elementSize;
        std::memcpy(destination, state.cached + state.position, bytes);
        state.position += static_cast<uint32_t>(bytes);
        return static_cast<int64_t>(count);
    }

    // Never past the stored bytes nor past the size the directory gives.
    const uint32_t limit = std::min(state.size, state.storedLength);
    if (state.rawPosition >= limit) {
        return 0;
    }
    const uint64_t available = limit - state.rawPosition;
    if (count > available / elementSize) {
        count = available / elementSize;
    }
    if (count == 0) {
        return 0;
    }
    const std::size_t bytes = count * elementSize;
    std::size_t got = 0;
    const PackFileSystem* context = file->context;
    const uint64_t offset = state.dataOffset + state.rawPosition;
    uint8_t* out = static_cast<uint8_t*>(destination);
    // Large reads are deciphered piece by piece, each while it is still in the cache.
    const bool enciphered = (state.flags & kPackCipherMask) == kPackCipherArchive;
    // Plain bytes need no splitting, so they are moved in a single piece.
    const std::size_t piece = enciphered ? kDecipherPiece : bytes;
    if (state.inArchive && !context->preloadedImage.Empty()) {
        // The image may be shorter than the archive claimed: copy only what it holds.
        const std::size_t imageSize = context->preloadedImage.Size();
        if (offset < imageSize) {
            const std::size_t held =
                static_cast<std::size_t>(std::min<uint64_t>(bytes, imageSize - offset));
            while (got < held) {
                // The pieces must be deciphered in file order, since `running` carries its state
                // from one to the next.
                const std::size_t n = std::min(piece, held - got);
                std::memcpy(out + got, context->preloadedImage.Data() + offset + got, n);
                if (enciphered) {
                    state.cipher->running.ApplyArchive(out + got, n);
                }
                got += n;
            }
        }
    } else {
        PackFile* archive = state.archiveNode;
        const bool shared = archive != nullptr && archive != file;
        std::FILE* stream = shared ? archive->state->stream : state.stream;
        // Members share their archive's stream; reads of it stay one thread at a time, as when
        // they moved its position (re-keying re-reads a cached member).
        std::unique_lock<std::recursive_mutex> guard;
        if (shared && context->lock != nullptr) {
            guard = std::unique_lock<std::recursive_mutex>(*context->lock);
        }
        // Positioned reads: a seek costs more than a small member's deciphering.
        while (got < bytes) {
            const std::size_t n = plat::ReadAt(stream, offset + got, out + got, std::min(piece, bytes - got));
            if (n == 0) {
                // Nothing more can be read; what has arrived so far is still counted below.
                break;
            }
            if (enciphered) {
                state.cipher->running.ApplyArchive(out + got, n);
            }
            got += n;
        }
    }
    // Advances by the bytes received, not by whole elements, to stay level with the cipher. If 10
    // bytes arrive for elements of 4, the position moves by 10 and the result is 2.
    state.rawPosition += static_cast<uint32_t>(got);
    state.position = state.rawPosition;
    return static_cast<int64_t>(got / elementSize);
}

// The result is 0 to 255, or -1 at the end or on failure. The first byte of a cache-on-read file
// goes through pack_read, which builds the copy that later calls index directly.
int pack_getc(PackFile* file) {
    if (!IsUsable(file)) {
        return -1;
    }
    PackFileState& state = *file->state;
    if (state.position >= state.size) {
        return -1;
    }
    if (state.cached != nullptr) {
        return state.cached[state.position++];
    }
    uint8_t byte = 0;
    if (pack_read(&byte, 1, 1, file) != 1) {
        return -1;
    }
    return byte;
}

// Reads one line, turning a carriage return plus newline into a single newline. The result counts
// bytes consumed, not stored: "a\r\nb" stores "a\n" and returns 3. A result of 0 stands for the
// end of the file as well as for unusable arguments.
int pack_gets(char* buffer, int n, PackFile* file) {
    if (buffer == nullptr || n <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    if (n <= 2 || !IsUsable(file)) {
        return 0;
    }
    // With n = 10 at most 8 characters are stored, followed by the terminator.
    const int limit = n - 2;
    int stored = 0;
    int consumed = 0;
    int pending = -1; // a byte read after a lone carriage return
    while (stored < limit) {
        int c = pending;
        pending = -1;
        if (c < 0) {
            c = pack_getc(file);
            if (c < 0) {
                break;
            }
            ++consumed;
        }
        if (c == '\r') {
            const int next = pack_getc(file);
            if (next == '\n') {
                ++consumed;
                buffer[stored++] = '\n';
                break;
            }
            // A lone carriage return is kept, and the byte after it goes through the loop again.
            // So "\r\r\n" stores "\r\n" and returns 3, with the pending byte counted once.
            buffer[stored++] = '\r';
            if (next >= 0) {
                ++consumed;
                pending = next;
            }
            continue;
        }
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    if (pending >= 0) {
        // No room left for it: it belongs to the next read.
        --consumed;
        // With n = 3 and input "\rX" the one slot takes the carriage return, X is given back and
        // the result is 1. In an uncached enciphered file this step back deciphers again from the
        // start.
        pack_seek(file, static_cast<int64_t>(file->state->position) - 1, 0);
    }
    buffer[stored] = '\0';
    return consumed;
}

// Plain or cached files just take the new position, even one past the end, where reads return 0.
// Uncached enciphered files must read their way there, so a target past the end fails and leaves
// them at 0.
int pack_seek(PackFile* file, int64_t offset, int whence) {
    if (!IsUsable(file)) {
        return -1;
    }
    PackFileState& state = *file->state;
    int64_t target;
    switch (whence) {
    case 0:
        target = offset;
        break;
    case 1:
        target = static_cast<int64_t>(state.position) + offset;
        break;
    case 2:
        target = static_cast<int64_t>(state.size) - offset;
        break;
    default:
        return -1;
    }
    // Positions are 32-bit, so a target outside that range is refused before the narrowing cast.
    if (target < 0 || target > static_cast<int64_t>(0xFFFFFFFFu)) {
        return -1;
    }
    const uint32_t to = static_cast<uint32_t>(target);
    if (to == state.position) {
        return 0;
    }
    if (state.cached != nullptr || (state.flags & kPackPlain) != 0) {
        state.position = to;
        // In a cached enciphered file the raw position stays behind, because it has to match the
        // running cipher; pack_uncache brings the two together again.
        if ((state.flags & kPackPlain) != 0) {
            state.rawPosition = to;
        }
        return 0;
    }
    // Enciphered bytes can only be entered from the start.
    if (to < state.position) {
        pack_rewind(file);
    }
    // From position 100, a seek to 150 reads 50 bytes; a seek to 40 has just rewound to 0 and
    // reads 40.
    uint32_t remaining = to - state.position;
    if (remaining == 0) {
        return 0;
    }
    uint8_t* scratch = static_cast<uint8_t*>(std::malloc(std::min(remaining, kSeekPiece)));
    if (scratch == nullptr) {
        pack_rewind(file);
        return -1;
    }
    while (remaining > 0) {
        const int64_t got = pack_read(scratch, 1, std::min(remaining, kSeekPiece), file);
        if (got <= 0) {
            std::free(scratch);
            // The old position cannot be restored cheaply, so a failed seek ends at the start,
            // where position and cipher are known to agree.
            pack_rewind(file);
            return -1;
        }
        remaining -= static_cast<uint32_t>(got);
    }
    std::free(scratch);
    return 0;
}

int64_t pack_tell(PackFile* file) {
    if (!IsUsable(file)) {
        return -1;
    }
    return file->state->position;
}

// Both positions and the running cipher are reset together; resetting one alone would decipher
// later bytes wrongly. A cached copy is kept.
void pack_rewind(PackFile* file) {
    if (file == nullptr || file->state == nullptr) {
        return;
    }
    PackFileState& state = *file->state;
    state.position = 0;
    state.rawPosition = 0;
    if (state.cipher != nullptr) {
        state.cipher->running = state.cipher->initial;
    }
}

uint8_t* pack_load_all(PackFile* file) {
    if (!IsUsable(file) || file->state->size == 0) {
        return nullptr;
    }
    PackFileState& state = *file->state;
    // A damaged directory may claim more than is stored; that read could never complete, so do
    // not allocate for it.
    if (state.cached == nullptr && state.size > state.storedLength) {
        return nullptr;
    }
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(state.size));
    if (buffer == nullptr) {
        return nullptr;
    }
    // The whole file is read once, straight into the caller's buffer: no cached copy of its own
    // is built on the way.
    const uint32_t cacheOnRead = state.flags & kPackCacheOnRead;
    state.flags &= ~kPackCacheOnRead;
    // The caller's position is put back after the read. For an uncached enciphered file, that
    // means deciphering the first `saved` bytes a second time.
    const uint32_t saved = state.position;
    pack_rewind(file);
    const int64_t got = pack_read(buffer, 1, state.size, file);
    pack_seek(file, saved, 0);
    state.flags |= cacheOnRead;
    // All or nothing: a short read gives null, and the partial plain bytes are wiped before they
    // are freed.
    if (got != static_cast<int64_t>(state.size)) {
        WipeBytes(buffer, state.size);
        std::free(buffer);
        return nullptr;
    }
    return buffer;
}

// Returns 1 if a copy exists already or could be made. An empty file gives 0, as there is nothing
// to hold.
int pack_cache(PackFile* file) {
    if (!IsUsable(file)) {
        return 0;
    }
    PackFileState& state = *file->state;
    if (state.cached == nullptr && state.size != 0) {
        // Cleared first so the read below does not build a second copy of its own.
        state.flags &= ~kPackCacheOnRead;
        state.cached = pack_load_all(file);
    }
    return state.cached != nullptr ? 1 : 0;
}

void pack_uncache(PackFile* file) {
    if (!IsUsable(file)) {
        return;
    }
    PackFileState& state = *file->state;
    state.flags &= ~kPackCacheOnRead;
    const uint32_t saved = state.position;
    FreeCached(state);
    // Cached reads move only `position`, so the raw position and the cipher are out of date here.
    // Starting over and seeking to the saved place brings them level before the next read from the
    // source.
    pack_rewind(file);
    pack_seek(file, saved, 0);
}
