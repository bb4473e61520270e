// Path manipulations on plain byte texts: separator conversion, splitting, joining, extension
// replacement and an existence test. Results use "\" as the separator.
#pragma once

#include <cstddef>

struct LwFileRequest {
    char* directory = nullptr;
    char* name = nullptr;
    char* extension = nullptr;
    const char* path = nullptr;
    char* output = nullptr;
    int result = 0;
    size_t capacity = 256; // size of every buffer the mode writes
};

// 1 when the request's result is 0 afterwards. A result that would not fit its buffer fails
// (result 1) and leaves an empty text.
int lw_file_name(int mode, LwFileRequest* request);
int lw_text_equal_nocase(const char* a, const char* b);
int lw_text_prefix_nocase(const char* a, const char* b, int n);
