/*
 * Lists the members of the default archives that have a wanted file extension. ShippedMemberPaths
 * goes through the four archives in number order and passes those that exist to ListArchive, which
 * opens each in a context of its own and walks its directory tree. An archive that does not open
 * adds nothing, so an empty list does not prove that there was no match.
 */
#include "Support/ShippedModels.h"

#include "Data/ArchiveVersions.h"
#include "Data/PackFileSystem.h"
#include "Platform/Path.h"

#include <cstdio>
#include <filesystem>

namespace {

void ListArchive(const std::string& path, const std::vector<std::string>& extensions,
                 std::vector<std::string>& out) {
    PackFileSystem* context = pack_create_context();
    if (context == nullptr)
        return;
    context->autoFree = 0;
    context->cacheThreshold = 0;
    uint8_t key[kArchiveKeyLength];
    BuildArchiveKey(key);
    PackFile* root = pack_open(context, path.c_str(), key, sizeof key);
    if (root != nullptr && root->directory != nullptr) {
        // Cut off below: under a root named R, the member R\stage\a.lwo is listed as
        // data\stage\a.lwo.
        const std::string prefix = root->name + '\\';
        // Children are pushed in reverse so that the first one is popped first; the walk thus goes
        // depth first in directory order.
        std::vector<PackFile*> pending(root->directory->children.rbegin(), root->directory->children.rend());
        while (!pending.empty()) {
            PackFile* node = pending.back();
            pending.pop_back();
            if (node->directory != nullptr) {
                pending.insert(pending.end(), node->directory->children.rbegin(),
                               node->directory->children.rend());
                continue;
            }
            // Nothing would be left of such a name, and substr throws when the name is shorter
            // than the prefix.
            if (node->name.size() <= prefix.size())
                continue;
            const std::string relative = node->name.substr(prefix.size());
            const std::string_view ext = plat::PathExtension(relative);
            for (const std::string& wanted : extensions) {
                if (plat::PathEqualNoCase(ext, wanted)) {
                    out.push_back("data\\" + relative);
                    // Stops at the first match, so a member is listed once even if an extension is
                    // given twice.
                    break;
                }
            }
        }
    }
    // The file is closed before its context goes, and the context is destroyed even when the open
    // failed.
    if (root != nullptr)
        pack_close(root);
    pack_destroy_context(context);
}

} // namespace

std::vector<std::string> ShippedModelPaths(const std::string& folder) {
    return ShippedMemberPaths(folder, {"lwo", "lws"});
}

std::vector<std::string> ShippedMemberPaths(const std::string& folder,
                                            const std::vector<std::string>& extensions) {
    std::vector<std::string> out;
    for (int i = 0; i < 4; ++i) {
        const std::string name = "data0" + std::to_string(i) + ".qmb";
        const std::filesystem::path archive = std::filesystem::path(folder) / name;
        if (std::filesystem::exists(archive))
            ListArchive(std::filesystem::absolute(archive).string(), extensions, out);
    }
    return out;
}
