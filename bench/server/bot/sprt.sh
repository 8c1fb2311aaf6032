#!/bin/sh
# The bot as built now against a saved older build of it, decided by a sequential probability
# ratio test over pairs of games from the book of balanced openings (pentanomial, alpha = beta =
# 0.05). Save the base before changing the bot:
#   cp build/bench/server/bot/pavoro-bot-uci /tmp/pavoro-bot-base
# usage: bench/server/bot/sprt.sh BASE [elo0] [elo1] [nodes-per-move] [max-pairs] [jobs]
# Defaults: elo0 0, elo1 20, 40000 nodes a move (+-10 %, the same for both games of a pair), at
# most 1000 pairs, 6 games at once, each pinned to one core of CPUS (9-14 unless told).
# MOVETIME=MS plays on time instead of nodes. LOG=FILE writes every game.
set -eu
here=$(dirname "$0")
match=${MATCH:-build/bench/server/bot/pavoro-bot-match}
bot=${BOT:-build/bench/server/bot/pavoro-bot-uci}
base=${1:?usage: sprt.sh BASE [elo0] [elo1] [nodes-per-move] [max-pairs] [jobs]}
elo0=${2:-0}
elo1=${3:-20}
nodes=${4:-40000}
pairs=${5:-1000}
jobs=${6:-6}

[ -x "$match" ] || { echo "no pavoro-bot-match at $match (build the pavoro-bot-match target)" >&2; exit 2; }
[ -x "$bot" ] || { echo "no pavoro-bot-uci at $bot (build the pavoro-bot-uci target)" >&2; exit 2; }

if [ -n "${MOVETIME:-}" ]; then budget="--movetime $MOVETIME"; else budget="--nodes $nodes"; fi
exec "$match" --bot "$bot" --base "$base" --book "$here/openings.txt" --pairs "$pairs" $budget \
    --max-plies 300 --jobs "$jobs" --cpus "${CPUS:-9-14}" --cores 1 --sprt "$elo0,$elo1" ${LOG:+--log "$LOG"}
