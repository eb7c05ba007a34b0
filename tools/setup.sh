#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages Tarvik needs to build, run and test, and
# the locales the tests run in. Runs apt-get as root, or through sudo for
# anybody else; once everything is there it needs neither.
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
    orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng openbox dbus-x11
    # the package, its desktop files and its checks
    dpkg-dev desktop-file-utils appstream lintian
    # the fuzz test of the results reader: clang with libFuzzer; and the
    # formatter every source is kept in
    clang libclang-rt-14-dev clang-format
    # the repaint benchmark counts instructions under callgrind
    valgrind
    # the tests run in Polish and English locales too
    locales
)
# as `locale -a` names them, and as /etc/locale.gen does
locales=(pl_PL.utf8:"pl_PL.UTF-8 UTF-8" en_US.utf8:"en_US.UTF-8 UTF-8")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
missing_locales=()
for l in "${locales[@]}"; do
    locale -a 2>/dev/null | grep -qx "${l%%:*}" || missing_locales+=("${l#*:}")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
        needs=("${missing[@]}" "${missing_locales[@]%% *}")
        echo "tools/setup.sh: ${needs[*]} missing, and no sudo: run it once as root" >&2
        exit 1
    }
    as_root=(sudo)
fi
if [ ${#missing[@]} -gt 0 ]; then
    "${as_root[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if [ ${#missing_locales[@]} -gt 0 ]; then
    for l in "${missing_locales[@]}"; do
        "${as_root[@]}" sed -i "s/^# *\($l\)\$/\1/" /etc/locale.gen
        grep -qx "$l" /etc/locale.gen || echo "$l" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
    done
    "${as_root[@]}" locale-gen >/dev/null
fi
