#!/usr/bin/env bash
# Installs what is missing, builds the game and its default data set, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_TESTS=OFF -DQF_BENCH=OFF
cmake --build build-release
# The game reads its archives from, and writes its settings and records to, the current folder.
cd build-release/bin
exec ./quillfire
