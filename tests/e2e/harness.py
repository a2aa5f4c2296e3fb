"""End-to-end harness: runs the built larkspan binary under Xvfb against the demo dashboard.

A test class owns one `Session` (its own Xvfb display, session bus and, when
asked, a window manager) and one `Dashboard` server. Each test starts the app
with a `Profile` (temporary HOME and XDG folders) and inspects it from outside:
X11 properties, keys and clicks through xdotool, what the dashboard page
reported to the server, and the accessibility tree.

Everything started here is ended by process id and process group, never by
name. The test process makes itself a child subreaper, so helper processes
whose parent died (WebKit's children outliving a killed UI process) are
re-parented to it and are ended at clean-up too.
"""

import atexit
import ctypes
import ctypes.util
import json
import os
import re
import select
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request
from pathlib import Path

SCREEN_WIDTH = 1920
SCREEN_HEIGHT = 1080
SCREEN_SPEC = f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24"

STARTUP_TIMEOUT = 30.0
EXIT_TIMEOUT = 10.0
REPORT_TIMEOUT = 20.0
PORT_BUSY_WAIT = 90.0

HERE = Path(__file__).resolve().parent
SOURCE_ROOT = HERE.parent.parent
A11Y_PROBE = HERE / "a11y_probe.py"
DRAG_SOURCE = SOURCE_ROOT / "tools" / "testpages" / "drag_source.py"

PR_SET_CHILD_SUBREAPER = 36


class HarnessError(Exception):
    """The test environment could not be set up (not a finding about the app)."""


# --- configuration --------------------------------------------------------


def env_path(name, default=None):
    value = os.environ.get(name, "")
    return Path(value) if value else default


class Config:
    """What CTest tells the tests about the build, read from the environment."""

    def __init__(self):
        self.app = env_path("LARKSPAN_E2E_APP")
        self.certificate = env_path("LARKSPAN_E2E_CERT")
        self.origin = os.environ.get("LARKSPAN_E2E_ORIGIN", "https://localhost:47443")
        self.dashboard_script = env_path("LARKSPAN_E2E_DASHBOARD",
                                         SOURCE_ROOT / "tools" / "dashboard" / "server.py")
        self.python = sys.executable

    @property
    def dashboard_port(self):
        return urllib.parse.urlsplit(self.origin).port or 443

    @property
    def cert_dir(self):
        return self.certificate.parent if self.certificate else None

    def fault_binary(self, kind):
        """The fault build next to the app, e.g. kind "version" -> larkspan-fault-version."""
        explicit = env_path("LARKSPAN_E2E_FAULT_" + kind.upper())
        if explicit:
            return explicit
        return self.app.parent / ("larkspan-fault-" + kind) if self.app else None

    def problems_for_app_tests(self):
        """Why the app tests cannot run here, or an empty list."""
        problems = []
        if not self.app or not self.app.is_file():
            problems.append(f"the larkspan binary is not built (LARKSPAN_E2E_APP={self.app})")
        if not self.certificate or not self.certificate.is_file():
            problems.append(f"no demo dashboard certificate (LARKSPAN_E2E_CERT={self.certificate})")
        host = urllib.parse.urlsplit(self.origin).hostname
        if host not in ("localhost", "127.0.0.1"):
            problems.append(f"the app's dashboard origin {self.origin} is not the local demo dashboard")
        return problems


CONFIG = Config()


# --- processes ------------------------------------------------------------


def _become_subreaper():
    libc_name = ctypes.util.find_library("c")
    if not libc_name:
        return
    libc = ctypes.CDLL(libc_name, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


_become_subreaper()
_started = []


def _stat_fields(pid):
    """(parent id, session id) of a live process, or None."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    fields = stat[stat.rindex(")") + 2:].split()
    return int(fields[1]), int(fields[3])


def _live_processes():
    table = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            fields = _stat_fields(int(entry))
            if fields is not None:
                table[int(entry)] = fields
    return table


def family_of(leader_pid):
    """Every live process below leader_pid or in the session it leads.

    Processes we spawn lead their own session, so the session catches helpers
    that were re-parented after a double fork; the parent links catch those
    that left the session.
    """
    table = _live_processes()
    children = {}
    for pid, (parent, _) in table.items():
        children.setdefault(parent, []).append(pid)
    found = {pid for pid, (_, session) in table.items() if session == leader_pid}
    pending = [leader_pid]
    while pending:
        for child in children.get(pending.pop(), []):
            if child not in found:
                pending.append(child)
            found.add(child)
    found.discard(leader_pid)
    return found


def _signal_quietly(send, target, signal_number):
    try:
        send(target, signal_number)
    except (ProcessLookupError, PermissionError):
        pass


def _reap(pids):
    """Collects those of pids that were re-parented to us (we are their subreaper)."""
    for pid in pids:
        try:
            os.waitpid(pid, os.WNOHANG)
        except ChildProcessError:
            pass


def end_process(process, grace=5.0):
    """Ends a process we started and everything it started, by process id."""
    if process in _started:
        _started.remove(process)
    family = family_of(process.pid)
    if process.poll() is None:
        _signal_quietly(os.killpg, process.pid, signal.SIGTERM)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    _signal_quietly(os.killpg, process.pid, signal.SIGKILL)
    family |= family_of(process.pid)
    for pid in family:
        _signal_quietly(os.kill, pid, signal.SIGKILL)
    if process.poll() is None:
        process.wait(grace)
    for stream in (process.stdin, process.stdout, process.stderr):
        if stream:
            stream.close()
    time.sleep(0.05)
    _reap(family)


def spawn(command, env, **kwargs):
    """Starts a command as the leader of a new session (so its group can be ended)."""
    process = subprocess.Popen(command, env=env, start_new_session=True, **kwargs)
    _started.append(process)
    return process


def end_everything():
    for process in list(reversed(_started)):
        end_process(process, grace=2.0)


atexit.register(end_everything)


def read_line(stream_fd, timeout, what):
    """One line from a pipe, or HarnessError after timeout seconds."""
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([stream_fd], [], [], remaining)[0]:
            raise HarnessError(f"timed out waiting for {what}")
        chunk = os.read(stream_fd, 1)
        if not chunk:
            raise HarnessError(f"{what}: the process ended first (read {data!r})")
        data += chunk
    return data.decode().strip()


def wait_until(predicate, timeout, interval=0.1):
    """Polls predicate until it returns a true value (returned) or timeout passes (None)."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            return None
        time.sleep(interval)


# --- display session ------------------------------------------------------


class Session:
    """Xvfb on its own display, a session bus and optionally a window manager."""

    def __init__(self, window_manager=False):
        self.window_manager = window_manager
        self.root = Path(tempfile.mkdtemp(prefix="larkspan-e2e-session-"))
        self.processes = []
        self.display = None
        self.env = None

    def start(self):
        runtime = self.root / "runtime"
        runtime.mkdir(mode=0o700)
        self.display = self._start_xvfb()
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "DISPLAY": self.display,
            "XDG_RUNTIME_DIR": str(runtime),
            "HOME": str(self.root),
            "LANG": "C.UTF-8",
        }
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_session_bus()
        if self.window_manager:
            self._start_window_manager()
        return self

    def _log(self, name):
        return open(self.root / f"{name}.log", "wb")

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            with self._log("xvfb") as log:
                process = spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN_SPEC,
                                 "-nolisten", "tcp", "-noreset"],
                                env=dict(os.environ), pass_fds=(write_end,),
                                stdout=subprocess.DEVNULL, stderr=log)
            os.close(write_end)
            self.processes.append(process)
            number = read_line(read_end, STARTUP_TIMEOUT, "Xvfb's display number")
        finally:
            os.close(read_end)
        return ":" + number

    def _start_session_bus(self):
        with self._log("dbus") as log:
            process = spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                            env=self.env, stdout=subprocess.PIPE, stderr=log)
        self.processes.append(process)
        return read_line(process.stdout.fileno(), STARTUP_TIMEOUT, "the session bus address")

    def _start_window_manager(self):
        with self._log("openbox") as log:
            process = spawn(["openbox", "--sm-disable"], env=self.env,
                            stdout=subprocess.DEVNULL, stderr=log)
        self.processes.append(process)
        if not wait_until(self._window_manager_ready, STARTUP_TIMEOUT):
            raise HarnessError("openbox did not start")

    def _window_manager_ready(self):
        output = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in output

    def run(self, command, check=True, timeout=20):
        """Runs an X client tool on this display; returns its standard output."""
        result = subprocess.run(command, env=self.env, capture_output=True, text=True,
                                timeout=timeout, check=False)
        if check and result.returncode != 0:
            raise HarnessError(f"{command[0]} failed ({result.returncode}): {result.stderr.strip()}")
        return result.stdout

    def stop(self):
        for process in reversed(self.processes):
            end_process(process)
        self.processes.clear()
        shutil.rmtree(self.root, ignore_errors=True)

    # --- windows ----------------------------------------------------------

    def screen_size(self):
        geometry = parse_xwininfo(self.run(["xwininfo", "-root"]))
        return geometry["width"], geometry["height"]

    def visible_windows_of(self, pid):
        """Viewable windows whose _NET_WM_PID is pid."""
        output = self.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], check=False)
        return [int(line) for line in output.split()]

    def window_name(self, window):
        return self.run(["xdotool", "getwindowname", str(window)], check=False).rstrip("\n")

    def window_geometry(self, window):
        return parse_xwininfo(self.run(["xwininfo", "-id", str(window)]))

    def size_hints(self, window):
        return parse_size_hints(self.run(["xprop", "-id", str(window), "WM_NORMAL_HINTS"]))

    def net_wm_state(self, window):
        output = self.run(["xprop", "-id", str(window), "_NET_WM_STATE"], check=False)
        return set(re.findall(r"_NET_WM_STATE_\w+", output))

    def focus(self, window):
        if self.window_manager:
            self.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
        self.run(["xdotool", "windowfocus", "--sync", str(window)], check=False)

    def key(self, window, *keys):
        """Presses key combinations (xdotool names, e.g. "ctrl+q") on the focused window."""
        self.focus(window)
        self.run(["xdotool", "key", "--clearmodifiers", "--delay", "60", *keys])

    def type_text(self, window, text):
        self.focus(window)
        self.run(["xdotool", "type", "--clearmodifiers", "--delay", "40", text])

    def move_pointer(self, x, y):
        self.run(["xdotool", "mousemove", "--sync", str(x), str(y)])

    def click(self, x, y, button=1):
        self.move_pointer(x, y)
        self.run(["xdotool", "click", str(button)])

    def start_drag_source(self, title, *items):
        """A window offering items for dragging ("--files" PATH... or "--text" TEXT);
        returns the process and the centre of its drag area."""
        process = spawn(["/usr/bin/python3", str(DRAG_SOURCE), title, *items], env=self.env,
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        ready = read_line(process.stdout.fileno(), STARTUP_TIMEOUT, "the drag source").split()
        return process, (int(ready[1]), int(ready[2]))

    def drag(self, start, end):
        """Presses the first button at start, moves to end in steps, and releases there."""
        (x0, y0), (x1, y1) = start, end
        self.run(["xdotool", "mousemove", str(x0), str(y0), "sleep", "0.2", "mousedown", "1",
                  "mousemove_relative", "12", "12", "sleep", "0.3", "mousemove", str(x1), str(y1),
                  "sleep", "0.6", "mousemove", str(x1 + 10), str(y1 + 10), "sleep", "0.6", "mouseup", "1"])

    def request_close(self, window):
        """Asks the window to close as a window manager would (WM_DELETE_WINDOW)."""
        send_wm_delete(self.display, window)

    def screenshot(self, path):
        self.run(["import", "-window", "root", str(path)], check=False, timeout=30)

    def accessibility_tree(self, pid):
        """The app's accessibility tree as nested dicts (role, name, states, children)."""
        output = subprocess.run(["/usr/bin/python3", str(A11Y_PROBE), "tree", str(pid)],
                                env=self.env, capture_output=True, text=True, timeout=60)
        if output.returncode != 0:
            raise HarnessError("accessibility probe failed: " + output.stderr.strip())
        return json.loads(output.stdout)

    def accessibility_action(self, pid, path):
        """Performs the first action of the node reached by names along path."""
        output = subprocess.run(["/usr/bin/python3", str(A11Y_PROBE), "activate", str(pid), *path],
                                env=self.env, capture_output=True, text=True, timeout=60)
        if output.returncode != 0:
            raise HarnessError("accessibility action failed: " + output.stderr.strip())


def parse_xwininfo(text):
    fields = {
        "x": r"Absolute upper-left X:\s+(-?\d+)",
        "y": r"Absolute upper-left Y:\s+(-?\d+)",
        "width": r"Width:\s+(\d+)",
        "height": r"Height:\s+(\d+)",
    }
    geometry = {}
    for key, pattern in fields.items():
        match = re.search(pattern, text)
        if not match:
            raise HarnessError(f"xwininfo gave no {key}: {text!r}")
        geometry[key] = int(match.group(1))
    return geometry


def parse_size_hints(text):
    """WM_NORMAL_HINTS as printed by xprop: {"minimum": (w, h), "maximum": (w, h) or None}."""
    hints = {}
    for kind in ("minimum", "maximum"):
        match = re.search(rf"program specified {kind} size: (\d+) by (\d+)", text)
        hints[kind] = (int(match.group(1)), int(match.group(2))) if match else None
    return hints


# --- WM_DELETE_WINDOW through Xlib ---------------------------------------


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_CLIENT_MESSAGE = 33
_CURRENT_TIME = 0


def send_wm_delete(display_name, window):
    """Sends the WM_DELETE_WINDOW protocol message that a close button sends."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_XEvent)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise HarnessError(f"cannot open display {display_name}")
    try:
        event = _XEvent()
        event.xclient.type = _CLIENT_MESSAGE
        event.xclient.window = window
        event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = _CURRENT_TIME
        xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


# --- the demo dashboard ---------------------------------------------------


class Dashboard:
    """The demo dashboard server, talked to over HTTPS with its own certificate."""

    def __init__(self, port, cert_dir):
        self.port = port
        self.cert_dir = Path(cert_dir)
        self.process = None
        self.log_dir = Path(tempfile.mkdtemp(prefix="larkspan-e2e-dashboard-"))
        self._tls = None

    def start(self, port_busy_wait=PORT_BUSY_WAIT):
        """Starts the server; waits up to port_busy_wait seconds while the port is taken."""
        deadline = time.monotonic() + port_busy_wait
        while True:
            error = self._try_start()
            if error is None:
                break
            if "cannot listen" not in error or time.monotonic() > deadline:
                raise HarnessError("the demo dashboard did not start: " + error)
            time.sleep(1.0)
        self._tls = ssl.create_default_context(cafile=str(self.cert_dir / "cert.pem"))
        return self

    def _try_start(self):
        stderr_path = self.log_dir / "dashboard.err"
        with open(stderr_path, "wb") as stderr:
            process = spawn([CONFIG.python, str(CONFIG.dashboard_script), "--port", str(self.port),
                             "--cert-dir", str(self.cert_dir), "--parent-pid", str(os.getpid())],
                            env=dict(os.environ), stdout=subprocess.PIPE, stderr=stderr)
        try:
            line = read_line(process.stdout.fileno(), STARTUP_TIMEOUT, "the dashboard's ready line")
        except HarnessError as error:
            end_process(process)
            return f"{error}; {stderr_path.read_text(errors='replace').strip()}"
        self.port = int(line.split()[1])
        self.process = process
        return None

    def stop(self):
        if self.process:
            end_process(self.process)
            self.process = None
        shutil.rmtree(self.log_dir, ignore_errors=True)

    @property
    def base_url(self):
        return f"https://localhost:{self.port}"

    def fetch(self, path, body=None, headers=None):
        """(status, headers, body bytes) of one request to the server."""
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base_url + path, data=data, headers=dict(headers or {}))
        if data is not None:
            request.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(request, context=self._tls, timeout=30) as response:
                return response.status, response.headers, response.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers, error.read()

    def fetch_json(self, path, body=None):
        status, _, payload = self.fetch(path, body)
        if status != 200:
            raise HarnessError(f"{path} answered {status}: {payload!r}")
        return json.loads(payload)

    def requests(self):
        return self.fetch_json("/__requests")

    def reports(self):
        return [entry["report"] for entry in self.fetch_json("/__reports")]

    def mark(self):
        """A position in the request and report logs; later queries can start there."""
        return {"requests": len(self.requests()), "reports": len(self.reports())}

    def requests_since(self, mark):
        return self.requests()[mark["requests"]:]

    def reports_since(self, mark):
        return self.reports()[mark["reports"]:]

    def wait_for_report(self, predicate, mark, timeout=REPORT_TIMEOUT):
        """The first report after mark that satisfies predicate, or None."""
        return wait_until(lambda: next((r for r in self.reports_since(mark) if predicate(r)), None),
                          timeout, interval=0.2)

    def wait_for_request(self, method, path, mark, timeout=STARTUP_TIMEOUT):
        return wait_until(lambda: next((r for r in self.requests_since(mark)
                                        if r["method"] == method and r["path"] == path), None),
                          timeout, interval=0.2)

    def ask_page(self, name, timeout=REPORT_TIMEOUT, **arguments):
        """Queues a command for the dashboard page and returns the page's answer report."""
        mark = self.mark()
        command_id = self.fetch_json("/__command", dict(arguments, name=name))["id"]
        return self.wait_for_report(lambda r: r.get("command") == command_id, mark, timeout)


# --- the app --------------------------------------------------------------


STAND_IN_BROWSER_SCHEMES = ("http", "https", "mailto", "tel")

# For this test environment only, never the product: there is no GPU under
# Xvfb, and containers here offer no user namespaces for WebKit's sandbox.
TEST_ONLY_ENGINE_SWITCHES = {
    "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
    "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1",
    "LIBGL_ALWAYS_SOFTWARE": "1",
}


class Profile:
    """A temporary HOME with its XDG folders, reusable across app restarts."""

    def __init__(self):
        self.home = Path(tempfile.mkdtemp(prefix="larkspan-e2e-home-"))
        self.dirs = {
            "XDG_DATA_HOME": self.home / ".local" / "share",
            "XDG_CONFIG_HOME": self.home / ".config",
            "XDG_CACHE_HOME": self.home / ".cache",
            "XDG_STATE_HOME": self.home / ".local" / "state",
        }
        for folder in self.dirs.values():
            folder.mkdir(parents=True, exist_ok=True)
        self.opened_log = self.home / "opened-by-default-browser.txt"
        self.opened_log.touch()

    def env(self):
        values = {name: str(path) for name, path in self.dirs.items()}
        values["HOME"] = str(self.home)
        return values

    def install_stand_in_browser(self):
        """Registers, through XDG, a default handler for web, mail and phone
        addresses that only appends each address it is given to opened_log."""
        applications = self.dirs["XDG_DATA_HOME"] / "applications"
        applications.mkdir(parents=True, exist_ok=True)
        script = self.home / "stand-in-browser.sh"
        script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened_log}"\n')
        script.chmod(0o755)
        mime_types = ";".join(f"x-scheme-handler/{scheme}" for scheme in STAND_IN_BROWSER_SCHEMES)
        (applications / "larkspan-stand-in-browser.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Stand-in Browser\n"
            f"Exec={script} %u\nMimeType={mime_types};\nNoDisplay=true\n")
        defaults = "".join(f"x-scheme-handler/{scheme}=larkspan-stand-in-browser.desktop\n"
                           for scheme in STAND_IN_BROWSER_SCHEMES)
        (self.dirs["XDG_CONFIG_HOME"] / "mimeapps.list").write_text("[Default Applications]\n" + defaults)

    def opened_addresses(self):
        return [line for line in self.opened_log.read_text().splitlines() if line]

    def remove(self):
        shutil.rmtree(self.home, ignore_errors=True)


class App:
    """One run of the larkspan binary (or a fault build of it)."""

    def __init__(self, session, profile, binary=None, arguments=()):
        self.session = session
        self.profile = profile
        self.binary = Path(binary or CONFIG.app)
        self.arguments = list(arguments)
        self.output_dir = Path(tempfile.mkdtemp(prefix="larkspan-e2e-app-"))
        self.process = None
        self.returncode = None

    def start(self):
        env = dict(self.session.env)
        env.update(self.profile.env())
        env.update(TEST_ONLY_ENGINE_SWITCHES)
        self.stdout_path = self.output_dir / "stdout"
        self.stderr_path = self.output_dir / "stderr"
        with open(self.stdout_path, "wb") as stdout, open(self.stderr_path, "wb") as stderr:
            self.process = spawn([str(self.binary), *self.arguments], env=env,
                                 stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr)
        return self

    @property
    def pid(self):
        return self.process.pid

    def wait_for_window(self, title="Larkspan", timeout=STARTUP_TIMEOUT):
        """The first visible window of the app with this title, or None (also if the app ended)."""
        def find():
            if self.process.poll() is not None:
                return "ended"
            for window in self.session.visible_windows_of(self.pid):
                if self.session.window_name(window) == title:
                    return window
            return None
        found = wait_until(find, timeout, interval=0.2)
        return None if found == "ended" else found

    def wait_exit(self, timeout=EXIT_TIMEOUT):
        """The exit status, or None if the app is still running after timeout seconds."""
        try:
            self.returncode = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        return self.returncode

    def send_signal(self, signal_number):
        self.process.send_signal(signal_number)

    def stderr(self):
        return self.stderr_path.read_text(errors="replace")

    def stop(self):
        if self.process:
            end_process(self.process)
        shutil.rmtree(self.output_dir, ignore_errors=True)

    def describe(self):
        """The app's output, for failure messages."""
        return f"exit={self.process.poll()} stderr:\n{self.stderr()[-3000:]}"


# --- test base classes ----------------------------------------------------


class AppTestCase:
    """Mixin for unittest.TestCase: one display session and dashboard per class.

    Subclasses set WINDOW_MANAGER. Each test gets self.profile; self.launch()
    starts the app and remembers it for clean-up.
    """

    WINDOW_MANAGER = False

    @classmethod
    def setUpClass(cls):
        problems = CONFIG.problems_for_app_tests()
        if problems:
            raise HarnessError("cannot run the app tests: " + "; ".join(problems))
        cls.session = Session(window_manager=cls.WINDOW_MANAGER)
        cls.dashboard = None
        try:
            cls.session.start()
            cls.dashboard = Dashboard(CONFIG.dashboard_port, CONFIG.cert_dir).start()
        except Exception:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if getattr(cls, "dashboard", None):
            cls.dashboard.stop()
        cls.session.stop()

    def setUp(self):
        self.profile = Profile()
        self.apps = []
        self.addCleanup(self._clean_up_apps)

    def _clean_up_apps(self):
        for app in self.apps:
            app.stop()
        self.profile.remove()

    def launch(self, binary=None, arguments=(), profile=None):
        app = App(self.session, profile or self.profile, binary, arguments).start()
        self.apps.append(app)
        return app

    def launch_with_window(self, **kwargs):
        """Starts the app and waits for its main window and the dashboard's first report."""
        mark = self.dashboard.mark()
        app = self.launch(**kwargs)
        window = app.wait_for_window()
        if window is None:
            self.fail("no window titled \"Larkspan\" appeared; " + app.describe())
        load = self.dashboard.wait_for_report(lambda r: r.get("kind") == "load", mark)
        if load is None:
            self.fail("the dashboard page never reported its load; " + app.describe())
        return app, window, load

    def assert_exits_with(self, app, status, timeout=EXIT_TIMEOUT):
        returncode = app.wait_exit(timeout)
        self.assertIsNotNone(returncode, f"the app is still running after {timeout} s")
        self.assertEqual(returncode, status, app.describe())
