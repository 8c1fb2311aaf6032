#!/bin/sh
# Runs a command on a private session bus with the desktop's keyring daemon, its keyrings kept
# under $XDG_DATA_HOME and unlocked with a fixed test password, so that a client's credential store is
# the real one and outlives the client (a later run on the same folder finds the saved password).
exec dbus-run-session -- sh -c 'printf "e2e" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$@"' sh "$@"
