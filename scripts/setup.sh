#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# With --list it only prints their names, one a line.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
    build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
    libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl1 libegl-mesa0
    zlib1g-dev libogg-dev libvorbis-dev libstb-dev libimgui-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
)
# The packages of the files read from outside the source tree (fonts and the like).
while read -r path package; do
    case "$path" in ''|'#'*) continue ;; esac
    packages+=("$package")
done < system-files.txt
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)

if [ "${1:-}" = "--list" ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
