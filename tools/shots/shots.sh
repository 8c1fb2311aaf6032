#!/bin/sh
# tools/shots/shots.sh [OUT] [WxH ...]: every screen at every window size, one PNG a screen and size
# in OUT/WxH/ (default OUT: shots; default sizes: 450x800 1080x1920 1280x720 1280x800 1920x1080
# 2560x1440). A local server on a free loopback port (a new one for each size) and a client
# driven under --control on SDL's offscreen driver walk the sign-in, the menu, every door of the lobby, the options with their
# links and a table waiting for an opponent; the game screen (playing, the covered variant, a won
# game) and the lobby lists with sample data come from pavoro-game-shot and pavoro-lobby-shots.
# Run from the source tree after a build (PAVORO_BUILD: the build folder, default ./build).
set -eu
build=${PAVORO_BUILD:-build}
out=${1:-shots}
[ $# -gt 0 ] && shift
sizes=${*:-450x800 1080x1920 1280x720 1280x800 1920x1080 2560x1440}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
tmp=$(mktemp -d)
server=
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$tmp"' EXIT INT TERM

# A server of its own for each size, so that no table or player of another size is left on it.
start_server() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$tmp/server" && mkdir -p "$tmp/server"
    "$build/server/pavoro-server" --port 0 --data "$tmp/server" --bot-wait 0 --gift-hearts 0 \
        >"$tmp/server.out" 2>"$tmp/server.err" &
    server=$!
    url=
    for _ in $(seq 100); do
        url=$(grep -o 'ws://127\.0\.0\.1:[0-9]*/' "$tmp/server.out" 2>/dev/null | head -n 1 || true)
        [ -n "$url" ] && return 0
        sleep 0.1
    done
    echo "the server did not start" >&2
    exit 1
}

# One client session: the commands on standard input, a data folder of its own (a fresh guest).
client() {
    home="$tmp/client-$1"
    mkdir -p "$home"
    XDG_DATA_HOME="$home" HOME="$home" "$build/src/app/pavoro" --control --size "$1" --server "$url" --ads none \
        >"$home/answers" 2>"$home/log" || echo "client at $1 failed (see $home/log)" >&2
}

for size in $sizes; do
    start_server
    dir="$out/$size"
    mkdir -p "$dir"
    door() {  # a door of the menu, its dialog (empty lists on a new server), then the back key
        printf 'tap Canvas/MenuUI/Lobby/%s\nwait 1.5\nshot %s/door-%s.png\nback\nwait 0.6\n' "$1" "$dir" "$2"
    }
    {
        printf 'until Canvas/LoginDialog/Panel/PlayNow 20\nwait 0.8\nshot %s/sign-in.png\n' "$dir"
        printf 'tap Canvas/LoginDialog/Panel/PlayNow\nuntil Canvas/MenuUI/Summary/UserName 20\nwait 1.5\n'
        printf 'shot %s/menu.png\n' "$dir"
        door GoodMatch matches
        door Ranking ranking
        door Friend following
        door MatchHistory history
        door Gift gift
        # A guest's profile: the account dialog under the note that an account comes first.
        printf 'tap Canvas/MenuUI/Lobby/Profile\nwait 1.5\nshot %s/door-profile.png\nback\nwait 0.6\n' "$dir"
        printf 'shot %s/account.png\ntap Canvas/LinkAccountDialog/Panel/Close\nwait 0.8\n' "$dir"
        door Rules rules
        printf 'tap Canvas/MenuUI/Lobby/Options\nwait 1.2\nshot %s/options.png\n' "$dir"
        printf 'tap Canvas/OptionDialog/Dialog/Links/About\nwait 1.2\nshot %s/about.png\nback\nwait 0.6\n' "$dir"
        printf 'tap Canvas/OptionDialog/Dialog/Close\nwait 0.8\n'
        printf 'tap Canvas/MenuUI/Play/MatchButtons/ChineseChessMatch\nuntil Canvas/GameUI/Side/TopBar/BackButton 20\n'
        printf 'wait 2\nshot %s/table-waiting.png\nquit\n' "$dir"
    } | client "$size"
    "$build/tools/pavoro-game-shot" --size "$size" --out "$dir/game.png" >/dev/null
    "$build/tools/pavoro-game-shot" --size "$size" --covered --out "$dir/game-covered.png" >/dev/null
    "$build/tools/pavoro-game-shot" --size "$size" --result win --out "$dir/game-won.png" >/dev/null
    "$build/tools/pavoro-lobby-shots" --size "$size" --out "$dir" >/dev/null
    echo "$dir"
done
