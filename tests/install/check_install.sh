#!/usr/bin/env bash
# The install as a new user gets it: installs the build into a temporary
# prefix, moves the prefix elsewhere (nothing may depend on where it was put
# down), then uses only what is in it: builds the SDK sample through
# pkg-config and a check program through the CMake package, reads a Code 128
# made by zint through the installed SDK and creates its OCR and fingerprint
# managers, and starts the installed TqScanner under Xvfb on the virtual
# devices until its window maps. Nothing installed may name the build folder
# or belong to the tests.
#
# check_install.sh <build folder> <source folder> <C compiler>
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
cc=$3

work=$(mktemp -d)
pids=()
# The program goes before its X server: one that loses its display ends by
# abort, leaving a core behind.
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$work/put-down" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
mv "$work/put-down" "$work/prefix"
prefix=$work/prefix

# Private folders, as the tests have: settings, logs, the single-instance lock.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work/tmp
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM LD_LIBRARY_PATH TQ_TEST_BIN

echo "--- what was installed"
(cd "$prefix" && find . -type f -o -type l | sort)
pc=$(find "$prefix" -name TqBase.pc)
[ -n "$pc" ] || fail "no TqBase.pc"
libdir=$(dirname "$(dirname "$pc")")
for file in BarcodeRecognition.tqcdat TextRecognition.tqcdat libTqBase.so libTqBaseImaging.so libTqBaseWindows.so libzvCapacitiveAlg.so; do
  [ -f "$libdir/$file" ] || fail "$file is not in $libdir"
done
for header in TqBase.h zvCapacitiveAlg.h; do
  [ -f "$prefix/include/$header" ] || fail "include/$header is missing"
done
if (cd "$prefix" && find . | grep -iE 'fake|peer|test|gtest|fuzz|bench'); then fail "test-only files were installed"; fi
if grep -rlF "$build" "$prefix"; then fail "the files above name the build folder $build"; fi
readelf -d "$prefix/bin/TqScanner" | grep -q 'R.*PATH.*\$ORIGIN' || fail "TqScanner does not find the SDK relative to itself"

echo "--- the SDK sample through pkg-config"
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
"$cc" -o "$work/sample" "$source/tests/sdk_sample/sample.c" $(pkg-config --cflags --libs TqBase)
(cd "$work" && LD_LIBRARY_PATH=$libdir ./sample) || fail "the sample built on the installed SDK failed"

echo "--- barcode, OCR and fingerprint managers through the CMake package"
cmake -S "$source/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_COMPILER="$cc" >"$work/consumer.log" || { cat "$work/consumer.log"; fail "find_package(TqBase)"; }
cmake --build "$work/consumer" >>"$work/consumer.log" || { cat "$work/consumer.log"; fail "consumer build"; }
zint --barcode=20 --data="TQ-INSTALL-0128" --output="$work/code128.png"
texts=$(LD_LIBRARY_PATH=$libdir "$work/consumer/installed_sdk_check" "$work/code128.png") ||
  fail "the installed SDK's managers"
[ "$texts" = "TQ-INSTALL-0128" ] || fail "read '$texts' from the Code 128"

echo "--- the installed TqScanner under Xvfb"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")
TQ_VIRTUAL_DEVICES=1 "$prefix/bin/TqScanner" >"$work/scanner.log" 2>&1 &
scanner=$!
pids+=("$scanner")
for _ in $(seq 600); do
  if xdotool search --onlyvisible --class TqScanner >/dev/null 2>&1; then
    echo "TqScanner's window mapped"
    exit 0
  fi
  kill -0 "$scanner" 2>/dev/null || { cat "$work/scanner.log"; fail "TqScanner ended"; }
  sleep 0.1
done
cat "$work/scanner.log"
fail "TqScanner's window did not map within a minute"
