#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs commands on a brand-new minimal Debian 12, the machine a newcomer has:
# debootstrap's minimal base made now from this machine's own apt sources,
# git alone installed, the checkout's committed HEAD cloned into root's home
# (mode 0700), no display, no sudo, a bare environment.
#
#   bash .ci/fresh-debian.sh ROOT-COMMAND [USER-COMMAND]
#
# ROOT-COMMAND runs as root in the clone in /root. USER-COMMAND, when given,
# runs afterwards on the same machine as a new ordinary user without sudo,
# in a clone of its own in its home (so after ROOT-COMMAND has installed the
# packages). Run as root, from inside the checkout. Fails when a command
# fails; each one's time is printed.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: fresh-debian.sh ROOT-COMMAND [USER-COMMAND]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "fresh-debian.sh: run as root (debootstrap, chroot)" >&2; exit 2; }
top=$(git rev-parse --show-toplevel)
root_command=$1
user_command=${2:-}

command -v debootstrap >/dev/null ||
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '/^deb / { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || { echo "fresh-debian.sh: no Debian mirror in this machine's apt sources" >&2; exit 2; }

root=$(mktemp -d /var/tmp/tarvik-fresh.XXXXXX)
chmod 755 "$root" # the new root directory, open to everybody as / is
log="$root.log" # shown only when making the machine fails
mounted=()
cleanup() {
    local i pid
    # Whatever was left running inside (a display, a bus) ends with the machine.
    for pid in $(ls /proc | grep -E '^[0-9]+$'); do
        [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ] && kill -9 "$pid" 2>/dev/null
    done
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null; done
    # Never remove through a mount that is still there.
    if findmnt -rn -o TARGET | grep -q "^$root/"; then
        echo "fresh-debian.sh: mounts left under $root; not removed" >&2
    else
        rm -rf --one-file-system "$root"
    fi
    rm -f "$log"
}
trap cleanup EXIT

made() {
    echo "fresh-debian.sh: making the machine failed:" >&2
    tail -n 30 "$log" >&2
    exit 2
}
start=$SECONDS
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log" 2>&1 || made
rm -f "$root/etc/apt/sources.list"
[ -f /etc/apt/sources.list ] && cp /etc/apt/sources.list "$root/etc/apt/sources.list"
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && cp "$f" "$root/etc/apt/sources.list.d/"
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"

mnt() { mount "${@:2}" "$root$1" && mounted+=("$root$1"); }
mnt /proc -t proc proc
mnt /sys -t sysfs sysfs
mnt /dev --bind /dev
mnt /dev/pts -t devpts devpts
mnt /dev/shm -t tmpfs -o mode=1777 tmpfs
mnt /tmp -t tmpfs -o mode=1777 tmpfs
mnt /run -t tmpfs -o mode=0755 tmpfs

in_root() { chroot "$root" /usr/bin/env -i TERM=xterm LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@" </dev/null; }
in_root HOME=/root /bin/sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive
    apt-get install -y -qq --no-install-recommends git ca-certificates && apt-get clean' >>"$log" 2>&1 || made
echo "fresh-debian.sh: a minimal Debian 12 with git made in $((SECONDS - start)) s"

git -C "$top" bundle create "$root/tmp/tarvik.bundle" HEAD 2>>"$log" || made
chmod 644 "$root/tmp/tarvik.bundle"
chmod 700 "$root/root"
in_root HOME=/root git clone -q /tmp/tarvik.bundle /root/tarvik 2>>"$log" || made

start=$SECONDS
status=0
in_root HOME=/root /bin/bash -c "cd /root/tarvik && $root_command" || status=$?
echo "fresh-debian.sh: as root, '$root_command' ended with $status in $((SECONDS - start)) s"
[ "$status" -eq 0 ] || exit "$status"
[ -n "$user_command" ] || exit 0

in_root useradd -m -s /bin/bash player
in_root HOME=/home/player runuser -u player -- git clone -q /tmp/tarvik.bundle /home/player/tarvik 2>>"$log" || made
start=$SECONDS
in_root HOME=/home/player runuser -u player -- /bin/bash -c "cd /home/player/tarvik && $user_command" || status=$?
echo "fresh-debian.sh: as a user, '$user_command' ended with $status in $((SECONDS - start)) s"
exit "$status"
