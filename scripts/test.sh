#!/usr/bin/env bash
# Builds the suite and runs every test: an optimised build, an
# AddressSanitizer + UBSan build and a ThreadSanitizer build (sanitizer
# settings live in the test presets); the optimised build's test programs
# also run each as one process, shuffled. Installs the packages it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

jobs=$(nproc)
# ccache keeps object files between runs on the same machine; with the
# project's paths taken relative, a second clone elsewhere hits them too.
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
for preset in ${TQ_TEST_PRESETS:-release asan tsan}; do
  echo "=== $preset build ==="
  cmake --preset "$preset" "${launcher[@]}" >/dev/null
  # g++ 12 now and then dies in a precompiled-header compile (an internal
  # compiler error that does not come back); a second pass redoes only what
  # failed, so a real compile error still stops the run.
  cmake --build --preset "$preset" -j "$jobs" || cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset tests ==="
  ctest --preset "$preset" -j "$jobs"
  # The optimised build's test programs once more, each as one process in a
  # shuffled order with the seed printed: tests must not lean on running
  # alone or on ctest's environment.
  if [[ $preset == release ]]; then
    bash scripts/run-test-programs.sh build/release "$jobs"
  fi
done
