#!/usr/bin/env bash
# Configures and builds the project with every core. Usage: scripts/build.sh [BUILD_DIR] [cmake --build args...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPAVORO_WERROR=ON >/dev/null
fi
cmake --build "$dir" -j"$(nproc)" "$@"
