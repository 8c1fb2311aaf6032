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

# A loopback port nobody listens on (and none handed out before in this run), below the range the
# kernel picks outgoing connections' ports from: one of those may be taken by the time a server binds.
read -r EPHEMERAL_LO _ </proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || EPHEMERAL_LO=32768
PORT_LO=10000
PORT_SPAN=$(( EPHEMERAL_LO > PORT_LO + 1000 ? EPHEMERAL_LO - PORT_LO : 20000 ))
USED=" "
free_port() {
  local p
  for _ in $(seq 200); do
    p=$(( PORT_LO + (RANDOM * 32768 + RANDOM) % PORT_SPAN ))
    if [[ "$USED" != *" $p "* ]] && ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
      USED="$USED$p "
      echo "$p"
      return
    fi
  done
  echo "cluster.sh: no free port found" >&2
  exit 1
}
# Waits up to 60 s for a command to succeed (a loaded machine is slow to start a server); WAIT_PID
# set: gives up as soon as that process is gone.
wait_for() {
  local until=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$until" ]; do
    if "$@" >/dev/null 2>&1; then return 0; fi
    if [ -n "${WAIT_PID:-}" ] && ! kill -0 "$WAIT_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "cluster.sh: gave up waiting for: $*" >&2
  return 1
}
# Starts a server with `start_NAME PORT` (in the background, exec'ing it) on a free port and waits
# for `ready_NAME PORT`; a port taken meanwhile ends the server, so a few tries, each on another
# port. Sets PORT; the server's pid joins PIDS.
launch() {
  local name="$1" attempt pid
  for attempt in 1 2 3; do
    PORT=$(free_port)
    "start_$name" "$PORT" &
    pid=$!
    if WAIT_PID=$pid wait_for "ready_$name" "$PORT" && kill -0 "$pid" 2>/dev/null; then
      PIDS+=("$pid")
      return 0
    fi
    kill "$pid" 2>/dev/null || true
  done
  echo "cluster.sh: $name did not start" >&2
  return 1
}

# PostgreSQL: initdb must not run as root, so the folder belongs to the postgres user then.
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
start_pg() {
  exec "${AS[@]}" "$PGBIN/postgres" -D "$DIR/pg" -p "$1" -k "$DIR/pg" -c listen_addresses=127.0.0.1 \
    >>"$DIR/postgres.log" 2>&1
}
# Asked on its own socket in the folder: another server on the port does not count.
ready_pg() { "$PGBIN/pg_isready" -q -h "$DIR/pg" -p "$1"; }
launch pg || { cat "$DIR/postgres.log" >&2; exit 1; }
STORE="postgresql://$PGUSER@127.0.0.1:$PORT/postgres"

start_redis() {
  exec /usr/bin/redis-server --port "$1" --bind 127.0.0.1 --save "" --appendonly no --dir "$DIR" \
    >>"$DIR/redis.log" 2>&1
}
ready_redis() { [ "$(redis-cli -h 127.0.0.1 -p "$1" config get dir 2>/dev/null | tail -1)" = "$DIR" ]; }
launch redis || { cat "$DIR/redis.log" >&2; exit 1; }
REDISPORT=$PORT

BACKENDS=""
start_node() {
  exec "$SERVER" --port "$1" --data "$DIR/node$NODE" --store "$STORE" \
    --cluster "redis://127.0.0.1:$REDISPORT" --node-id "$NODE" >>"$DIR/node$NODE.log" 2>&1
}
ready_node() { grep -q "listening on ws://127.0.0.1:$1/" "$DIR/node$NODE.log"; }
# The first node makes the store's schema, so each starts once the one before it listens; haproxy
# starts once every node does, so that none is sent a client before it can take one.
for NODE in $(seq "$NODES"); do
  mkdir -p "$DIR/node$NODE"
  launch node || { cat "$DIR/node$NODE.log" >&2; exit 1; }
  BACKENDS="$BACKENDS  server node$NODE 127.0.0.1:$PORT check
"
done

start_front() {
  FRONT="$1"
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
  exec /usr/sbin/haproxy -W -db -f "$DIR/haproxy.cfg" >>"$DIR/haproxy.log" 2>&1
}
ready_front() { bash -c "exec 3<>/dev/tcp/127.0.0.1/$1"; }
if [ -n "${PAVORO_CLUSTER_PORT:-}" ]; then
  # A port asked for: one try.
  start_front "$PAVORO_CLUSTER_PORT" &
  FRONTPID=$!
  WAIT_PID=$FRONTPID wait_for ready_front "$PAVORO_CLUSTER_PORT" || { cat "$DIR/haproxy.log" >&2; exit 1; }
  PIDS+=("$FRONTPID")
  FRONT=$PAVORO_CLUSTER_PORT
else
  launch front || { cat "$DIR/haproxy.log" >&2; exit 1; }
  FRONT=$PORT
fi

echo "PostgreSQL $STORE, Redis redis://127.0.0.1:$REDISPORT, $NODES nodes; logs in $DIR"
echo "listening on ws://127.0.0.1:$FRONT/"
echo "Ctrl-C stops everything."
wait
