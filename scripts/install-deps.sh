#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: packages already present are left as they are.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git python3 clang libclang-rt-14-dev ccache
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libqt6uitools6 qt6-qpa-plugins
  libgl-dev libxkbcommon-dev libqt6opengl6-dev libqt6svg6
  # the window brought to the user's virtual desktop on X11
  libxcb1-dev
  # Qt's own dialogs (file, folder, print) in the user's language
  qt6-translations-l10n
  # imaging and codecs
  libopencv-dev libjpeg62-turbo-dev libturbojpeg0-dev libjpeg-turbo-progs libpng-dev libtiff-dev libgif-dev zlib1g-dev
  # media, devices, network, misc
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libjsoncpp-dev libcurl4-openssl-dev libasound2-dev libudev-dev libunwind-dev
  xdg-user-dirs xdg-utils libfontconfig-dev
  # ACLs and extended attributes a replaced file keeps (libacl), and the tools tests set them with
  libacl1-dev libattr1-dev acl attr
  # recognition engines: barcode and OCR
  libzxing-dev libtesseract-dev libleptonica-dev tesseract-ocr-eng tesseract-ocr-chi-sim
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg xvfb xauth dbus-daemon openbox x11-utils imagemagick qpdf poppler-utils img2pdf libtiff-tools python3-pyftpdlib fonts-noto-cjk fonts-dejavu-core libfontconfig-dev
  # a host program run under valgrind's memcheck
  valgrind
  # barcodes drawn outside the project (zint); windows found by name (xdotool)
  zint xdotool
  # a screen that changes size under the tests (Xvfb keeps its first size): Xvnc and RandR's xrandr
  tigervnc-standalone-server x11-xserver-utils
  # a disk of its own for the Trash tests (an ext4 image: mkfs.ext4), and the desktop's `gio trash` beside ours
  e2fsprogs libglib2.0-bin
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
