/*
 * Formats diagnostic messages into one shared buffer and hands them to a replaceable sink. The
 * log_* functions generated at the end each fix a level and forward to log_write. gLogMutex guards
 * both the buffer and the sink pointer, so messages from different threads come out whole.
 */
#include "Platform/Log.h"

#include <cstdio>
#include <mutex>

unsigned char gLogEnabled = 1;

namespace {

constexpr int kLogBufferSize = 4096;
char gLogBuffer[kLogBufferSize];
// The loading and streaming threads log too, so the shared buffer is guarded.
std::mutex gLogMutex;

// Indexed by LogLevel, so the order must follow that enum.
const char* const kPrefixes[8] = {
    "*** EMERGENCY ***", "***   ALERT   ***", "***   FATAL   ***", "ERROR ***",
    "WARNING :",         "notice\t :",        "\t\t  ",             "debug\t :",
};

void WriteToStderr(const char* piece) { std::fputs(piece, stderr); }

LogSink gSink = WriteToStderr;

} // namespace

LogSink log_set_sink(LogSink sink) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    LogSink previous = gSink;
    gSink = sink ? sink : WriteToStderr;
    return previous;
}

void log_write(int level, const char* format, va_list args) {
    if (!gLogEnabled) {
        return;
    }
    // An unknown level is logged as debug, which keeps the index into kPrefixes within 0 to 7.
    if (level < 0 || level > 7) {
        level = LogDebug;
    }
    // Held across all the sink calls. A sink must therefore not log or call log_set_sink itself,
    // as the mutex is not recursive.
    std::lock_guard<std::mutex> lock(gLogMutex);
    // Longer texts are cut to 4095 characters plus the terminating zero.
    std::vsnprintf(gLogBuffer, kLogBufferSize, format, args);
    gSink(kPrefixes[level]);
    gSink(" ");
    gSink(gLogBuffer);
    gSink("\n");
}

#define QF_LOG_AT(name, level)                                                                       \
    void name(const char* format, ...) {                                                             \
        va_list args;                                                                                \
        va_start(args, format);                                                                      \
        log_write(level, format, args);                                                              \
        va_end(args);                                                                                \
    }

QF_LOG_AT(log_alert, LogAlert)
QF_LOG_AT(log_fatal, LogFatal)
QF_LOG_AT(log_error, LogError)
QF_LOG_AT(log_warning, LogWarning)
QF_LOG_AT(log_notice, LogNotice)
QF_LOG_AT(log_info, LogInfo)
QF_LOG_AT(log_debug, LogDebug)
