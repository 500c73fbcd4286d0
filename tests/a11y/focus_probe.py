#!/usr/bin/python3
"""Reports every object that takes the focus on the accessibility bus, as a screen reader
hears it: one line of JSON per focus gain, {"role": ..., "name": ..., "app": ...}, flushed
at once. The first line is {"ready": true}, written once the listener is registered. With
--app, an application that took its first focus before its bridge learnt of the listener
(the bridge sends events only once it knows someone listens) is read instead: the object
where its focus rests (the innermost focused object, the same in three readings 200 ms
apart) is reported as its first focus gain, and {"listed": true} is written once the
application is first seen on the desktop's list of applications.

Run it in the session whose AT-SPI bus the application uses (DBUS_SESSION_BUS_ADDRESS);
it ends on SIGTERM or when its standard input closes.

    focus_probe.py [--app NAME]    # only objects of the application named NAME
"""
import argparse
import json
import signal
import sys

import pyatspi
from gi.repository import GLib


def describe(accessible):
    try:
        app = accessible.getApplication()
        return {
            "role": accessible.getRoleName(),
            "name": accessible.name or "",
            "app": app.name if app is not None else "",
        }
    except Exception as failure:  # the object went away before it could be read
        return {"role": "", "name": "", "app": "", "error": str(failure)}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--app", help="report only objects of this application")
    options = parser.parse_args()

    heard = []

    def on_focused(event):
        if event.detail1 != 1:  # focus lost
            return
        seen = describe(event.source)
        if options.app and seen["app"] != options.app:
            return
        heard.append(seen)
        print(json.dumps(seen, ensure_ascii=False), flush=True)

    sightings = []
    notes = []
    listed = []  # once the application is seen on the desktop's list

    def note(text):
        """Says on standard error how the reading goes, each change once: a test that hears
        nothing prints why."""
        if not notes or notes[-1] != text:
            notes.append(text)
            print("focus_probe: " + text, file=sys.stderr, flush=True)

    def innermost_focused(root):
        # Qt marks every focus scope on the way to the focused control as focused too (the
        # page stack, a layered pane): the control is the last of them in document order, the
        # one inside all the others. An object that cannot be read is passed over with what
        # lies below it; it may be going away.
        found = None
        pending = [root]
        while pending:
            node = pending.pop()
            try:
                if node is not root and node.getState().contains(pyatspi.STATE_FOCUSED):
                    found = node
                children = [child for child in node if child is not None]
            except Exception:
                continue
            pending.extend(reversed(children))
        return found

    def focused_before_listening():
        if heard:
            return False
        def named(desktop):
            return [app for app in desktop if app is not None and app.name == options.app]

        try:
            desktop = pyatspi.Registry.getDesktop(0)
            apps = named(desktop)
            if not apps:
                # The desktop's list of applications is cached, kept up by the registry's
                # announcements: one missed on a loaded machine would hide the application for
                # good, so the list is read afresh.
                desktop.clearCache()
                apps = named(desktop)
        except Exception as failure:
            note("the desktop cannot be read: %s" % failure)
            return True
        if not apps:
            note("no application named %s on the bus (the desktop lists %s)"
                 % (options.app, [getattr(app, "name", None) for app in desktop]))
            sightings.append(None)
            return True
        if not listed:
            listed.append(True)
            print(json.dumps({"listed": True}), flush=True)
        found = innermost_focused(apps[0])
        seen = describe(found) if found is not None else None
        note("%s's focus rests on %s" % (options.app, seen) if seen else "nothing in %s has the focus" % options.app)
        sightings.append(seen)
        if seen is not None and sightings[-3:] == [seen] * 3:
            on_focused(type("Event", (), {"detail1": 1, "source": found})())
            return False
        return True

    pyatspi.Registry.registerEventListener(on_focused, "object:state-changed:focused")
    if options.app:
        GLib.timeout_add(200, focused_before_listening)
    print(json.dumps({"ready": True}), flush=True)

    def stop(*_):
        pyatspi.Registry.stop()
        return False

    signal.signal(signal.SIGTERM, lambda *_: GLib.idle_add(stop))
    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_HUP | GLib.IO_ERR, stop)
    pyatspi.Registry.start()


if __name__ == "__main__":
    main()
