# Nautilus's right-click item "PSDに変換" on .mrv files (nautilus-python, from the package
# python3-nautilus): the whole selection goes to mrv2psd-gui as one drop, as from Dolphin's
# service menu. The item shows only when every selected file is a local .mrv document.
import gi

try:
    gi.require_version("Nautilus", "4.0")  # Nautilus 43 and later
except ValueError:
    gi.require_version("Nautilus", "3.0")
from gi.repository import GLib, GObject, Nautilus  # noqa: E402

LABEL = "PSDに変換"
MIME_TYPE = "application/x-mrv"


def mrv_paths(files):
    """The selection's paths when every file is a local .mrv document, else None."""
    paths = []
    for info in files:
        location = info.get_location()
        path = location.get_path() if location is not None else None
        if path is None:
            return None  # not on a local file system: the dialog opens paths only
        if not (info.is_mime_type(MIME_TYPE) or path.lower().endswith(".mrv")):
            return None
        paths.append(path)
    return paths or None


def command_line(paths):
    # "--": a file whose name starts with "-" stays a file.
    return ["mrv2psd-gui", "--"] + paths


class Mrv2psdMenuProvider(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, *args):
        # Nautilus 43 passes the selection alone, older versions the window first.
        paths = mrv_paths(args[-1])
        if paths is None:
            return []
        item = Nautilus.MenuItem(name="Mrv2psd::ConvertToPsd", label=LABEL, icon="mrv2psd-gui")
        item.connect("activate", self._convert, paths)
        return [item]

    def _convert(self, _item, paths):
        # Without DO_NOT_REAP_CHILD GLib reaps the dialog when it ends: no zombie in Nautilus.
        GLib.spawn_async(command_line(paths), flags=GLib.SpawnFlags.SEARCH_PATH)
