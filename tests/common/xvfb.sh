# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that play the real program: start_xvfb [XVFB-ARGS...]
# starts a virtual display on a free number (1280 x 1024, or XVFB_SCREEN such
# as 1280x720x24), exports DISPLAY and sets xvfb_pid; it returns non-zero when
# the display does not come up.
start_xvfb() {
    local n
    for n in $(seq 90 199); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
    done
    Xvfb ":$n" -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp "$@" >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$n"
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
