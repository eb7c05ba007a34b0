# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that play the real program: start_xvfb [XVFB-ARGS...]
# starts a virtual display (1280 x 1024, or XVFB_SCREEN such as 1280x720x24)
# on a display number Xvfb itself picks as free, so tests running at once
# never share one; exports DISPLAY and sets xvfb_pid; it returns non-zero when
# the display does not come up.
start_xvfb() {
    local number n
    number=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp "$@" \
        3>"$number" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$number" ] && break
        sleep 0.05
    done
    n=$(head -n 1 "$number")
    rm -f "$number"
    [ -n "$n" ] || return 1
    export DISPLAY=":$n"
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}
