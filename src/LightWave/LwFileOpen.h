// Where the library's files come from. By default every path goes to the game's archive set;
// tools that inspect loose files on disk install another opener.
#pragma once

struct PackFile;

using LwFileOpener = PackFile* (*)(const char* path);

// Installs an opener; null restores the archive set.
void lw_set_file_opener(LwFileOpener opener);
PackFile* lw_file_open(const char* path);
void lw_file_close(PackFile* file);
// Opens a loose file through the default file-system context.
PackFile* lw_open_disk_file(const char* path);
