#!/usr/bin/env bash
# CPU share and memory of the windowed client resting on its first screen under Xvfb.
# usage: bench/app/idle_cpu.sh [seconds] [build folder]
# Starts pavoro-server on a free loopback port with a fresh data folder, the client against it
# in an Xvfb display, lets it settle, then prints the CPU it used over `seconds` (default 30)
# as a share of one core, and its resident memory at the end.
set -euo pipefail
seconds=${1:-30}
build=${2:-build}
settle=${SETTLE:-3}
client=$build/src/app/pavoro
server=$build/server/pavoro-server
[ -x "$client" ] || { echo "no client at $client (build the pavoro target)" >&2; exit 2; }
[ -x "$server" ] || { echo "no server at $server (build the pavoro-server target)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (package xvfb)" >&2; exit 2; }

work=$(mktemp -d -t pavoro-idle.XXXXXX)
server_pid=""
client_pid=""
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$server" --port 0 --data "$work/data" >"$work/server.log" 2>&1 &
server_pid=$!
url=""
for _ in $(seq 1 100); do
  url=$(grep -o -m1 'ws://127\.0\.0\.1:[0-9]*/' "$work/server.log" || true)
  [ -n "$url" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.1
done
[ -n "$url" ] || { echo "server did not start" >&2; exit 1; }

# The client's own settings and data stay in the scratch folder.
export XDG_DATA_HOME="$work/xdg-data" XDG_CONFIG_HOME="$work/xdg-config"
xvfb-run -a -s "-screen 0 1280x1024x24" "$client" --server "$url" >"$work/client.log" 2>&1 &
runner=$!
client_pid=$runner
# xvfb-run forks the client; find the pavoro process below it.
for _ in $(seq 1 100); do
  pid=$(pgrep -P "$runner" -x pavoro || true)
  [ -n "$pid" ] && { client_pid=$pid; break; }
  sleep 0.1
done
[ "$client_pid" != "$runner" ] || { echo "client did not start" >&2; cat "$work/client.log" >&2; exit 1; }
sleep "$settle"

ticks() { awk '{ print $14 + $15 }' "/proc/$client_pid/stat"; }
hz=$(getconf CLK_TCK)
t0=$(date +%s.%N); c0=$(ticks)
sleep "$seconds"
t1=$(date +%s.%N); c1=$(ticks)
rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$client_pid/status")
kill -0 "$client_pid" 2>/dev/null || { echo "client exited early" >&2; cat "$work/client.log" >&2; exit 1; }
awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$hz" -v rss="$rss" 'BEGIN {
  wall = t1 - t0; cpu = (c1 - c0) / hz
  printf "idle client over %.1f s: cpu %.2f s = %.2f %% of one core, rss %.1f MB\n", wall, cpu, 100 * cpu / wall, rss / 1024
}'
grep -q 'connected to the game server' "$work/client.log" && echo "client connected to $url" ||
  echo "note: the client did not report a connection" >&2
