#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test binary so that file permissions really stop it: as root, the
# binary runs as the unprivileged user nobody from a copy in a folder of its
# own. The binary also gets a tiny filesystem to fill, TARVIK_FULL_DIR, which
# root mounts (through sudo for anybody else).
set -euo pipefail
binary=$1
shift

work=$(mktemp -d)
chmod 755 "$work"
full="$work/full"
mkdir "$full"
cleanup() {
    mountpoint -q "$full" && { umount "$full" 2>/dev/null || sudo -n umount "$full"; }
    rm -rf "$work"
}
trap cleanup EXIT

if [ "$(id -u)" -eq 0 ]; then
    runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    owner=65534
    mount -t tmpfs -o size=64k,mode=0755 tmpfs "$full"
    chown "$owner" "$full"
else
    runner=()
    owner=$(id -u)
    sudo -n mount -t tmpfs -o size=64k,mode=0755 tmpfs "$full"
    sudo -n chown "$owner" "$full"
fi

cp "$binary" "$work/"
# The sanitizers' suppression file must be readable by the user we become.
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]+) ]]; then
    cp "${BASH_REMATCH[1]}" "$work/lsan.supp"
    LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$work/lsan.supp}
fi
home="$work/home"
mkdir -p "$home/run"
chmod 700 "$home/run"
chown -R "$owner" "$home" 2>/dev/null || true

env HOME="$home" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home" TARVIK_FULL_DIR="$full" \
    "${runner[@]}" "$work/$(basename "$binary")" "$@"
