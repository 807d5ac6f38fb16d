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
# The test programs share a precompiled header: ccache caches what uses one
# only when told to look past the header's own macros and the time macros
# (the header is hashed whole, so a changed one still misses).
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros
build_log=$(mktemp "${TMPDIR:-/tmp}/tq-build.XXXXXX")
trap 'rm -f "$build_log"' EXIT
for preset in ${TQ_TEST_PRESETS:-release asan tsan}; do
  echo "=== $preset build ==="
  cmake --preset "$preset" "${launcher[@]}" >/dev/null
  # g++ 12 now and then dies in a precompiled-header compile (an internal
  # compiler error that does not come back); a second pass redoes only what
  # failed, so a real compile error still stops the run.
  : >"$build_log"
  cmake --build --preset "$preset" -j "$jobs" 2>&1 | tee -a "$build_log" ||
    cmake --build --preset "$preset" -j "$jobs" 2>&1 | tee -a "$build_log"
  # The build stays free of warnings (ccache repeats a cached compile's
  # warnings, so a clean clone sees them all); one that is right to ignore
  # is switched off where it arises, with the reason.
  if grep -E "(^|: )warning: " "$build_log" | grep -v "internal compiler error" >/dev/null; then
    echo "=== the $preset build printed warnings ==="
    grep -E -A3 "(^|: )warning: " "$build_log"
    exit 1
  fi
  echo "=== $preset tests ==="
  ctest --preset "$preset" -j "$jobs" --output-on-failure
  # The optimised build's test programs once more, each as one process in a
  # shuffled order with the seed printed: tests must not lean on running
  # alone or on ctest's environment.
  if [[ $preset == release ]]; then
    bash scripts/run-test-programs.sh build/release "$jobs"
  fi
done
