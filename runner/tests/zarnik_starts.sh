#!/usr/bin/env bash
# Starts the real ZARNIK program on a private X display and checks that it
# loads App and shows its window "ZARNIK Collection" at its laid-out size.
set -euo pipefail
program=$1
log=$(mktemp)
# App opens the shop's data file under HOME at start: a private one.
home=$(mktemp -d)
trap 'rm -f "$log"; rm -rf "$home"' EXIT

HOME=$home XDG_DATA_HOME="" "$program" >"$log" 2>&1 &
pid=$!
found=""
for _ in $(seq 1 100); do
  found=$(xwininfo -root -tree 2>/dev/null | grep '"ZARNIK Collection"' || true)
  if [[ -n $found ]] && grep -q 'App loaded from' "$log"; then break; fi
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.1
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true

cat "$log"
if [[ -z $found ]]; then echo "no window titled ZARNIK Collection" >&2; exit 1; fi
if ! grep -q 'App loaded from' "$log"; then echo "App was not loaded" >&2; exit 1; fi
if ! grep -q '1280x800' <<<"$found"; then echo "window is not at its laid-out size: $found" >&2; exit 1; fi
echo "ok: $found"
