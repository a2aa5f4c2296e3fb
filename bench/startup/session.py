"""What both benchmark drivers share: a private X display and session bus,
fresh per-run user folders, and ending what was started.

Everything started here is ended by process id and process group, never by
name. The driver makes itself a child subreaper, so WebKit helper processes
that outlive a killed UI process are re-parented to it and ended as well.
"""

from dataclasses import dataclass
import contextlib
import ctypes
import ctypes.util
import os
import select
import shutil
import signal
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

SCREEN = "1920x1080x24"
START_TIMEOUT = 15.0
END_GRACE = 3.0
PR_SET_CHILD_SUBREAPER = 36

# The same switches for Larkspan and the baselines: this machine has no GPU,
# and WebKit's sandbox cannot start in this container.
WEBKIT_TEST_SWITCHES = {
    "WEBKIT_DISABLE_COMPOSITING_MODE": "1",
    "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS": "1",
}
# Inherited variables that would point a program at another session.
FOREIGN_SESSION_VARIABLES = (
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "HOME",
    "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
    "G_MESSAGES_DEBUG",
)


class BenchError(Exception):
    """The benchmark could not run (not a figure about the programs)."""


def become_subreaper():
    name = ctypes.util.find_library("c")
    if name:
        ctypes.CDLL(name, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)


def _parent_of(pid):
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    return int(stat[stat.rindex(")") + 2:].split()[1])


def descendants_of(root_pid):
    """Every live process below root_pid, found through /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            parent = _parent_of(int(entry))
            if parent is not None:
                children.setdefault(parent, []).append(int(entry))
    found, pending = [], [root_pid]
    while pending:
        for child in children.get(pending.pop(), []):
            found.append(child)
            pending.append(child)
    return found


def _quietly(send, target, signal_number):
    with contextlib.suppress(ProcessLookupError, PermissionError):
        send(target, signal_number)


def _reap_orphans():
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def spawn(command, env, **kwargs):
    """Starts a command as the leader of a new session, so its group can be ended."""
    return subprocess.Popen(command, env=env, start_new_session=True, **kwargs)


def end_process(process, grace=END_GRACE):
    """Ends a process we started, its process group and every descendant, by id."""
    family = descendants_of(process.pid)
    if process.poll() is None:
        _quietly(os.killpg, process.pid, signal.SIGTERM)
        with contextlib.suppress(subprocess.TimeoutExpired):
            process.wait(grace)
    _quietly(os.killpg, process.pid, signal.SIGKILL)
    for pid in family:
        _quietly(os.kill, pid, signal.SIGKILL)
    if process.poll() is None:
        process.wait(grace)
    _reap_orphans()


def peak_memory_kib(pid):
    """VmHWM of a live process, in KiB."""
    try:
        status = Path(f"/proc/{pid}/status").read_text()
    except OSError as error:
        raise BenchError(f"cannot read the status of process {pid}: {error}") from error
    for line in status.splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    raise BenchError(f"process {pid} reports no VmHWM")


def median(values):
    return statistics.median(values) if values else float("nan")


class Session:
    """A private Xvfb display and session bus, ended when the session closes."""

    def __init__(self):
        self.root = Path(tempfile.mkdtemp(prefix="larkspan-bench-"))
        self.processes = []
        self.display = None
        self.bus = None

    def __enter__(self):
        become_subreaper()
        try:
            self.display = self._start_xvfb()
            self.bus = self._start_bus()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *_):
        self.close()

    def close(self):
        for process in reversed(self.processes):
            end_process(process)
        self.processes.clear()
        shutil.rmtree(self.root, ignore_errors=True)

    def start(self, command, env=None, **kwargs):
        """Starts a helper that lives as long as the session."""
        process = spawn(command, env if env is not None else self.base_env(self.root), **kwargs)
        self.processes.append(process)
        return process

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp"],
                       pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.close(write_end)
            write_end = None
            number = _read_line(read_end, START_TIMEOUT, "Xvfb did not report its display")
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)
        return ":" + number

    def _start_bus(self):
        env = self.base_env(self.root)
        env["DISPLAY"] = self.display
        process = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        address = _read_line(process.stdout.fileno(), START_TIMEOUT, "dbus-daemon did not report its address")
        return address

    def base_env(self, home):
        env = {key: value for key, value in os.environ.items() if key not in FOREIGN_SESSION_VARIABLES}
        env["HOME"] = str(home)
        env.update(WEBKIT_TEST_SWITCHES)
        if self.display:
            env["DISPLAY"] = self.display
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        return env

    @contextlib.contextmanager
    def profile(self):
        """Fresh HOME and XDG folders for one run; yields the environment."""
        home = Path(tempfile.mkdtemp(prefix="run-", dir=self.root))
        env = self.base_env(home)
        for variable, folder in (("XDG_DATA_HOME", ".local/share"), ("XDG_CONFIG_HOME", ".config"),
                                 ("XDG_CACHE_HOME", ".cache"), ("XDG_STATE_HOME", ".local/state"),
                                 ("XDG_RUNTIME_DIR", "runtime")):
            path = home / folder
            path.mkdir(parents=True, mode=0o700)
            env[variable] = str(path)
        try:
            yield env
        finally:
            shutil.rmtree(home, ignore_errors=True)


def _read_line(fd, timeout, failure):
    """One line from a pipe, waiting at most timeout seconds."""
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        remaining = deadline - time.monotonic()
        if remaining <= 0 or not select.select([fd], [], [], remaining)[0]:
            raise BenchError(failure)
        chunk = os.read(fd, 256)
        if not chunk:
            raise BenchError(failure)
        data += chunk
    return data.decode().strip()


@dataclass
class Program:
    name: str
    path: Path


def programs_of(app, baseline, baseline_only, app_target):
    """Larkspan's program (unless only the baseline is measured) and the baseline's, both checked to exist."""
    programs = [Program("baseline", baseline)]
    if not baseline_only:
        if app is None or not app.is_file():
            raise BenchError(f"the {app_target} program is not built ({app}); use --baseline-only "
                             "to measure the baseline alone")
        programs.insert(0, Program("larkspan", app))
    for program in programs:
        if not program.path.is_file():
            raise BenchError(f"{program.name}: no such program {program.path}")
    return programs


def alternating(programs, runs):
    """Pairs in turn order A B, B A, A B, ... so drift over the run hits both alike."""
    for index in range(runs):
        yield from (programs if index % 2 == 0 else list(reversed(programs)))


def pair_ratios(results, cost):
    """Larkspan's cost over the baseline's, for each pair of runs made back to back."""
    ratios = []
    for first, second in zip(results[0::2], results[1::2]):
        by_name = {first.program: first, second.program: second}
        if set(by_name) == {"larkspan", "baseline"}:
            ratios.append(cost(by_name["larkspan"]) / cost(by_name["baseline"]))
    return ratios


def load_average():
    return " ".join(f"{value:.1f}" for value in os.getloadavg())
