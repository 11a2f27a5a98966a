#!/usr/bin/env python3
"""Prints the include graph between the project's layers and checks it against the rules.

Usage: scripts/include-graph.py [--check]   (from the project root)
With --check, exits 1 when a folder includes one it may not (a lower layer reaching up, or a
cycle), naming each such include.
"""
import os
import re
import sys
from collections import defaultdict

# Each layer and what it may include besides itself.
ALLOWED = {
    "base": set(),
    "reader": {"base"},
    "model": {"base", "reader"},
    "psd": {"base"},
    "swatch": {"base"},
    "convert": {"base", "reader", "model", "psd", "swatch"},
    "app/common": {"base", "convert"},
    "app/cli": {"base", "convert", "app/common"},
    "app/qt": {"base", "convert", "app/common"},
    "app/win": {"base", "convert", "app/common"},
    "app/web": {"base", "reader", "model", "psd", "swatch", "convert"},
    "fuzz": {"base", "reader", "model", "psd", "swatch", "convert", "app/common"},
    "tests": {"base", "reader", "model", "psd", "swatch", "convert", "fuzz", "app/common"},
}
LAYERS = sorted(ALLOWED, key=len, reverse=True)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(path):
    for layer in LAYERS:
        if path == layer or path.startswith(layer + "/"):
            return layer
    return None


def main():
    if sys.argv[1:2] in (["-h"], ["--help"]):
        print(__doc__.strip())
        return 0
    check = "--check" in sys.argv[1:]
    edges = defaultdict(set)
    bad = []
    for layer in ALLOWED:
        for folder, _, files in os.walk(layer):
            if layer != "tests" and ("/tests" in folder or "node_modules" in folder):
                continue  # a front end's tests are not the front end
            for name in files:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for line in source:
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = layer_of(match.group(1))
                        if target is None or target == layer:
                            continue
                        edges[layer].add(target)
                        if target not in ALLOWED[layer]:
                            bad.append(f"{path}: includes {match.group(1)}")
    for layer in sorted(edges):
        print(f"{layer} -> {', '.join(sorted(edges[layer]))}")
    if check and bad:
        print("includes that run against the layers:", *bad, sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
