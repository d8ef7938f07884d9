#!/usr/bin/python3
"""A plain window for the widget case to click through to: placed at the given box, it prints
"clicked X Y" for each button press and "ready" once it is mapped."""
import sys

import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main():
    x, y, w, h = (int(v) for v in sys.argv[1:5])
    window = Gtk.Window(title="Zendaro click target")
    window.set_default_size(w, h)
    window.move(x, y)
    window.set_decorated(False)
    window.add_events(0x100)  # GDK_BUTTON_PRESS_MASK

    def pressed(_widget, event):
        print(f"clicked {int(event.x_root)} {int(event.y_root)}", flush=True)
        return False
    window.connect("button-press-event", pressed)
    window.connect("map-event", lambda *_: print("ready", flush=True))
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
