#!/usr/bin/env bash
# Builds the suite and runs every test: an optimised build, an
# AddressSanitizer + UBSan build and a ThreadSanitizer build (sanitizer
# settings live in the test presets). Installs the packages it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
for preset in ${TQ_TEST_PRESETS:-release asan tsan}; do
  echo "=== $preset build ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset tests ==="
  ctest --preset "$preset" -j "$jobs"
done
