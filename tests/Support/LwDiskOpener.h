#pragma once
// Loose files for the LightWave library in tests, opened through a file-system
// context of their own: once any test of the process has opened the default
// archives, the default context no longer looks at loose files.

struct PackFile;

PackFile* LwTestDiskOpen(const char* path);
