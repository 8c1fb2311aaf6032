#!/bin/sh
# The bot against Debian's fairy-stockfish at a given Skill Level; prints each game and the score.
# usage: bench/server/bot/match_vs_fairy.sh [skill] [level] [games] [ms-per-move] [jobs]
# Defaults: Skill Level 10, level hard, 10 games, 500 ms a move for both, 5 games at a time.
# Colours alternate; a game is cut at 300 plies (a draw). Needs the pavoro-bot-match target built.
# LOG=FILE also writes every game's moves with each side's score of them.
set -eu
match=${MATCH:-build/bench/server/bot/pavoro-bot-match}
fairy=${FAIRY:-/usr/games/fairy-stockfish}
skill=${1:-10}
level=${2:-hard}
games=${3:-10}
ms=${4:-500}
jobs=${5:-5}

[ -x "$match" ] || { echo "no pavoro-bot-match at $match (build the pavoro-bot-match target)" >&2; exit 2; }
[ -x "$fairy" ] || { echo "no fairy-stockfish at $fairy (scripts/install-deps.sh installs it)" >&2; exit 2; }

exec "$match" --engine "$fairy" --skill "$skill" --level "$level" --games "$games" --movetime "$ms" \
    --max-plies 300 --jobs "$jobs" ${LOG:+--log "$LOG"}
