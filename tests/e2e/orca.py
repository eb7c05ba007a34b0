# SPDX-License-Identifier: GPL-3.0-or-later
# What Orca says while the game is played from the keyboard, read from Orca's
# debug log (one "SPEECH OUTPUT: '...'" entry an utterance). Run by orca.sh,
# which starts Orca and the game:
#   orca.py LOG                 checks what Orca says today that must stay true
#   orca.py LOG --record KEY... presses each key (xdotool's names, or "line:"
#                               and a line of play such as "d1 m2 s") and
#                               prints what was said after it
# orca.sh runs Orca in the C locale: its own words (role and key names such
# as "push button", "left control") are English, the game's are Polish.
import re
import subprocess
import sys
import time

# Each entry of the log begins with its time; an utterance may span lines.
ENTRY = re.compile(r"^\d\d:\d\d:\d\d\.\d{6} - ", re.M)
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'(?: voice=\w+)?\s*(?:\{.*\})?\s*$", re.S)

# A line of play that wins the deal of 12:00:02, as the odds tool's solver
# found it (odds --first-seed 43202000 --deals 1 --out FILE): "dK" throws out
# column K's top card (key K), "mK" moves it to an empty column (Ctrl+K), "s"
# deals (key 5).
WINNING_LINE = (
    "d1 m2 m3 d4 s d1 d2 d2 m3 m1 m4 s d2 d4 m1 s d3 d3 d3 d4 d2 m2 m1 s d1 d4 d2 d3 s s "
    "d2 d2 d4 d1 d4 s d1 d2 d2 m1 d3 d3 d3 d3 m4 s d2 d2 m1 d2 m1 d3 s d3 d4 d4 d2 s d1 d3 "
    "d4 d2 s d2 d1 d4 d3 s d3 d1 d4 d2")


def keys_of(line):
    return ["5" if a == "s" else ("ctrl+" if a[0] == "m" else "") + a[1] for a in line.split()]


class Orca:
    def __init__(self, log):
        self.log = log

    def said(self):
        """Every utterance so far, in order."""
        with open(self.log, encoding="utf-8", errors="replace") as f:
            text = f.read().replace("\r", "")
        found = []
        for entry in ENTRY.split(text):
            if entry.startswith("SPEECH OUTPUT: '"):
                m = SPEECH.match(entry)
                if m:
                    found.append(" ".join(m.group(1).split()))
        return found

    def press(self, *keys):
        """Presses the keys one after another; returns how many utterances
        came before them."""
        since = len(self.said())
        for key in keys:
            subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
            time.sleep(0.05)
        return since

    def expect(self, what, since, test, timeout=10.0):
        """Waits until an utterance after the first `since` passes `test`."""
        end = time.monotonic() + timeout
        while True:
            heard = self.said()[since:]
            if test(heard):
                print(f"{what}: ok")
                return
            if time.monotonic() > end:
                sys.exit(f"FAIL: {what}; Orca said: {heard}")
            time.sleep(0.05)

    def settle(self, since, quiet=0.5, timeout=8.0):
        """What was said after the first `since` utterances, once Orca has
        been quiet for `quiet` seconds (or `timeout` has passed)."""
        end = time.monotonic() + timeout
        last, changed = None, time.monotonic()
        while time.monotonic() < end:
            now = self.said()[since:]
            if now != last:
                last, changed = now, time.monotonic()
            elif now and time.monotonic() - changed >= quiet:
                break
            time.sleep(0.05)
        return last or []


def saying(text):
    return lambda heard: any(text in u for u in heard)


def starting(text):
    return lambda heard: any(u.startswith(text) for u in heard)


def in_order(expected):
    """The expected utterances among those heard, in this order."""
    def test(heard):
        left = iter(heard)
        return all(any(u == e for u in left) for e in expected)
    return test


def check_today(orca):
    orca.expect("the window is named when it opens", 0, starting("Tarvik"))

    since = orca.press("alt+p")
    orca.expect("the help window opens as a dialog", since, saying("Pomoc dialog"))
    orca.expect("its button is a button", since, saying("Zamknij push button"))
    since = orca.press("Tab")
    orca.expect("its text gets the focus", since, saying("text"))
    since = orca.press("Down")
    orca.expect("its text is read line by line", since,
                saying('Prosta gra w karty "Tarvik" zaczyna się od rozłożenia'))
    since = orca.press("Escape")
    orca.expect("the main window again once it closes", since, starting("Tarvik"))

    keys = keys_of(WINNING_LINE)
    since = orca.press(*keys)
    orca.expect("every key is named", since, in_order([k for k in keys if len(k) == 1]))
    orca.expect("the win message", since, saying("Gratulacje! Wygrana z kompletem punktów!"))
    orca.expect("its button", since, saying("OK push button"))
    since = orca.press("Return")
    orca.expect("the main window again once it closes", since, starting("Tarvik"))
    print("PASS")


def record(orca, keys):
    print(f"at start: {orca.settle(0, timeout=10)}")
    for key in keys:
        pressed = keys_of(key[5:]) if key.startswith("line:") else [key]
        print(f"{key}: {orca.settle(orca.press(*pressed), timeout=15)}")


def main():
    orca = Orca(sys.argv[1])
    if len(sys.argv) > 2 and sys.argv[2] == "--record":
        record(orca, sys.argv[3:])
    else:
        check_today(orca)


main()
