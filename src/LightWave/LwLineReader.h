// Text helpers of the side files: the next meaningful line of a file, and splitting a line into
// blank- or tab-separated tokens.
#pragma once

struct PackFile;

// Reads the next line that is neither empty nor starts with "#" into the buffer (cut to cap - 1
// bytes, CR and LF removed); returns its length, 0 at the end of the file. A last line without a
// line end is returned too.
int lw_read_line(char* buffer, int cap, PackFile* file);

// Splits the line in place: out[0] .. out[n - 2] get the first n - 1 tokens, out[n - 1] the rest of
// the line after them (leading blanks skipped). Slots without a token are null. Returns the number
// of slots filled.
int lw_split_tokens(char* line, int n, char** out);
