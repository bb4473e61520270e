/*
 * Keeps one device node per alias: Register loads a model or makes an empty node and files its id,
 * Find looks the id up, and ReleaseAll destroys the node trees and then forgets the ids.
 */
#include "Game/ModelTable.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"

bool ModelTable::Register(const std::string& alias, const std::string& file1, const std::string& file2) {
    if (Find(alias) != -1) {
        return false;
    }
    const std::string none = Txt(txt::ScriptNoFile);
    std::int32_t node = -1;
    if (file1 != none || file2 != none) {
        // A folder given as "no file" is the model file's own folder.
        node = gGraphicsDevice.LoadModel(file1.c_str(), file2 == none ? "" : file2.c_str());
    } else {
        node = gGraphicsDevice.CreateNode();
    }
    // Nothing is filed on failure, so the same alias can be registered again later.
    if (node == -1) {
        return false;
    }
    entries[alias] = node;
    return true;
}

std::int32_t ModelTable::Find(const std::string& alias) const {
    const auto it = entries.find(alias);
    return it == entries.end() ? -1 : it->second;
}

void ModelTable::ReleaseAll() {
    for (const auto& [alias, node] : entries) {
        gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(node));
    }
    entries.clear();
}
