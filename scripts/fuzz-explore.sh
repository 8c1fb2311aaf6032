#!/usr/bin/env bash
# Exploratory fuzzing, by hand: every target from a random seed for longer than CI does.
# Inputs that find a fault are copied into the target's committed corpus, so that the
# deterministic run of ./test replays them from then on. Usage:
#   scripts/fuzz-explore.sh [SECONDS_PER_TARGET (default 300)] [TARGET_NAME...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-300}"
shift || true
jobs="$(nproc)"
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DPAVORO_FUZZ=ON >/dev/null
fi
cmake --build build-fuzz -j"$jobs" --target fuzzers
found=0
while IFS= read -r bin; do
  name="$(basename "$bin")"
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  corpus="$(cat "$bin.corpus")"
  mkdir -p "$corpus"
  scratch="$(mktemp -d)"
  echo "== $name ($seconds s, corpus $corpus)"
  # From the target's build folder, where targets keep their scratch files.
  if ! (cd "$(dirname "$bin")" && "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$scratch/" \
      "$scratch" "$corpus"); then
    for f in "$scratch"/crash-* "$scratch"/timeout-* "$scratch"/oom-* "$scratch"/leak-*; do
      [ -f "$f" ] || continue
      cp "$f" "$corpus/found-$(basename "$f")"
      echo "fault input kept as $corpus/found-$(basename "$f")"
      found=1
    done
  fi
  rm -rf "$scratch"
done < <(find "$PWD/build-fuzz" -type f -name 'fuzz_*' -perm -u+x | sort)
exit "$found"
