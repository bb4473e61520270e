#pragma once
// The default archives for benchmarks that load what the game ships.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Moves into the archives' folder (QF_BIN_DIR, else the current one), lists the members with the
// given extensions and opens the archive set. Empty, with the benchmark skipped, when there are no
// such members or the archives do not open; `what` names the members in the message.
std::vector<std::string> OpenShippedMembers(benchmark::State& state, const std::vector<std::string>& extensions,
                                            const char* what);
