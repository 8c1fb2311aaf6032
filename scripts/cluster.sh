#!/usr/bin/env bash
# Starts the game service as several nodes on this machine: PostgreSQL (players, games, the
# tables' leases) and Redis (presence, matchmaking, the table relay) from Debian's packages in a
# temporary folder on free loopback ports, NODES pavoro-server nodes (3 by default), and haproxy in
# front of them on one ws:// address (WebSocket passed through, health checks, a dead node taken
# out so that its clients land on another one when they reconnect). Ctrl-C stops everything it
# started and removes the folder.
#   scripts/cluster.sh [NODES]        PAVORO_CLUSTER_PORT=N picks the front port (default: a free one)
set -euo pipefail

NODES="${1:-3}"
if ! [[ "$NODES" =~ ^[0-9]+$ ]] || [ "$NODES" -lt 1 ] || [ "$NODES" -gt 64 ]; then
  echo "usage: scripts/cluster.sh [NODES]   (1 to 64 nodes, default 3)" >&2
  exit 2
fi
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SERVER="${PAVORO_SERVER:-$ROOT/build/server/pavoro-server}"
if [ ! -x "$SERVER" ]; then
  echo "cluster.sh: $SERVER is not built (cmake --build build --target pavoro-server)" >&2
  exit 1
fi
PGBIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
for tool in "$PGBIN/initdb" "$PGBIN/postgres" /usr/bin/redis-server /usr/sbin/haproxy; do
  if [ ! -x "$tool" ]; then
    echo "cluster.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

DIR="$(mktemp -d /tmp/pavoro-cluster.XXXXXX)"
PIDS=()
stop() {
  trap - INT TERM EXIT
  echo "stopping..."
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  rm -rf "$DIR"
}
trap stop EXIT
trap 'stop; exit 0' INT TERM

# A loopback port nobody listens on (and none handed out before in this run).
USED=" "
free_port() {
  local p
  for _ in $(seq 200); do
    p=$(( 20000 + RANDOM % 40000 ))
    if [[ "$USED" != *" $p "* ]] && ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      USED="$USED$p "
      echo "$p"
      return
    fi
  done
  echo "cluster.sh: no free port found" >&2
  exit 1
}
# Waits up to 20 s for a command to succeed; WAIT_PID set: gives up as soon as that process is gone.
wait_for() {
  for _ in $(seq 200); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    if [ -n "${WAIT_PID:-}" ] && ! kill -0 "$WAIT_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "cluster.sh: gave up waiting for: $*" >&2
  return 1
}

# PostgreSQL: initdb must not run as root, so the folder belongs to the postgres user then.
PGPORT=$(free_port)
mkdir -p "$DIR/pg"
AS=()
PGUSER="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
  chown postgres "$DIR" "$DIR/pg"
  AS=(runuser -u postgres --)
  PGUSER=postgres
fi
"${AS[@]}" "$PGBIN/initdb" -D "$DIR/pg" -A trust -U "$PGUSER" >"$DIR/initdb.log" 2>&1 ||
  { cat "$DIR/initdb.log" >&2; exit 1; }
"${AS[@]}" "$PGBIN/postgres" -D "$DIR/pg" -p "$PGPORT" -k "$DIR/pg" -c listen_addresses=127.0.0.1 \
  >"$DIR/postgres.log" 2>&1 &
PIDS+=($!)
wait_for "$PGBIN/pg_isready" -q -h 127.0.0.1 -p "$PGPORT" || { cat "$DIR/postgres.log" >&2; exit 1; }
STORE="postgresql://$PGUSER@127.0.0.1:$PGPORT/postgres"

# A port that looked free may be taken by the time the server binds it: a few tries.
for attempt in 1 2 3; do
  REDISPORT=$(free_port)
  /usr/bin/redis-server --port "$REDISPORT" --bind 127.0.0.1 --save "" --appendonly no --dir "$DIR" \
    >"$DIR/redis.log" 2>&1 &
  REDISPID=$!
  if WAIT_PID=$REDISPID wait_for redis-cli -h 127.0.0.1 -p "$REDISPORT" ping; then break; fi
  kill "$REDISPID" 2>/dev/null || true
  if [ "$attempt" -eq 3 ]; then cat "$DIR/redis.log" >&2; exit 1; fi
done
PIDS+=("$REDISPID")

BACKENDS=""
for i in $(seq "$NODES"); do
  port=$(free_port)
  mkdir -p "$DIR/node$i"
  "$SERVER" --port "$port" --data "$DIR/node$i" --store "$STORE" \
    --cluster "redis://127.0.0.1:$REDISPORT" --node-id "$i" >"$DIR/node$i.log" 2>&1 &
  PIDS+=($!)
  BACKENDS="$BACKENDS  server node$i 127.0.0.1:$port check
"
  # The first node makes the store's schema; the others start once it answers.
  if [ "$i" -eq 1 ]; then wait_for grep -q listening "$DIR/node1.log"; fi
done

FRONT="${PAVORO_CLUSTER_PORT:-$(free_port)}"
cat >"$DIR/haproxy.cfg" <<CFG
global
  maxconn 8000
defaults
  mode http
  timeout connect 2s
  timeout client 120s
  timeout server 120s
  # A WebSocket, once upgraded, is a tunnel: the game's own pings keep it busy.
  timeout tunnel 1h
frontend pavoro
  bind 127.0.0.1:$FRONT
  default_backend nodes
backend nodes
  balance leastconn
  # Answered on each node's game thread: a node that is stopped or stuck fails it too.
  option httpchk GET /health
  http-check expect status 200
  # Two failed checks a second apart take a node out and cut its clients, who reconnect elsewhere.
  default-server inter 1s fall 2 rise 2 on-marked-down shutdown-sessions
$BACKENDS
CFG
/usr/sbin/haproxy -W -db -f "$DIR/haproxy.cfg" >"$DIR/haproxy.log" 2>&1 &
PIDS+=($!)
wait_for bash -c "exec 3<>/dev/tcp/127.0.0.1/$FRONT"

echo "PostgreSQL $STORE, Redis redis://127.0.0.1:$REDISPORT, $NODES nodes; logs in $DIR"
echo "listening on ws://127.0.0.1:$FRONT/"
echo "Ctrl-C stops everything."
wait
