#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writes the game's archive container: one directory block listing every member by its path
// relative to the archive ('\' separated), then one enciphered body block per member. All blocks
// of one archive share one salt.
struct PackerMember {
    std::string name;             // relative, '\' separated
    std::filesystem::path source; // the file on disk
    uint32_t size = 0;
};

// Every regular file under `folder`, sorted by name. False with a message for names the game
// cannot use (not ASCII, too long, clashing when case is ignored) or files that are too large.
bool PackerCollect(const std::filesystem::path& folder, std::vector<PackerMember>& members,
                   std::string& error);

// The salt used for an archive: derived from its file name, so a rebuild gives the same bytes.
void PackerSalt(const std::filesystem::path& archive, uint8_t (&salt)[2]);

// Writes the archive through a temporary file renamed into place once every write succeeded.
bool PackerWrite(const std::filesystem::path& archive, const std::vector<PackerMember>& members,
                 std::string& error);
