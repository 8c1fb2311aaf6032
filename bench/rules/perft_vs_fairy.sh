#!/bin/sh
# Perft speed of pavoro-perft beside fairy-stockfish, same position and depth, same run.
# usage: bench/rules/perft_vs_fairy.sh [path/to/pavoro-perft] [depth] [fen]
# Defaults: build/tools/pavoro-perft, depth 5, the start position.
set -eu
perft=${1:-build/tools/pavoro-perft}
depth=${2:-5}
fen=${3:-rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w}
fairy=${FAIRY:-/usr/games/fairy-stockfish}

[ -x "$perft" ] || { echo "no pavoro-perft at $perft (build the pavoro-perft target)" >&2; exit 2; }
[ -x "$fairy" ] || { echo "no fairy-stockfish at $fairy" >&2; exit 2; }

now() { date +%s.%N; }

t0=$(now)
ours=$("$perft" "$fen" "$depth" | tail -n 1)
t1=$(now)
theirs=$({ printf 'uci\nsetoption name UCI_Variant value xiangqi\nisready\n'
           printf 'position fen %s\ngo perft %s\nisready\n' "$fen" "$depth"; } |
         "$fairy" | sed -n 's/^Nodes searched: //p')
t2=$(now)

awk -v a="$ours" -v b="$theirs" -v t0="$t0" -v t1="$t1" -v t2="$t2" -v d="$depth" 'BEGIN {
    ta = t1 - t0; tb = t2 - t1
    ra = a / ta; rb = b / tb
    printf "position depth %d: pavoro %d nodes, fairy-stockfish %d nodes%s\n", d, a, b, (a == b ? "" : "  (COUNTS DIFFER)")
    printf "pavoro-perft     %.3f s  %12.0f nodes/s\n", ta, ra
    printf "fairy-stockfish  %.3f s  %12.0f nodes/s\n", tb, rb
    printf "ratio (pavoro / fairy-stockfish): %.2f\n", ra / rb
}'
