"""Drives the real tavero_app and reads it the way a screen reader does: over AT-SPI.

Everything runs in a host of its own (a network and mount namespace made by `unshare`):
a private /tmp, the name the app's build points at (api.tavero.in) resolving to 127.0.0.1,
a certificate directory that trusts only the test's own CA, and one software network cable
so that the app sees a link. In there the test starts Xvfb, a private D-Bus session (the
AT-SPI bus is activated from it), the scripted service and the app; it presses keys with
xdotool and reads the accessible tree from this process with the Atspi bindings.

    with IsolatedDesk(app_program, display=150) as desk:
        desk.start_app()
        field = desk.wait_for(lambda: desk.find(role="password text"))

Run a script that uses it through `enter_isolated_host()` first (it re-executes the script
inside the namespace).
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from scripted_desk_service import ScriptedDeskService  # noqa: E402

ISOLATED_FLAG = "TAVERO_A11Y_ISOLATED"
SERVICE_HOST = "api.tavero.in"  # the origin the test build's app talks to


def enter_isolated_host():
    """Re-executes this script in new network, mount and process namespaces (as root, or as
    the mapped root of a new user namespace), unless it already runs in them. Whatever it
    starts ends with it: the process namespace goes when the script does."""
    if os.environ.get(ISOLATED_FLAG) == "1":
        return
    command = ["unshare", "--net", "--mount", "--pid", "--mount-proc", "--fork", "--kill-child"]
    if os.geteuid() != 0:
        command[1:1] = ["--user", "--map-root-user"]
    environment = dict(os.environ, **{ISOLATED_FLAG: "1"})
    completed = subprocess.run(command + [sys.executable] + sys.argv, env=environment)
    sys.exit(completed.returncode)


def _run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _make_private_host(work):
    """Inside the namespace: the hosts file and a network link."""
    _run("ip", "link", "set", "lo", "up")
    # A cable in software, up at both ends with an address: the app's link query says
    # "ethernet", so a refresh goes to the network (which, here, is the loopback).
    _run("ip", "link", "add", "tva0", "type", "veth", "peer", "name", "tva1")
    _run("ip", "addr", "add", "192.0.2.1/24", "dev", "tva0")
    _run("ip", "link", "set", "tva0", "up")
    _run("ip", "link", "set", "tva1", "up")
    hosts = os.path.join(work, "hosts")
    with open(hosts, "w", encoding="ascii") as out:
        out.write("127.0.0.1 localhost\n127.0.0.1 %s\n" % SERVICE_HOST)
    _run("mount", "--bind", hosts, "/etc/hosts")


def _make_certificates(work):
    """A CA and a certificate for the service's name; returns (cert, key, trust dir)."""
    ca_key, ca_cert = os.path.join(work, "ca.key"), os.path.join(work, "ca.pem")
    key, csr, cert = (os.path.join(work, name) for name in ("server.key", "server.csr", "server.pem"))
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _run("openssl", "req", "-x509", *ec, "-keyout", ca_key, "-out", ca_cert, "-days", "2",
         "-subj", "/CN=Tavero a11y test CA")
    _run("openssl", "req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=" + SERVICE_HOST)
    extensions = os.path.join(work, "server.ext")
    with open(extensions, "w", encoding="ascii") as out:
        out.write("subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\n" % SERVICE_HOST)
    _run("openssl", "x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key, "-CAcreateserial",
         "-out", cert, "-days", "2", "-extfile", extensions)
    trust = os.path.join(work, "trust")
    os.makedirs(trust)
    shutil.copy(ca_cert, os.path.join(trust, "tavero-a11y-ca.pem"))
    _run("openssl", "rehash", trust)
    return cert, key, trust


_HOST = {}


def _private_tmp(keep_visible):
    """A private /tmp (X sockets and locks, data folders), in which the folders of
    `keep_visible` that lie under the real /tmp (a checkout there, say) stay where they are."""
    tops = sorted({os.path.join("/tmp", os.path.relpath(os.path.realpath(path), "/tmp").split(os.sep)[0])
                   for path in keep_visible if os.path.realpath(path).startswith("/tmp/")})
    if tops:  # the real /tmp, seen at /mnt in this mount namespace only
        os.makedirs("/mnt", exist_ok=True)
        _run("mount", "--bind", "/tmp", "/mnt")
    _run("mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp")
    for top in tops:
        os.makedirs(top)
        _run("mount", "--bind", os.path.join("/mnt", os.path.relpath(top, "/tmp")), top)


def _isolated_host_prepared(keep_visible):
    """Makes the private host once per process; returns the service's certificate and key."""
    if not _HOST:
        _run("mount", "--make-rprivate", "/")
        _private_tmp(keep_visible)
        work = tempfile.mkdtemp(prefix="tavero-a11y-")
        _make_private_host(work)
        cert, key, trust = _make_certificates(work)
        _run("mount", "--bind", trust, "/etc/ssl/certs")
        _HOST.update(cert=cert, key=key)
    return _HOST["cert"], _HOST["key"]


def wait_for(condition, timeout=20.0, what="the condition"):
    """Polls `condition` until it returns something true and returns that; fails after
    `timeout` seconds, saying `what` (a text, or a function that makes it then)."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
        except gi.repository.GLib.Error as error:  # an object went away while being read
            last_error = error
        while GLib.MainContext.default().iteration(False):  # deliver the bus's events
            pass
        if time.monotonic() > deadline:
            told = what() if callable(what) else what
            raise AssertionError("timed out waiting for %s%s" % (told, " (%s)" % last_error if last_error else ""))
        time.sleep(0.05)


class Node:
    """A plain snapshot of one accessible object, read once."""

    def __init__(self, accessible):
        self.accessible = accessible
        self.role = accessible.get_role_name()
        self.name = accessible.get_name() or ""
        self.description = accessible.get_description() or ""
        states = accessible.get_state_set()
        self.showing = states.contains(Atspi.StateType.SHOWING)
        self.visible = states.contains(Atspi.StateType.VISIBLE)
        self.focused = states.contains(Atspi.StateType.FOCUSED)
        self.selected = states.contains(Atspi.StateType.SELECTED)
        self.selectable = states.contains(Atspi.StateType.SELECTABLE)
        self.states = states

    def children(self):
        count = self.accessible.get_child_count()
        children = (self.accessible.get_child_at_index(i) for i in range(count))
        return [Node(child) for child in children if child is not None]  # None: gone meanwhile

    def key_bindings(self):
        """The key binding of each action the object offers (AT-SPI's Action interface)."""
        action = self.accessible.get_action_iface()
        if action is None:
            return []
        return [action.get_key_binding(i) for i in range(action.get_n_actions())]

    def __repr__(self):
        flags = "".join(flag for flag, on in (("S", self.showing), ("F", self.focused), ("*", self.selected)) if on)
        return "<%s %r %r %s>" % (self.role, self.name, self.description, flags)


class IsolatedDesk:
    """Xvfb, a private D-Bus session with the AT-SPI bus, the scripted service and the app,
    in the isolated host. Use as a context manager, once per process (the Atspi library
    stays bound to the first bus it reads); everything it started ends with it. Apps can be
    started and stopped in turn inside it."""

    def __init__(self, app_program, display, service=None):
        if os.environ.get(ISOLATED_FLAG) != "1":
            raise RuntimeError("call enter_isolated_host() first")
        self.app_program = app_program
        self.display = ":%d" % display
        self.service = service or ScriptedDeskService()
        self.processes = []
        self.app = None
        self.app_stderr = []
        self._stderr_thread = None

    # -- set-up -------------------------------------------------------------------------

    def __enter__(self):
        cert, key = _isolated_host_prepared([self.app_program, os.path.dirname(os.path.abspath(__file__))])
        self.work = tempfile.mkdtemp(prefix="desk-")  # a fresh data folder for each app
        self.service.start(cert, key, port=443)

        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ)
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "SESSION_MANAGER"):
            self.env.pop(name, None)
        self.env.update({
            "DISPLAY": self.display,
            "XDG_RUNTIME_DIR": runtime,
            "HOME": self.work,
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "NO_AT_BRIDGE": "0",
        })
        self._start_xvfb()
        self._start_session_bus()
        # This process reads the bus: its own environment names the same display and bus.
        os.environ.update({k: self.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        Atspi.init()
        return self

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1400x1000x24", "-nolisten", "tcp",
                                 # without it the server resets whenever its last client leaves
                                 # (Atspi.init() and xdotool come and go), and a client that
                                 # connects meanwhile fails
                                 "-noreset",
                                 "-displayfd", str(write_end)], pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.processes.append(xvfb)
        with os.fdopen(read_end) as ready:  # Xvfb writes its display number once it accepts clients
            if not ready.readline().strip():
                raise RuntimeError("Xvfb did not start on %s" % self.display)

    def _start_session_bus(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                "--address=unix:dir=" + self.work], stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, env=self.env, text=True)
        self.processes.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_app(self):
        """Starts tavero_app with a data folder of its own (nothing signed in) and waits until
        its window and its accessible application show. One app at a time."""
        self.env["XDG_DATA_HOME"] = tempfile.mkdtemp(prefix="data-", dir=self.work)
        self.app_stderr = []
        self.app = subprocess.Popen([self.app_program], env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, text=True)
        self.processes.append(self.app)
        self._stderr_thread = threading.Thread(target=self._collect_stderr, daemon=True)
        self._stderr_thread.start()
        self.window = wait_for(self._window_id, timeout=30,
                               what=lambda: "the app's window (app %s; its stderr: %s)" % (
                                   "running" if self.app.poll() is None else "ended with %s" % self.app.returncode,
                                   " | ".join(self.app_stderr[-10:]) or "nothing"))
        _run("xdotool", "windowfocus", "--sync", self.window)
        return wait_for(self.application, timeout=30, what="the app on the AT-SPI bus")

    def stop_app(self):
        """Ends the app (as a window manager's close would not: at once) and waits for it."""
        if self.app and self.app.poll() is None:
            self.app.terminate()
            self.app.wait(timeout=10)
        self.processes.remove(self.app)
        self.app = None

    def _collect_stderr(self):
        for line in self.app.stderr:
            self.app_stderr.append(line.rstrip("\n"))

    def _window_id(self):
        if self.app.poll() is not None:  # it will not open a window now: say why at once
            self._stderr_thread.join(timeout=5)  # its last lines
            raise AssertionError("the app ended with %s before its window showed; its stderr: %s" % (
                self.app.returncode, " | ".join(self.app_stderr[-10:]) or "nothing"))
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid)],
                               env=self.env, capture_output=True, text=True)
        ids = found.stdout.split()
        return ids[-1] if ids else None

    # -- reading the bus ----------------------------------------------------------------

    def application(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == self.app.pid:
                app.set_cache_mask(Atspi.Cache.NONE)  # every read asks the app
                return app
        return None

    def root(self):
        return Node(self.application())

    def walk(self, node=None, showing_only=False):
        """Every object below `node` (default: the app), depth first, in child order."""
        node = node or self.root()
        for child in node.children():
            if showing_only and not child.showing:
                continue
            yield child
            yield from self.walk(child, showing_only)

    def find_all(self, role=None, name=None, showing_only=True, under=None):
        return [n for n in self.walk(under, showing_only)
                if (role is None or n.role == role) and (name is None or n.name == name)]

    def find(self, role=None, name=None, showing_only=True, under=None):
        found = self.find_all(role, name, showing_only, under)
        return found[0] if found else None

    def focused(self):
        """The innermost object with the focused state (its containers may carry it too)."""
        found = None
        for node in self.walk(showing_only=True):
            if node.focused:
                found = node
        return found

    def dump(self, node=None, depth=0, out=None):
        """The tree as indented text, for failure messages."""
        lines = out if out is not None else []
        try:
            node = node or self.root()
            for child in node.children():
                lines.append("  " * depth + repr(child))
                self.dump(child, depth + 1, lines)
        except gi.repository.GLib.Error as error:
            lines.append("  " * depth + "(gone while read: %s)" % error)
        return "\n".join(lines) if out is None else None

    # -- driving it ---------------------------------------------------------------------

    def keys(self, *keys):
        """Presses each key (xdotool names: "Tab", "ctrl+r", "KP_Enter") on the app's window."""
        subprocess.run(["xdotool", "key", "--clearmodifiers", "--delay", "30", *keys], env=self.env, check=True)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "20", text], env=self.env, check=True)

    def hover(self, node):
        """Moves the pointer onto the middle of an object."""
        extents = node.accessible.get_extents(Atspi.CoordType.SCREEN)
        subprocess.run(["xdotool", "mousemove", "--sync", str(extents.x + extents.width // 2),
                        str(extents.y + extents.height // 2)], env=self.env, check=True)

    def wait_for(self, condition, timeout=20.0, what="the condition"):
        return wait_for(condition, timeout, what)

    def listen(self, event_type):
        """Collects the app's events of one kind ("object:text-changed") as (type, detail,
        any_data) from now on; wait_for delivers them. Returns the list that fills."""
        heard = []

        def on_event(event):
            if event.source is not None and event.source.get_process_id() == self.app.pid:
                heard.append((event.type, event.detail1, event.any_data))

        listener = Atspi.EventListener.new(on_event)
        listener.register(event_type)
        self._listeners = getattr(self, "_listeners", []) + [listener]
        return heard

    # -- tear-down ----------------------------------------------------------------------

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.service.stop()
        return False


def main_json(value):
    """Compact JSON text, for logs."""
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))
