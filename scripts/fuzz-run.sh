#!/usr/bin/env bash
# Runs one fuzz target deterministically: a fixed seed, its committed seed corpus read but never
# written (new inputs go to a scratch folder removed afterwards), a bounded number of runs.
# Usage: scripts/fuzz-run.sh TARGET CORPUS_DIR RUNS
set -euo pipefail
target="$1" corpus="$2" runs="$3"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# Address-space randomisation changes what hashes of pointers explore, a process id changes the
# names of temporary files, and reloading the corpus depends on time: all three fixed where the
# machine allows (a new pid namespace needs root or user namespaces), so the same binary and
# corpus take the same path every run.
norandom=()
if setarch -R true 2>/dev/null; then norandom=(setarch -R); fi
if unshare --pid --fork true 2>/dev/null; then
  norandom=(unshare --pid --fork "${norandom[@]}")
fi
# A fault leaves its input in the scratch folder's artifacts; print it for the corpus.
"${norandom[@]}" "$target" -seed=1 -reload=0 -runs="$runs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$scratch/" "$scratch" "$corpus" || {
  status=$?
  for f in "$scratch"/crash-* "$scratch"/timeout-* "$scratch"/oom-* "$scratch"/leak-*; do
    [ -f "$f" ] && echo "fault input (base64): $(base64 -w0 "$f")"
  done
  exit "$status"
}
