#pragma once
// Model aliases: a kind key's alias -> the node id of its model in the graphics device. A model is
// loaded once per alias and stays until the session shuts down.
#include <cstdint>
#include <map>
#include <string>

class ModelTable {
public:
    // False when the alias already has a model or the model cannot be loaded. Both file names
    // equal to the no-file placeholder register an empty node.
    bool Register(const std::string& alias, const std::string& file1, const std::string& file2);
    // The alias's node id, -1 when absent.
    std::int32_t Find(const std::string& alias) const;
    void ReleaseAll();

    std::map<std::string, std::int32_t> entries;
};
