#!/bin/sh
# The bot against Debian's fairy-stockfish at a given Skill Level, in pairs of games from the book
# of balanced openings (each opening once with each colour); prints each pair, the score and the
# Elo difference with its error bar.
# usage: bench/server/bot/match_vs_fairy.sh [skill] [level] [pairs] [ms-per-move] [jobs]
# Defaults: Skill Level 10, level hard, 50 pairs, 500 ms a move for both, 3 games at once, each on
# 2 cores shared by both sides (CPUS=FIRST-LAST picks the cores, 9-14 unless told). A game is cut at
# 300 plies (a draw). Needs the pavoro-bot-match and pavoro-bot-uci targets built.
# THREADS=N lets the bot search with N threads (the server's --bot-threads). LOG=FILE also writes
# every game's moves with each side's score of them.
set -eu
here=$(dirname "$0")
match=${MATCH:-build/bench/server/bot/pavoro-bot-match}
bot=${BOT:-build/bench/server/bot/pavoro-bot-uci}
fairy=${FAIRY:-/usr/games/fairy-stockfish}
skill=${1:-10}
level=${2:-hard}
pairs=${3:-50}
ms=${4:-500}
jobs=${5:-3}

[ -x "$match" ] || { echo "no pavoro-bot-match at $match (build the pavoro-bot-match target)" >&2; exit 2; }
[ -x "$bot" ] || { echo "no pavoro-bot-uci at $bot (build the pavoro-bot-uci target)" >&2; exit 2; }
[ -x "$fairy" ] || { echo "no fairy-stockfish at $fairy (scripts/install-deps.sh installs it)" >&2; exit 2; }

exec "$match" --bot "$bot" --engine "$fairy" --skill "$skill" --level "$level" --book "$here/openings.txt" \
    --pairs "$pairs" --movetime "$ms" --max-plies 300 --jobs "$jobs" --cpus "${CPUS:-9-14}" --cores 2 \
    --threads "${THREADS:-1}" ${LOG:+--log "$LOG"}
