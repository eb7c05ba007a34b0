# SPDX-License-Identifier: GPL-3.0-or-later
# Plays a hard deal from the keyboard at a player's pace and checks that the
# answer to "could this deal have been won?" is there at the game's end: the
# exact best score told to a screen reader within a second of the last key,
# and in the tooltip the stock shows once the pointer has rested on it (Qt's
# 0.7 s), within a second of that, beside the player's score. The search
# starts at the deal, on the lowest priority: on a machine whose every core
# is busy it may get too little time, and the answer comes late (a failure
# says how late). Run by a11y.sh: hard.py WINDOW KEYPLAY
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

# Deal 121: lost, its best score 39, settled in 2,420,193 positions; the
# game's search within its cap takes 2.8-3.7 s on one core of a shared 8-core
# x86-64 machine at load 8 (bench_answer 121 121, odds --first-seed 121
# --deals 1), against 0.01 s for most deals. The 49 keys take about 35 s.
SEED = 121
# The odds tool's best score for the deal (odds --first-seed SEED --deals 1).
BEST = 39
# The keys, as keyplay takes them: K throws out column K's top card, cK moves
# it to an empty column (Ctrl+K), 5 deals. The sensible player's game to its
# stop (34), worked out with the rules library: once the stock is out no
# throw-out or move can raise the score, so the game is over at the last key.
KEYS = ("4 5 1 3 3 5 4 3 c1 1 5 4 2 2 2 2 5 2 c3 4 2 c3 1 5 1 2 3 4 5 3 4 5 3 1 4 5 4 2 3 5 "
        "5 2 5 3 3 1 3 1 5").split()
PACE = 0.7  # seconds between two keys
ANSWER = f"Najwyższy wynik możliwy w tym rozdaniu: {BEST}."

window, keyplay = sys.argv[1:3]


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def wait_for(what, test, timeout):
    end = time.monotonic() + timeout
    while True:
        got = test()
        if got:
            return got
        if time.monotonic() > end:
            sys.exit(f"{what}: not within {timeout} s")
        time.sleep(0.05)


def find_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "tarvik":
            return app
    return None


def find(node, name):
    if node.name == name:
        return node
    for child in node:
        if child is not None:
            found = find(child, name)
            if found is not None:
                return found
    return None


def tooltip(app):
    """The text of the tooltip shown, if any."""
    for w in app:
        if w is not None and w.getRole() == pyatspi.ROLE_TOOL_TIP and \
                w.getState().contains(pyatspi.STATE_SHOWING):
            return w.name
    return None


score = int(subprocess.run([keyplay, str(SEED), *KEYS], check=True,
                           capture_output=True, text=True).stdout)
app = wait_for("the game on the accessibility bus", find_app, 20)
stock = wait_for("the stock", lambda: find(app, "Talia"), 10)
ext = stock.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
sx, sy = ext.x + ext.width // 2, ext.y + ext.height // 2
# Without a window manager the window is made the active one by hand (Qt
# shows tooltips only over the active window); it keeps the keyboard while
# the pointer rests off it, to come onto the stock at the end.
xdotool("mousemove", "0", "0")
xdotool("windowfocus", "--sync", window)

xdotool("key", "ctrl+g")
wait_for("the deal number box", lambda: find(app, "Numer rozdania (0\u20134294967295):"), 10)
xdotool("type", str(SEED))
xdotool("key", "Return")
wait_for(f"deal {SEED}", lambda: f"Rozdanie nr {SEED}." in stock.description, 10)
xdotool("windowfocus", "--sync", window)
dealt = time.monotonic()
print(f"deal {SEED} dealt; {len(KEYS)} keys to play, one every {PACE} s")

told = []  # (time, sentence) of each notification a screen reader is shown


def heard(event):
    # A screen reader speaks a notification's name as it comes into view.
    if event.detail1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
        event.source.clear_cache()  # its name was set while it was hidden
        told.append((time.monotonic(), event.source.name))


pyatspi.Registry.registerEventListener(heard, "object:state-changed:showing")
# Qt shows a tooltip once the pointer has rested 0.7 s on a widget: the
# tooltip is read within a second of that.
HOVER = 0.7
state = {"next": 0, "end": None, "tip": None}


def step():
    """One key at a time, then the tooltip until it shows."""
    now = time.monotonic()
    if state["end"] is None:
        k = KEYS[state["next"]]
        xdotool("key", "ctrl+" + k[1] if k.startswith("c") else k)
        state["next"] += 1
        if state["next"] < len(KEYS):
            GLib.timeout_add(int(PACE * 1000), step)
            return False
        state["end"] = time.monotonic()
        xdotool("mousemove", str(sx), str(sy))  # onto the stock
        GLib.timeout_add(50, step)
        return False
    if state["tip"] is None and now - state["end"] <= HOVER + 1.0:
        state["tip"] = tooltip(app) and (now, tooltip(app))
    # Past the checks' second, a late answer is waited for a while to be told
    # how late it came.
    answered = any(ANSWER in s for t, s in told)
    if now - state["end"] > (HOVER + 1.0 if answered else 30.0):
        pyatspi.Registry.stop()
        return False
    return True


GLib.timeout_add(int(PACE * 1000), step)
pyatspi.Registry.start()

end = state["end"]
print(f"the last key {end - dealt:.1f} s after the deal")
for t, s in told[-2:]:
    print(f"told at {t - end:+.2f} s: {s!r}")
early = [s for t, s in told if t < end and s.startswith("Koniec gry")]
if early:
    sys.exit(f"the game ended before the last key: {early}")
if not any(ANSWER in s for t, s in told if end <= t <= end + 1.0):
    late = [f"{t - end:+.1f} s" for t, s in told if t > end + 1.0 and ANSWER in s]
    sys.exit(f"within a second of the end a screen reader was not told {ANSWER!r} "
             f"(told at {late[0] if late else 'no time within 30 s'})")
if not state["tip"]:
    sys.exit(f"no tooltip over the stock within a second of the pointer's {HOVER} s on it")
t, tip = state["tip"]
print(f"tooltip at {t - end:+.2f} s: {tip!r}")
if f"{ANSWER} Twój wynik: {score}." not in tip.split("\n"):
    sys.exit(f"the tooltip does not say {ANSWER!r} and the player's {score}")
print("PASS")
