#!/usr/bin/env python3
"""The Nautilus extension's "PSDに変換", loaded with stand-ins for nautilus-python's modules.

Usage: tests/scripts/nautilus-extension-test.py EXTENSION.py   (run by CTest)
For each selection: whether the item shows, and the one command line it starts.
"""
import sys
import types


class Location:
    def __init__(self, path):
        self.path = path

    def get_path(self):
        return self.path


class FileInfo:
    def __init__(self, path, mime="application/octet-stream"):
        self.location = Location(path)
        self.mime = mime

    def get_location(self):
        return self.location

    def is_mime_type(self, mime):
        return mime == self.mime


class MenuItem:
    def __init__(self, name, label, icon=None):
        self.name, self.label, self.icon = name, label, icon
        self.handlers = []

    def connect(self, signal, handler, *data):
        self.handlers.append((signal, handler, data))

    def activate(self):
        for signal, handler, data in self.handlers:
            if signal == "activate":
                handler(self, *data)


spawned = []
versions = []


def install_stubs():
    gi = types.ModuleType("gi")
    gi.require_version = lambda name, version: versions.append((name, version))
    repository = types.ModuleType("gi.repository")
    glib = types.SimpleNamespace(
        SpawnFlags=types.SimpleNamespace(SEARCH_PATH=2),
        spawn_async=lambda argv, flags=0, **rest: spawned.append((list(argv), flags)))
    repository.GLib = glib
    repository.GObject = types.SimpleNamespace(GObject=type("GObject", (), {}))
    repository.Nautilus = types.SimpleNamespace(MenuProvider=type("MenuProvider", (), {}),
                                                MenuItem=MenuItem)
    gi.repository = repository
    sys.modules["gi"] = gi
    sys.modules["gi.repository"] = repository


def load(path):
    # The extension's file name is not a module name, so it is run into a module of its own.
    module = types.ModuleType("mrv2psd_nautilus")
    module.__file__ = path
    with open(path, encoding="utf-8") as source:
        exec(compile(source.read(), path, "exec"), module.__dict__)
    return module


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(sys.argv) == 2 else 2
    install_stubs()
    extension = load(sys.argv[1])
    if versions[:1] != [("Nautilus", "4.0")]:
        print(f"FAIL  asks for Nautilus {versions}")
        return 1
    provider = extension.Mrv2psdMenuProvider()
    mrv = "application/x-mrv"
    # (what, selection, the command line the item starts or None when it does not show)
    cases = [
        ("two documents, one drop", [FileInfo("/d/a.mrv", mrv), FileInfo("/d/my pic.MRV")],
         ["mrv2psd-gui", "--", "/d/a.mrv", "/d/my pic.MRV"]),
        ("a name starting with a dash", [FileInfo("/d/-v.mrv", mrv)],
         ["mrv2psd-gui", "--", "/d/-v.mrv"]),
        ("Japanese name", [FileInfo("/d/城.mrv")], ["mrv2psd-gui", "--", "/d/城.mrv"]),
        ("the MIME type without the extension", [FileInfo("/d/sprites", mrv)],
         ["mrv2psd-gui", "--", "/d/sprites"]),
        ("a document and a text file", [FileInfo("/d/a.mrv", mrv), FileInfo("/d/a.txt")], None),
        ("a remote file", [FileInfo(None, mrv)], None),
        ("another extension", [FileInfo("/d/x.mrvx")], None),
        ("nothing selected", [], None),
    ]
    failures = 0
    # Before Nautilus 43 only version 3.0 of its bindings exists.
    def only_three(name, version):
        if version == "4.0":
            raise ValueError("Namespace Nautilus not available for version 4.0")
        versions.append((name, version))
    versions.clear()
    sys.modules["gi"].require_version = only_three
    load(sys.argv[1])
    if versions != [("Nautilus", "3.0")]:
        print(f"FAIL  without 4.0 asks for {versions}")
        failures += 1
    for what, files, expected in cases:
        for call in ((files,), (object(), files)):  # Nautilus 43, and older with the window
            spawned.clear()
            items = provider.get_file_items(*call)
            if expected is None:
                ok = items == []
            else:
                ok = len(items) == 1 and items[0].label == "PSDに変換"
                if ok:
                    items[0].activate()
                    ok = spawned == [(expected, 2)]
            print(("ok    " if ok else "FAIL  ") + f"{what} ({len(call)} arguments): {spawned}")
            failures += not ok
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
