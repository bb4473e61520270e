#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test (failing on a skip not expected here), then runs each fuzz target briefly from
# its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
bash scripts/setup.sh

jobs=$(nproc)
# Cache hits across clones in different folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQF_SANITIZE=ON
cmake --build "$build" -j "$jobs"
built=$(date +%s)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
rm -rf "$build/test-results"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
# A skip exits 0: count them and fail on any this machine should not need.
bash scripts/check-skips.sh "$build"
tested=$(date +%s)

# Fuzz targets need clang's libFuzzer: a separate, narrow build of just those binaries.
fuzz=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQF_FUZZ=ON \
    -DQF_TESTS=OFF -DQF_BENCH=OFF -DQF_ASSETS=OFF > /dev/null
targets=$(cd fuzz && ls *Fuzz.cpp 2>/dev/null | sed 's/\.cpp$//' || true)
fuzz_failed=0
if [ -n "$targets" ]; then
    # shellcheck disable=SC2086
    cmake --build "$fuzz" -j "$jobs" --target $targets
    for t in $targets; do
        corpus=$(mktemp -d)
        [ -d "fuzz/corpus/$t" ] && cp -r "fuzz/corpus/$t/." "$corpus/"
        echo "fuzzing $t"
        if ! "$fuzz/fuzz/$t" -max_total_time="${QF_FUZZ_SECONDS:-10}" -timeout=30 -rss_limit_mb=2048 \
            -print_final_stats=0 "$corpus" > "$fuzz/$t.log" 2>&1; then
            echo "fuzz target $t failed:"; tail -n 40 "$fuzz/$t.log"; fuzz_failed=1
        fi
        rm -rf "$corpus"
    done
fi
fuzzed=$(date +%s)

echo "time: setup+build $((built - start)) s, tests $((tested - built)) s, fuzz $((fuzzed - tested)) s"
exit $fuzz_failed
