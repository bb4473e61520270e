#pragma once
// Symbolic names of result codes for log lines.

#include <cstdint>

const char* ResultName(int32_t result);
