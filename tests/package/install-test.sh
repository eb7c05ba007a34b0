#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package as the README does (the build's own install prefix
# left as it is), checks it with lintian and its desktop files, installs it
# with apt-get, starts the installed program as an ordinary user under Xvfb,
# quits it with "Koniec" and checks that the results went to the user's data
# folder. Needs root (it installs and removes the package).
set -euo pipefail
cd "$(dirname "$0")/../.."
fail() { echo "FAIL: $*"; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root: the test installs the package"

rm -rf build-deb
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVIK_BUILD_TESTS=OFF
cmake --build build-deb
(cd build-deb && cpack)
deb=$(ls build-deb/tarvik_*.deb)
echo "package: $deb"
# No error and no warning; information lines are shown.
lintian -I --pedantic --fail-on error,warning "$deb" || fail "lintian: errors or warnings"
dpkg-deb --field "$deb" Depends
for need in libqt6widgets6 libqt6svg6 kdegames-card-data-kf5 fonts-dejavu-extra; do
    dpkg-deb --field "$deb" Depends | grep -q "$need" || fail "the package does not depend on $need"
done

work=$(mktemp -d)
chmod 755 "$work"
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tarvik >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb"
[ -x /usr/games/tarvik ] || fail "no /usr/games/tarvik"
for f in /usr/share/man/man6/tarvik.6.gz /usr/share/man/pl/man6/tarvik.6.gz \
    /usr/share/doc/tarvik/copyright /usr/share/doc/tarvik/changelog.gz; do
    [ -f "$f" ] || fail "no $f"
done
desktop-file-validate /usr/share/applications/org.tarvik.Tarvik.desktop
appstreamcli validate --pedantic --no-net /usr/share/metainfo/org.tarvik.Tarvik.metainfo.xml
grep -q '^Name\[pl\]=Tarvik$' /usr/share/applications/org.tarvik.Tarvik.desktop
grep -q '^Comment\[pl\]=' /usr/share/applications/org.tarvik.Tarvik.desktop
for icon in scalable/apps/tarvik.svg 48x48/apps/tarvik.png 256x256/apps/tarvik.png; do
    [ -f "/usr/share/icons/hicolor/$icon" ] || fail "no icon $icon"
done

source tests/common/xvfb.sh
start_xvfb -ac || fail "Xvfb did not start" # -ac: the game runs as another user

home="$work/home"
mkdir -p "$home/run"
chmod 700 "$home/run"
chown -R 65534:65534 "$home"
env HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=xcb \
    setpriv --reuid=65534 --regid=65534 --clear-groups /usr/games/tarvik >"$work/game.log" 2>&1 &
game_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tarvik$' | head -n 1) ||
    fail "the installed program showed no window ($(cat "$work/game.log"))"
sleep 1
xdotool mousemove --window "$window" 515 428 click 1 # "Koniec"
for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game_pid" 2>/dev/null && { fail "the installed program did not end ($(cat "$work/game.log"))"; }
wait "$game_pid" || fail "the installed program ended with status $?"
game_pid=""

results="$home/.local/share/tarvik/Tarvik.tvk"
[ -f "$results" ] || fail "no results in the user's data folder ($(find "$home" -type f))"
grep -qE $'^00[0-9] = Vav[0-9]{1,2}\r$' "$results" || fail "unexpected results: $(od -c "$results")"
[ ! -e /usr/games/Tarvik.tvk ] || fail "the installed program wrote beside itself"
echo "package install test passed"
