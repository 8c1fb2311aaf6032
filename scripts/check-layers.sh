#!/usr/bin/env bash
# Fails when a source file includes a header of a layer above its own: dependencies only point down
# (platform < rules < net < core < i18n < protocol < api < ui < game/lobby/account/ads < app; the
# server sees rules, net and the protocol's constants only). The way up is a listener: outside
# protocol/, the screens' folders and app/ reach protocol/handlers only through its listener
# interfaces, and only app/ installs them and builds the handler table.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed() {
  case "$1" in
    platform) echo "platform" ;;
    rules) echo "rules" ;;
    net) echo "net platform" ;;
    core) echo "core net platform" ;;
    i18n) echo "i18n core net platform" ;;
    protocol) echo "protocol i18n core net rules platform" ;;
    api) echo "api protocol i18n core net rules platform" ;;
    ui) echo "ui api protocol i18n core net rules platform" ;;
    game|lobby|account|ads) echo "$1 ui api protocol i18n core net rules platform" ;;
    app) echo "app game lobby account ads ui api protocol i18n core net rules platform" ;;
  esac
}

layers="platform rules net core i18n protocol api ui game lobby account ads app"
bad=0
for layer in $layers; do
  ok=" $(allowed "$layer") "
  while IFS= read -r hit; do
    file="${hit%%:*}"
    target="$(sed -E 's/.*#include "([a-z0-9_]+)\/.*/\1/' <<<"$hit")"
    case " $layers " in *" $target "*) ;; *) continue ;; esac
    if [[ "$ok" != *" $target "* ]]; then
      echo "upward include: $hit"
      bad=1
    fi
  done < <(grep -rn -E '^\s*#\s*include "[a-z0-9_]+/' "src/$layer" || true)
done

# The client never reaches into the server or the tests (its include root is src/ alone).
while IFS= read -r hit; do
  echo "client includes outside src/: $hit"
  bad=1
done < <(grep -rn -E '^\s*#\s*include "(server|tests|src)/' src || true)

# Inbound handlers: their classes stay inside protocol/; the listener interfaces are what the
# screens implement; app/ alone installs the listeners and lists the handlers.
while IFS= read -r hit; do
  file="${hit%%:*}"
  inc="$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$hit")"
  layer="$(cut -d/ -f2 <<<"$file")"
  case "$layer:$inc" in
    protocol:*) ;;
    game:protocol/handlers/*_listener.h|lobby:protocol/handlers/*_listener.h|account:protocol/handlers/*_listener.h) ;;
    app:protocol/handlers/*_listener.h|app:protocol/handlers/listeners.h|app:protocol/handlers/handler_table.h) ;;
    *) echo "past the listeners: $hit"; bad=1 ;;
  esac
done < <(grep -rn -E '^\s*#\s*include "protocol/handlers/' src || true)

# The server: its own code, the rules, the codec and AES, and the protocol's constants and reply
# codes.
while IFS= read -r hit; do
  inc="$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$hit")"
  case "$inc" in
    server/*|rules/*|net/raw_bytes.h|net/frame_writer.h|net/aes.h|net/base64.h|protocol/c.h|protocol/reply_codes.h) ;;
    *) echo "server reaches into the client: $hit"; bad=1 ;;
  esac
done < <(grep -rn -E '^\s*#\s*include "[a-z0-9_]+/' server || true)

# What the server takes from protocol/ stands on the standard library alone.
for shared in src/protocol/c.h src/protocol/reply_codes.h; do
  if grep -n -E '^\s*#\s*include "' "$shared"; then
    echo "shared with the server but includes project headers: $shared"
    bad=1
  fi
done

if [ "$bad" -ne 0 ]; then exit 1; fi
echo "layers: every include points down"
