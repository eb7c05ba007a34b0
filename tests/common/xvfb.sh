# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that play the real program: start_xvfb [XVFB-ARGS...]
# starts a virtual display (1280 x 1024, or XVFB_SCREEN such as 1280x720x24)
# on a free number from 90 up, exports DISPLAY and sets xvfb_pid; it returns
# non-zero when no display comes up. The display is ours only when its lock
# file names our Xvfb: when another test took the number at the same moment,
# the next number is tried, so two tests never share a display. A display
# whose abstract socket is in use is skipped too: a server in a chroot (or
# outside the chroot a test runs in) has no lock file here, yet X clients
# would reach it first.
start_xvfb() {
    local n
    for n in $(seq 90 199); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix 2>/dev/null && continue
        Xvfb ":$n" -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp "$@" >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$n"
        for _ in $(seq 50); do
            kill -0 "$xvfb_pid" 2>/dev/null || break # the number was taken
            if [ "$(cat "/tmp/.X$n-lock" 2>/dev/null | tr -d ' \n')" = "$xvfb_pid" ] &&
                xdpyinfo >/dev/null 2>&1; then
                return 0
            fi
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    done
    return 1
}
