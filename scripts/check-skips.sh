#!/usr/bin/env bash
# Counts the tests that skipped in the last run (the results each test entry leaves in
# <build>/test-results) and fails on any skip not listed in scripts/expected-skips.txt: where the
# tests run with a window, the built archives and the source folder, a skip hides whatever it
# stands in front of.
set -euo pipefail
cd "$(dirname "$0")/.."
results="${1:-build-test}/test-results"
expected=scripts/expected-skips.txt

if ! compgen -G "$results/*.xml" > /dev/null; then
    echo "no test results in $results"
    exit 1
fi

patterns=()
while IFS= read -r line; do
    line="${line%%#*}"
    line="${line//[[:space:]]/}"
    [ -n "$line" ] && patterns+=("$line")
done < "$expected"

# One "Suite.Name" per skipped test: gtest writes each test case on one line of its results.
skipped=$(cat "$results"/*.xml | grep '<testcase ' | grep 'result="skipped"' |
    sed -E 's/.*<testcase name="([^"]*)".* classname="([^"]*)".*/\2.\1/' | sort -u || true)

total=0
unexpected=()
while IFS= read -r test; do
    [ -z "$test" ] && continue
    total=$((total + 1))
    listed=0
    for p in "${patterns[@]}"; do
        # shellcheck disable=SC2053
        if [[ $test == $p ]]; then
            listed=1
            break
        fi
    done
    [ $listed -eq 0 ] && unexpected+=("$test")
done <<< "$skipped"

echo "skipped tests: $total, of which not expected: ${#unexpected[@]}"
if [ ${#unexpected[@]} -gt 0 ]; then
    printf '  unexpected skip: %s\n' "${unexpected[@]}"
    # The reasons they gave.
    for t in "${unexpected[@]}"; do
        name="${t#*.}"
        grep -h -A2 "<testcase name=\"$name\"" "$results"/*.xml | grep -o '<skipped message="[^"]*"' |
            head -n 1 | sed -E "s/<skipped message=\"(.*)\"/    $t: \\1/; s/&#x0A;/ /g" || true
    done
    exit 1
fi
