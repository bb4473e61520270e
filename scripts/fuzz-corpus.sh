#!/usr/bin/env bash
# Grows the fuzz targets' corpora in fuzz/corpus/<Target>. Each target is first offered the real
# inputs of its kind (the members of the built archives, small archives packed from them, the
# recordings the tests leave), then runs for SECONDS from its corpus; whatever adds coverage is
# merged back, smallest inputs first, so the corpus stays minimal. A crash fails the script and
# leaves its input in build-fuzz/crashes.
#
# usage: scripts/fuzz-corpus.sh [SECONDS [TARGET...]]
#   SECONDS  how long each target runs (default 0: only the seeds are merged)
#   TARGET   the targets to grow (default: every fuzz/*Fuzz.cpp)
# Needs the test build (build-test, for the archives and qfdata) and builds the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-0}"
shift || true
build=build-test
fuzz=build-fuzz
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# The leak checker stays on, as in scripts/test.sh.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets < <(cd fuzz && ls ./*Fuzz.cpp | sed 's|^\./||; s/\.cpp$//')
fi
if [ ! -f "$fuzz/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQF_FUZZ=ON \
        -DQF_TESTS=OFF -DQF_BENCH=OFF -DQF_ASSETS=OFF > /dev/null
fi
cmake --build "$fuzz" --target "${targets[@]}" > /dev/null

# Every member of the built archives, by path.
members=$(mktemp -d)
seeds=$(mktemp -d)
trap 'rm -rf "$members" "$seeds"' EXIT
for archive in "$build"/bin/data*.qmb; do
    [ -f "$archive" ] || continue
    "$build/bin/qfdata" extract "$archive" "$members/$(basename "$archive" .qmb)" > /dev/null
done

# Copies the member files matching a name pattern, no larger than a size, into a target's seeds,
# each behind the given leading bytes (the targets that pick a route from their first bytes).
offer() {
    local target=$1 pattern=$2 largest=$3 prefix=$4 file n=0
    mkdir -p "$seeds/$target"
    while IFS= read -r -d '' file; do
        n=$((n + 1))
        { printf "$prefix"; cat "$file"; } > "$seeds/$target/$n-$(basename "$file")"
    done < <(find "$members" -type f -iname "$pattern" -size -"$largest"k -print0)
}

for t in "${targets[@]}"; do
    mkdir -p "$seeds/$t" "fuzz/corpus/$t"
    case $t in
        ImageFuzz) for e in png tga dds bmp jpg; do offer "$t" "*.$e" 256 ''; done ;;
        LightWaveObjectFuzz)
            # Route 0 (LWO2) with and without the load's post-processing steps; side files by route 2.
            offer "$t" '*.lwo' 256 '\x00\x00'
            offer "$t" '*.lwo' 256 '\x00\x7f'
            offer "$t" '*.vcl' 64 '\x02\x00'
            offer "$t" '*.uv' 64 '\x02\x80' ;;
        # No header put in front (the files have theirs), motions kept and turned into channels.
        LightWaveSceneFuzz)
            offer "$t" '*.lws' 256 '\x00'
            offer "$t" '*.lws' 256 '\x04' ;;
        OggFuzz) offer "$t" '*.ogg' 512 '' ;;
        WavFuzz) offer "$t" '*.wav' 256 '' ;;
        TweakTableFuzz) offer "$t" '*.twk' 256 '' ;;
        XMeshFuzz) offer "$t" '*.x' 256 '' ;;
        FontDescriptionFuzz) offer "$t" '*.xelf' 256 '' ;;
        PackArchiveFuzz)
            # Whole archives are megabytes: small ones packed from single folders of members.
            for folder in "$members"/*/*/; do
                [ -d "$folder" ] || continue
                small=$(mktemp -d)
                # Read whole, not through head: a find cut short by a closed pipe fails the script.
                mapfile -t files < <(find "$folder" -type f -size -8k)
                for f in "${files[@]:0:6}"; do
                    rel=${f#"$folder"}
                    mkdir -p "$small/$(dirname "$rel")"
                    cp "$f" "$small/$rel"
                done
                name=$(basename "$(dirname "$folder")")-$(basename "$folder").qmb
                "$build/bin/qfdata" pack "$small" "$seeds/$t/$name" > /dev/null 2>&1 || true
                rm -rf "$small"
            done ;;
        ReplayLoadFuzz)
            # Route 0: the whole replay file. The recordings the tests and the demonstrations leave.
            n=0
            while IFS= read -r -d '' file; do
                n=$((n + 1))
                { printf '\x00'; cat "$file"; } > "$seeds/$t/$n-$(basename "$file")"
            done < <(find "$build/recordings" "$members" -type f -iname '*.qfrep' -size -256k -print0 2>/dev/null)
            ;;
        # Nothing of these kinds ships: their corpora grow from the runs alone.
        SystemDataFuzz | IniFileFuzz) ;;
    esac
    before=$(find "fuzz/corpus/$t" -type f | wc -l)
    if [ -n "$(ls -A "$seeds/$t")" ]; then
        "$fuzz/fuzz/$t" -merge=1 -timeout=30 -rss_limit_mb=2048 "fuzz/corpus/$t" "$seeds/$t" \
            > "$fuzz/$t.merge.log" 2>&1
    fi
    if [ "$seconds" -gt 0 ]; then
        work=$(mktemp -d)
        cp -r "fuzz/corpus/$t/." "$work/"
        mkdir -p "$fuzz/crashes"
        if ! "$fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="$fuzz/crashes/$t-" "$work" > "$fuzz/$t.run.log" 2>&1; then
            echo "fuzz target $t failed:"
            tail -n 40 "$fuzz/$t.run.log"
            rm -rf "$work"
            exit 1
        fi
        "$fuzz/fuzz/$t" -merge=1 -timeout=30 -rss_limit_mb=2048 "fuzz/corpus/$t" "$work" \
            >> "$fuzz/$t.merge.log" 2>&1
        rm -rf "$work"
        grep -E '^stat::number_of_executed_units|^stat::average_exec_per_sec|^stat::peak_rss_mb|cov: ' \
            "$fuzz/$t.run.log" | tail -n 4 | sed "s/^/$t: /"
    fi
    after=$(find "fuzz/corpus/$t" -type f | wc -l)
    echo "$t: corpus $before -> $after inputs, $(du -sk "fuzz/corpus/$t" | cut -f1) KB"
done
