# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that play the real program: start_xvfb [XVFB-ARGS...]
# starts a virtual display (1280 x 1024, or XVFB_SCREEN such as 1280x720x24)
# on a free number from 90 up, exports DISPLAY and sets xvfb_pid; it returns
# non-zero when no display comes up. A number another test took at the same
# moment makes our Xvfb exit, and the next number is tried.
start_xvfb() {
    local n
    for n in $(seq 90 199); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp "$@" >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$n"
        for _ in $(seq 50); do
            kill -0 "$xvfb_pid" 2>/dev/null || break # the number was taken
            if xdpyinfo >/dev/null 2>&1; then
                kill -0 "$xvfb_pid" 2>/dev/null && return 0
                break
            fi
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null || true
    done
    return 1
}
