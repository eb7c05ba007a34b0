# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the running game's accessible tree over AT-SPI as a screen reader
# does, presses 5 (deal) with xdotool and checks what it is told.
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


# Without a window manager the keyboard follows the pointer.
subprocess.run(["xdotool", "mousemove", "--window", sys.argv[1], "300", "250"], check=True)


def find_app():
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "tarvik":
                return app
        time.sleep(0.2)
    sys.exit("the game is not on the accessibility bus")


def find(node, name):
    if node.name == name or (name.endswith(": ") and node.name.startswith(name)):
        return node
    for child in node:
        if child is not None:
            found = find(child, name)
            if found is not None:
                return found
    return None


def check_stock(what, got, cards):
    """The stock's cards, then the deal's number (the time of day in ms)."""
    if re.fullmatch(re.escape(cards) + r"\. Rozdanie nr \d+\.", got) is None:
        sys.exit(f"{what}: {got!r}, expected {cards!r} and the deal's number")
    print(f"{what}: {got!r}")


def check(what, got, expected):
    if got != expected:
        sys.exit(f"{what}: {got!r}, expected {expected!r}")
    print(f"{what}: {got!r}")


app = find_app()
nodes = {name: find(app, name) for name in
         ("Stos 1", "Stos 2", "Stos 3", "Stos 4", "Talia", "Magazyn", "Wynik: ")}
for name, node in nodes.items():
    if node is None:
        sys.exit(f"no accessible named {name!r}")
for k in range(1, 5):
    description = nodes[f"Stos {k}"].description
    if not description.startswith("na wierzchu ") or not description.endswith(", 1 karta"):
        sys.exit(f"Stos {k}: {description!r}")
    print(f"Stos {k}: {description!r}")
check_stock("Talia", nodes["Talia"].description, "48 kart")
check("Magazyn", nodes["Magazyn"].description, "pusty")

heard = []
pyatspi.Registry.registerEventListener(
    lambda event: heard.append(event.source.name),
    "object:property-change:accessible-description")
GLib.timeout_add(500, lambda: subprocess.run(["xdotool", "key", "5"]) and False)
GLib.timeout_add(3000, lambda: pyatspi.Registry.stop() or False)
pyatspi.Registry.start()

check_stock("Talia after 5", nodes["Talia"].description, "44 karty")
if "Talia" not in heard:
    sys.exit(f"no change of the stock was announced (heard: {heard})")
print(f"announced: {sorted(set(heard))}")
for k in range(1, 5):
    if not nodes[f"Stos {k}"].description.endswith(", 2 karty"):
        sys.exit(f"Stos {k} after the deal: {nodes[f'Stos {k}'].description!r}")
