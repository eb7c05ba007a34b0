# SPDX-License-Identifier: GPL-3.0-or-later
# What Orca says while the game is played from the keyboard, read from Orca's
# debug log (one "SPEECH OUTPUT: '...'" entry an utterance). Run by orca.sh,
# which starts Orca and the game:
#   orca.py LOG                 checks what Orca says of a game played from the
#                               keyboard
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


def note(text):
    """A sentence of the game, as Orca says a notification."""
    return saying(f"notification {text}")


def check(orca):
    orca.expect("the window is named when it opens", 0, starting("Tarvik frame"))
    orca.expect("the focus starts on the first column, with its card", 0,
                in_order(["Stos 1.", "na wierzchu dziewiątka pik, 1 karta."]))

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

    since = orca.press("alt+w")
    orca.expect("the results window opens as a dialog", since, saying("Wyniki dialog"))
    since = orca.press("Tab")
    orca.expect("its list reads the results", since, saying("Najlepsze wyniki"))
    since = orca.press("Escape")
    orca.expect("Escape closes it", since, in_order(["Tarvik frame.", "Stos 1."]))

    since = orca.press("Right")
    orca.expect("the arrows move between the piles, each with its state", since,
                in_order(["Stos 2.", "na wierzchu siódemka karo, 1 karta."]))
    since = orca.press("End")
    orca.expect("the discard row", since, in_order(["Magazyn.", "pusty."]))
    since = orca.press("Tab")
    orca.expect("Tab goes on to the buttons, a button as a button", since,
                saying("Koniec push button"))
    since = orca.press("shift+Tab", "Left")
    orca.expect("back to the stock, with the deal's number", since,
                in_order(["Talia.", "48 kart. Rozdanie nr 43202000."]))

    since = orca.press("Home", "Return")
    orca.expect("Enter on a column throws its card out: the card and the score", since,
                note("Odrzucono dziewiątkę pik, wynik 1."))
    since = orca.press("3")
    orca.expect("a card that is not beaten says so", since,
                note("Walet pik nie jest pobity."))
    since = orca.press("1")
    orca.expect("so does an empty column", since, note("Stos 1 jest pusty."))
    since = orca.press("ctrl+z")
    orca.expect("a take-back says what came back where", since,
                note("Cofnięto: dziewiątka pik wraca na stos 1."))
    since = orca.press("ctrl+2")
    orca.expect("a move with no empty column says so", since, note("Nie ma pustego stosu."))
    since = orca.press("ctrl+z")
    orca.expect("and a take-back with nothing to take back", since,
                note("Nie ma czego cofnąć od ostatniego rozdania."))

    line = WINNING_LINE.split()
    since = orca.press(*keys_of(" ".join(line[:4])))
    orca.expect("a move says where the card went", since,
                note("Przeniesiono waleta pik na stos 2."))
    since = orca.press("0")
    orca.expect("0 reads the whole board", since, note(
        "Stos 1: na wierzchu siódemka karo, 1 karta. Stos 2: na wierzchu walet pik, 1 karta. "
        "Stos 3: pusty. Stos 4: pusty. Talia: 48 kart. Rozdanie nr 43202000. "
        "Magazyn: 2 karty, ostatnia odrzucona: czwórka pik. Wynik: 2."))
    since = orca.press(*keys_of(line[4]))
    orca.expect("a deal says the cards it brought and what is left", since, note(
        "Rozdano: dwójka pik, szóstka pik, ósemka kier, as pik, talia 44 karty."))

    since = orca.press(*keys_of(" ".join(line[5:])))
    orca.expect("the win message", since, saying("Gratulacje! Wygrana z kompletem punktów!"))
    orca.expect("its button", since, saying("OK push button"))
    since = orca.press("Return")
    orca.expect("the main window again once it closes", since, starting("Tarvik"))
    orca.expect("the end of the game", since, saying("Koniec gry, wynik 48."))
    orca.expect("and its answer", since, saying("To rozdanie dało się wygrać. F2 pokaże jak."))

    since = orca.press("F2")
    orca.expect("F2 replays the winning line", since, starting("notification Pokaz wygranej"))
    orca.expect("saying each action", since, note("Odrzucono dziewiątkę pik, wynik 1."))
    since = orca.press("space")
    orca.expect("a key ends it", since, note("Koniec pokazu."))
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
        check(orca)


main()
