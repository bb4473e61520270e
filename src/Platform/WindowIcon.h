#pragma once

#include <cstdint>
#include <vector>

namespace plat {

// The program's icon, built into the executable: square, 32-bit ARGB pixels
// row by row from the top.
struct IconImage {
    int size = 0;
    std::vector<uint32_t> argb;
};

IconImage ProgramIcon();

} // namespace plat
