/*
 * Reads a byte range with pread in a loop, since one call may deliver less than was asked.
 */
#include "Platform/FileRead.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

namespace plat {

std::size_t ReadAt(std::FILE* stream, uint64_t offset, void* out, std::size_t n) {
    const int fd = stream != nullptr ? fileno(stream) : -1;
    if (fd < 0) {
        return 0;
    }
    auto* bytes = static_cast<uint8_t*>(out);
    std::size_t done = 0;
    while (done < n) {
        const uint64_t at = offset + done;
        // Past this limit the cast to off_t could not hold the offset.
        if (at > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
            break;
        }
        const ssize_t got = pread(fd, bytes + done, n - done, static_cast<off_t>(at));
        // A signal interrupted the call before any data came, so the same range is asked for
        // again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

} // namespace plat
