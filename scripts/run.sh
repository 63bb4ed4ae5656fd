#!/usr/bin/env bash
# Builds and starts the program. Until the desktop program lands this is the command-line tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target blinkvale-cli
exec build/src/cli/blinkvale-cli "${@:---help}"
