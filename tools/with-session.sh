#!/usr/bin/env bash
# Runs a command the way the tests need it: a throw-away HOME and XDG folders,
# a D-Bus session with an unlocked gnome-keyring (Secret Service), and an X
# server (Xvfb) for the real window.
#   tools/with-session.sh <command...>
set -euo pipefail

root=$(mktemp -d /tmp/tavro-session.XXXXXX)
export HOME="$root/home" XDG_RUNTIME_DIR="$root/run" XDG_DATA_HOME="$root/home/.local/share" \
  XDG_CONFIG_HOME="$root/home/.config" XDG_CACHE_HOME="$root/home/.cache"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

display=""
for n in $(seq 90 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1600x1200x24 -nolisten tcp >"$root/xvfb.log" 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null || true; rm -rf "$root"' EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY="$display"

# Without the unlock, lookups quietly answer "not found" while stores fail.
# The daemons get no pipe of ours, so a caller reading our output sees its end
# when the command ends.
dbus-run-session -- bash -c '
  printf x | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  exec "$@"' tavro-session "$@"
