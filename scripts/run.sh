#!/usr/bin/env bash
# Sets up, builds and starts one program of the suite: scripts/run.sh duomatch [args...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
prog=${1:?usage: scripts/run.sh <program> [args...]}
shift
bash "$here/scripts/setup.sh"
# Lets ccache share its cache between clones of the repository.
export CCACHE_BASEDIR="$here"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$here/build" --target "$prog"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    export QT_QPA_PLATFORM=offscreen
fi
exec "$here/build/bin/$prog" "$@"
