#!/usr/bin/env bash
# Runs a test program on a HOME and XDG folders of its own, made fresh under
# the given folder of the build tree and removed afterwards, so that no test
# reads or writes the developer's real data, settings or caches.
#   private_home.sh FOLDER PROGRAM [ARGUMENTS...]
set -euo pipefail
base=$1
shift
mkdir -p "$base"
home=$(mktemp -d "$base/run.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/state" "$home/runtime"
chmod 0700 "$home/runtime"
export HOME=$home
export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache
export XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
# No test draws on the developer's screen; those under Xvfb say xcb.
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
"$@"
