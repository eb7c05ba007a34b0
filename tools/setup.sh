#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages Tarvik needs to build, run and test.
# Runs apt-get as root, or through sudo for anybody else.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-svg-dev
    # run: the card faces and the font that stands in for Tahoma
    kdegames-card-data-kf5 fonts-dejavu-core fonts-dejavu-extra
    # the end-to-end tests: a virtual display, a mouse and keyboard to drive
    # it, a frozen clock for a known deal, and the accessibility bus with a
    # client that reads it as a screen reader does
    xvfb xdotool x11-utils faketime dbus at-spi2-core python3-pyatspi
    # the screen-reader test: Orca speaking through speech-dispatcher, and a
    # small window manager that gives the focus back when a dialog closes
    orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng openbox at-spi2-core dbus-x11
    # the package, its desktop files and its checks
    dpkg-dev desktop-file-utils appstream lintian
    # the fuzz test of the results reader: clang with libFuzzer
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
