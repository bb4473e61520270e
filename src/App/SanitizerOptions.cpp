// The leak checker's defaults in sanitizer builds, linked into every program with the globals;
// LSAN_OPTIONS from the environment still applies after them.
//
// GCC 12's checker guesses the bounds of a thread's dynamically allocated thread-local block: one
// that starts 16 bytes into a page it takes for an old glibc layout, reading a size and a start
// from the 16 bytes before it. Under glibc 2.36 those are the allocator's own chunk header, and at
// exit the checker's tracer crashes (signal 11) scanning from a start like 0x1828. GL drivers
// loaded at the first context own such a block on the main thread, and where it lands depends on
// the heap's history (a longer gtest filter moves it). Without the hook the blocks are still
// reached through glibc's table of them, so leaks are still found.
#if defined(__SANITIZE_ADDRESS__)
#define QF_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QF_LEAK_CHECKED 1
#endif
#endif

#if defined(QF_LEAK_CHECKED)
extern "C" const char* __lsan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
