#!/usr/bin/env bash
# Builds TqScanner with what it loads at run time (not the tests) and starts
# it. Without a camera attached the SDK's virtual document camera and
# microphone stand in.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build --preset release -j "$(nproc)" --target tq_runtime
if ! ls /dev/video* >/dev/null 2>&1; then export TQ_VIRTUAL_DEVICES=1; fi
bin=build/release/bin
if [ -x "$bin/TqScanner" ]; then
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then exec xvfb-run -a "$bin/TqScanner" "$@"; fi
  exec "$bin/TqScanner" "$@"
fi
echo "TqScanner is not built; the SDK sample runs instead."
cmake --build --preset release -j "$(nproc)" --target tq_sdk_sample
exec "$bin/tq_sdk_sample"
