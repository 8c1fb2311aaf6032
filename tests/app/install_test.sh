#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs what was installed: every file in its usual
# place, the client finds the installed assets (not the source tree's) and runs headless, the
# server finds its settings and listens. Usage: install_test.sh BUILD_DIR
set -euo pipefail
build="$1"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/pavoro-install.XXXXXX")"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
prefix="$tmp/usr"
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log"

fail() { echo "install test: $*" >&2; exit 1; }
for f in bin/pavoro bin/pavoro-server share/pavoro/config/client.json share/pavoro/config/server.json \
         share/pavoro/sounds/click.wav share/pavoro/lang/vi share/applications/pavoro.desktop \
         share/icons/hicolor/scalable/apps/pavoro.svg; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ -x "$prefix/bin/pavoro" ] || fail "the client is not executable"
grep -q '^Exec=pavoro$' "$prefix/share/applications/pavoro.desktop" || fail "desktop entry runs something else"
grep -q '^Icon=pavoro$' "$prefix/share/applications/pavoro.desktop" || fail "desktop entry names another icon"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/pavoro.desktop" || fail "desktop entry does not validate"
fi

"$prefix/bin/pavoro" --version | grep -Eq '^pavoro [0-9]+\.[0-9]+\.[0-9]+$' || fail "--version"

# A private home: nothing is read from or written to the user's.
home="$tmp/home"
mkdir -p "$home"
env -u PAVORO_ASSETS HOME="$home" XDG_DATA_HOME="$home/data" DBUS_SESSION_BUS_ADDRESS= \
  timeout 60 "$prefix/bin/pavoro" --headless --frames 30 --server ws://127.0.0.1:9/ 2>"$tmp/client.log" ||
  { cat "$tmp/client.log" >&2; fail "the installed client did not run"; }
grep -qF "assets: $prefix/share/pavoro" "$tmp/client.log" || { cat "$tmp/client.log" >&2; fail "the client used other assets"; }
# The ads choice of the command line is kept in the player's preferences.
env -u PAVORO_ASSETS HOME="$home" XDG_DATA_HOME="$home/data" DBUS_SESSION_BUS_ADDRESS= \
  timeout 60 "$prefix/bin/pavoro" --headless --frames 5 --ads none --server ws://127.0.0.1:9/ 2>>"$tmp/client.log" ||
  fail "the installed client did not run with --ads none"
grep -qP '^s\tads\tnone\t' "$home/data/pavoro/preferences.txt" || fail "the ads choice was not kept"

mkdir -p "$tmp/data"
env -u PAVORO_ASSETS timeout 60 "$prefix/bin/pavoro-server" --port 0 --data "$tmp/data" >"$tmp/server.out" 2>"$tmp/server.log" &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q '^listening on ws://127.0.0.1:' "$tmp/server.out" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$tmp/server.log" >&2; fail "the installed server stopped"; }
  sleep 0.1
done
grep -q '^listening on ws://127.0.0.1:' "$tmp/server.out" || fail "the installed server does not listen"
echo "install test: ok"
