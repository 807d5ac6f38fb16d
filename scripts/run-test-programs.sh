#!/usr/bin/env bash
# Runs every test program of a build folder once more, each as one process
# with its tests in a shuffled order, the way a developer starts them by
# hand: no ctest, no TQ_TEST_BIN, the virtual devices exported.
#
#   scripts/run-test-programs.sh <build folder> [jobs]
#
# The seed is printed; TQ_TEST_SEED=<seed> replays the same order.
# TQ_TEST_PROGRAM_TIMEOUT (seconds, default 1200) ends a program that hangs.
set -euo pipefail
build=${1:?build folder}
jobs=${2:-$(nproc)}
list="$build/test-programs.txt"
[[ -f "$list" ]] || { echo "no $list: configure the build first" >&2; exit 2; }

seed=${TQ_TEST_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}
limit=${TQ_TEST_PROGRAM_TIMEOUT:-1200}
logs=$(mktemp -d "${TMPDIR:-/tmp}/tq-one-process.XXXXXX")
echo "=== each test program as one process, shuffled: seed $seed (replay with TQ_TEST_SEED=$seed) ==="

export QT_QPA_PLATFORM=offscreen TQ_VIRTUAL_DEVICES=1 TQ_TEST_SEED=$seed TQ_TEST_LIMIT=$limit TQ_TEST_LOGS=$logs
unset TQ_TEST_BIN

run_one() {
  local program=$1 name log
  name=$(basename "$program")
  log="$TQ_TEST_LOGS/$name.log"
  local start=$SECONDS
  if timeout --kill-after=30 "$TQ_TEST_LIMIT" "$program" --gtest_shuffle --gtest_random_seed="$TQ_TEST_SEED" \
       --gtest_brief=1 >"$log" 2>&1; then
    echo "passed $name ($((SECONDS - start)) s)"
  else
    local code=$?
    [[ $code == 124 || $code == 137 ]] && echo "TIMED OUT after ${TQ_TEST_LIMIT} s: $name" >>"$log"
    echo "FAILED $name (exit $code, $((SECONDS - start)) s): $program --gtest_shuffle --gtest_random_seed=$TQ_TEST_SEED"
    tail -n 200 "$log"
    return 1
  fi
}
export -f run_one

start=$SECONDS
status=0
grep -v '^$' "$list" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} || status=1
echo "=== one-process run: $((SECONDS - start)) s, seed $seed, $([[ $status == 0 ]] && echo passed || echo FAILED) ==="
[[ $status == 0 ]] && rm -rf "$logs"
exit $status
