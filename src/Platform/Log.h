#pragma once
// Diagnostic log written to the debugger output (standard error here). Nothing is shown to the
// player and nothing goes to a file.
#include <cstdarg>

enum LogLevel {
    LogEmergency = 0,
    LogAlert = 1,
    LogFatal = 2,
    LogError = 3,
    LogWarning = 4,
    LogNotice = 5,
    LogInfo = 6,
    LogDebug = 7,
};

// While 0 nothing is formatted or written.
extern unsigned char gLogEnabled;

// Receives each piece of a message (prefix, " ", text, "\n"); the default writes to stderr.
using LogSink = void (*)(const char* piece);
// Installs a sink (null restores the default) and returns the previous one.
LogSink log_set_sink(LogSink sink);

void log_write(int level, const char* format, va_list args);
void log_alert(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_notice(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void log_debug(const char* format, ...) __attribute__((format(printf, 1, 2)));
