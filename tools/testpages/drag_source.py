#!/usr/bin/python3
"""A small window that other programs' items can be dragged from, as from a
file manager or a text editor, for tests of drag-and-drop.

  drag_source.py TITLE --files PATH...   offers the files as a URI list
  drag_source.py TITLE --text TEXT       offers plain text

Prints "ready X Y", the centre of its drag area in root-window coordinates,
once it is on screen, and runs until it is ended.
"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    if len(sys.argv) < 4 or sys.argv[2] not in ("--files", "--text"):
        sys.exit(__doc__)
    title, kind, items = sys.argv[1], sys.argv[2], sys.argv[3:]

    window = Gtk.Window(title=title)
    window.set_default_size(120, 120)
    window.move(0, 0)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="drag me"))
    window.add(area)

    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    if kind == "--files":
        area.drag_source_add_uri_targets()
        uris = [GLib.filename_to_uri(path, None) for path in items]
    else:
        area.drag_source_add_text_targets()

    def on_drag_data_get(_widget, _context, selection, _info, _time):
        if kind == "--files":
            selection.set_uris(uris)
        else:
            selection.set_text(" ".join(items), -1)

    area.connect("drag-data-get", on_drag_data_get)
    window.connect("destroy", Gtk.main_quit)

    def report_ready():
        _, x, y = window.get_window().get_origin()
        box = area.get_allocation()
        print(f"ready {x + box.x + box.width // 2} {y + box.y + box.height // 2}", flush=True)
        return False

    window.connect("map-event", lambda *_: GLib.timeout_add(300, report_ready) and False)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
