#!/usr/bin/env bash
# Builds and starts the Blinkvale desktop program. Arguments are passed on (a .vft file opens
# it). Without a display, say so instead of failing obscurely; `xvfb-run -a bash scripts/run.sh`
# runs it on a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target blinkvale blinkvale-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display: start it from a desktop session, or run: xvfb-run -a bash scripts/run.sh" >&2
  echo "The command-line tool is built too: build/src/cli/blinkvale-cli --help" >&2
  exit 1
fi
exec build/src/gui/blinkvale "$@"
