#!/usr/bin/env bash
# Starts the local sandbox (when its port is free) and Velocast; stops the sandbox again
# when Velocast exits.
set -euo pipefail
build=${1:-build}
port=8480
# The sandbox serves this IndexNow key as /KEY.txt, so that IndexNow works offline: see the
# README, "IndexNow". Fixed, so that it can be typed once into the IndexNow window and kept.
indexnow_key=velocast-sandbox-key

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "make run: no display found. Start it from a desktop session, or under Xvfb: xvfb-run make run" >&2
  exit 1
fi

sandbox_pid=
if [[ -x "$build/sandbox/velocast-sandbox" ]]; then
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "make run: port $port is in use; using the server that is already there as the sandbox"
  else
    "$build/sandbox/velocast-sandbox" --port "$port" --indexnow-key "$indexnow_key" &
    sandbox_pid=$!
    trap 'kill "$sandbox_pid" 2>/dev/null; wait "$sandbox_pid" 2>/dev/null || true' EXIT
  fi
fi

"$build/src/app/velocast"
