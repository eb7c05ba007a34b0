#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a test binary so that file permissions really stop it: as root, the
# binary runs as the unprivileged user nobody from a copy in a folder of its
# own, with everything it reads from the source tree copied beside it (the
# checkout may lie in a folder nobody cannot enter). The binary also gets a
# tiny filesystem to fill, TARVIK_FULL_DIR: root mounts it; anybody else
# mounts it in a user namespace of their own and runs the binary there as
# themselves, without privileges. Where no such namespace can be made (in a
# chroot, say), TARVIK_NO_FULL_DIR says why and the case is skipped.
set -euo pipefail
binary=$1
shift

work=$(mktemp -d)
chmod 755 "$work"
full="$work/full"
mkdir "$full"
cleanup() {
    mountpoint -q "$full" && umount "$full"
    rm -rf "$work"
}
trap cleanup EXIT

cp "$binary" "$work/"
# The offscreen platform's screen and the sanitizers' suppressions must be
# readable by the user we become.
if [[ "${QT_QPA_PLATFORM:-}" =~ configfile=([^:]+) ]]; then
    cp "${BASH_REMATCH[1]}" "$work/screen.json"
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM/${BASH_REMATCH[1]}/$work/screen.json}
fi
if [[ "${LSAN_OPTIONS:-}" =~ suppressions=([^:]+) ]]; then
    cp "${BASH_REMATCH[1]}" "$work/lsan.supp"
    LSAN_OPTIONS=${LSAN_OPTIONS/${BASH_REMATCH[1]}/$work/lsan.supp}
fi
chmod -R a+rX "$work"

no_full=""
if [ "$(id -u)" -eq 0 ]; then
    owner=65534
    mount -t tmpfs -o size=64k,mode=0755 tmpfs "$full"
    chown "$owner" "$full"
    runner=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
    owner=$(id -u)
    # Root of a namespace of our own mounts the tmpfs, then a namespace inside
    # it maps us back to our own ids: the binary runs with no capabilities,
    # so permission bits stop it as they stop us. The mount ends with it.
    if unshare --user --map-root-user --mount true 2>/dev/null; then
        runner=(unshare --user --map-root-user --mount -- bash -c
            'mount -t tmpfs -o size=64k,mode=0755 tmpfs "$0" &&
             exec unshare --user --map-user="$1" --map-group="$2" -- "${@:3}"'
            "$full" "$(id -u)" "$(id -g)")
    else
        runner=()
        full=""
        no_full="no tiny filesystem to fill: this user may not make a user namespace here"
    fi
fi
home="$work/home"
mkdir -p "$home/run"
chmod 700 "$home/run"
chown -R "$owner" "$home" 2>/dev/null || true

env HOME="$home" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home" TARVIK_FULL_DIR="$full" \
    TARVIK_NO_FULL_DIR="$no_full" "${runner[@]}" "$work/$(basename "$binary")" "$@"
