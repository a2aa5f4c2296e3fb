#!/usr/bin/env python3
"""Start-up benchmark: Larkspan against a bare WebKitGTK window, in one run.

Starts a private Xvfb display, a session bus and the demo dashboard once, then
runs both programs alternately (A B, B A, ...) with fresh HOME and XDG folders
each time. For every run it measures:
  - start-up: from just before the process is started to the moment the
    dashboard server receives the page's "load" report (the server stamps it);
  - peak memory: VmHWM of the UI process, read from /proc just before ending it.
It prints every run, both medians, their ratio and whether the goals hold:
Larkspan within 1.10x of the baseline's start-up time and within 10 MiB of its
peak memory.
"""

import argparse
import http.client
import json
import os
import ssl
import subprocess
import sys
import time
import urllib.parse
from dataclasses import dataclass
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from session import (BenchError, Session, alternating, end_process, load_average, median, pair_ratios,  # noqa: E402
                     peak_memory_kib, programs_of, spawn)

TIME_RATIO_GOAL = 1.10
MEMORY_GOAL_MIB = 10.0
POLL_SECONDS = 0.05
DASHBOARD_READY_TIMEOUT = 15.0
KIB_PER_MIB = 1024.0


@dataclass
class Run:
    program: str
    load_ms: float
    peak_kib: int


class Dashboard:
    """The demo dashboard server, and a kept-alive HTTPS connection to read its reports."""

    def __init__(self, session, script, origin, cert_dir, port_wait):
        address = urllib.parse.urlsplit(origin)
        if address.scheme != "https" or not address.hostname:
            raise BenchError(f"the dashboard origin {origin} is not an HTTPS origin")
        self.origin = origin
        self.host = address.hostname
        self.port = address.port or 443
        self.tls = ssl.create_default_context(cafile=str(cert_dir / "cert.pem"))
        self.process = self._start(session, script, cert_dir, port_wait)
        self.connection = None

    def _start(self, session, script, cert_dir, port_wait):
        """Starts the server; while its port is taken (another run), waits and retries."""
        deadline = time.monotonic() + port_wait
        log_path = session.root / "dashboard-stderr.txt"
        while True:
            # Standard error goes to a file: a pipe nobody reads could stall the server.
            with open(log_path, "wb") as log:
                process = session.start([sys.executable, str(script), "--cert-dir", str(cert_dir), "--port",
                                         str(self.port), "--parent-pid", str(os.getpid())],
                                        stdout=subprocess.PIPE, stderr=log, text=True)
            line = process.stdout.readline().strip()
            if line.startswith("ready "):
                return process
            process.wait()
            problem = tail(log_path) if log_path.stat().st_size else f"exit status {process.returncode}"
            session.processes.remove(process)
            end_process(process)
            if time.monotonic() > deadline:
                raise BenchError(f"the demo dashboard did not start: {problem}")
            print(f"waiting for the dashboard port {self.port}: {problem}", file=sys.stderr, flush=True)
            time.sleep(2.0)

    def reports(self):
        for attempt in (1, 2):
            try:
                if self.connection is None:
                    self.connection = http.client.HTTPSConnection(self.host, self.port, context=self.tls,
                                                                  timeout=DASHBOARD_READY_TIMEOUT)
                self.connection.request("GET", "/__reports")
                response = self.connection.getresponse()
                body = response.read()
                if response.status != 200:
                    raise BenchError(f"GET /__reports answered {response.status}")
                return json.loads(body)
            except (OSError, http.client.HTTPException):
                self.connection = None
                if attempt == 2:
                    raise
        return []

    def last_seq(self):
        entries = self.reports()
        return entries[-1]["seq"] if entries else 0

    def load_report_after(self, seq):
        """The first "load" report newer than seq (the record: seq, time, report), or None."""
        for entry in self.reports():
            if entry["seq"] > seq and entry["report"].get("kind") == "load":
                return entry
        return None


def measure_once(session, dashboard, program, settle, timeout):
    with session.profile() as env:
        log_path = Path(env["HOME"]) / "stderr.txt"
        after = dashboard.last_seq()
        with open(log_path, "wb") as log:
            started = time.time()
            process = spawn([str(program.path)], env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=log)
        try:
            report = wait_for_load(dashboard, process, after, timeout, program.name, log_path)
            page = report["report"].get("href", "")
            if not page.startswith(dashboard.origin + "/dashboard"):
                raise BenchError(f"{program.name} reported a load of {page!r}, not the dashboard")
            time.sleep(settle)
            if process.poll() is not None:
                raise BenchError(f"{program.name} ended (status {process.returncode}) after the page loaded:"
                                 f" {tail(log_path)}")
            peak = peak_memory_kib(process.pid)
        finally:
            end_process(process)
        return Run(program.name, 1000.0 * (report["time"] - started), peak)


def wait_for_load(dashboard, process, after, timeout, name, log_path):
    deadline = time.monotonic() + timeout
    while True:
        report = dashboard.load_report_after(after)
        if report is not None:
            return report
        if process.poll() is not None:
            raise BenchError(f"{name} ended (status {process.returncode}) before the page loaded: {tail(log_path)}")
        if time.monotonic() > deadline:
            raise BenchError(f"{name}: no load report within {timeout:.0f} s: {tail(log_path)}")
        time.sleep(POLL_SECONDS)


def tail(path, lines=5):
    try:
        text = Path(path).read_text(errors="replace").strip().splitlines()
    except OSError:
        return "(no output)"
    return " | ".join(text[-lines:]) or "(no output)"


def print_summary(results, names):
    print()
    print(f"{'program':<10} {'runs':>4} {'median start-up ms':>19} {'median VmHWM MiB':>17}")
    medians = {}
    for name in names:
        runs = [run for run in results if run.program == name]
        medians[name] = (median([run.load_ms for run in runs]), median([run.peak_kib for run in runs]) / KIB_PER_MIB)
        print(f"{name:<10} {len(runs):>4} {medians[name][0]:>19.1f} {medians[name][1]:>17.1f}")
    if "larkspan" not in medians:
        return
    app_ms, app_mib = medians["larkspan"]
    base_ms, base_mib = medians["baseline"]
    ratio = app_ms / base_ms
    difference = app_mib - base_mib
    best_ratio = (min(run.load_ms for run in results if run.program == "larkspan") /
                  min(run.load_ms for run in results if run.program == "baseline"))
    print()
    print(f"start-up ratio larkspan/baseline (medians): {ratio:.3f} (goal <= {TIME_RATIO_GOAL:.2f}): "
          f"{'met' if ratio <= TIME_RATIO_GOAL else 'MISSED'}")
    print(f"  median of the back-to-back pair ratios: {median(pair_ratios(results, lambda run: run.load_ms)):.3f}")
    print(f"  ratio of the fastest runs:              {best_ratio:.3f}")
    print(f"peak memory larkspan - baseline: {difference:+.1f} MiB (goal <= {MEMORY_GOAL_MIB:.0f} MiB): "
          f"{'met' if difference <= MEMORY_GOAL_MIB else 'MISSED'}")


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--app", type=Path, help="the larkspan binary (built with the demo dashboard's origin)")
    parser.add_argument("--baseline", type=Path, required=True, help="the larkspan_startup_baseline binary")
    parser.add_argument("--origin", default="https://localhost:47443", help="the dashboard origin both were built for")
    parser.add_argument("--cert-dir", type=Path, required=True, help="the demo dashboard's cert.pem and key.pem")
    parser.add_argument("--dashboard", type=Path,
                        default=Path(__file__).resolve().parents[2] / "tools" / "dashboard" / "server.py")
    parser.add_argument("--runs", type=int, default=10, help="measured runs of each program (default 10)")
    parser.add_argument("--warmup", type=int, default=1, help="unmeasured runs of each first (default 1)")
    parser.add_argument("--settle", type=float, default=0.5,
                        help="seconds to wait after the load report before reading VmHWM (default 0.5)")
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds one start-up may take")
    parser.add_argument("--port-wait", type=float, default=120.0,
                        help="seconds to wait while the dashboard port is taken")
    parser.add_argument("--baseline-only", action="store_true", help="measure the baseline alone")
    arguments = parser.parse_args(argv)
    if arguments.runs < 1 or arguments.warmup < 0:
        parser.error("--runs must be at least 1 and --warmup at least 0")
    return arguments


def main(argv=None):
    arguments = parse_arguments(argv)
    try:
        programs = programs_of(arguments.app, arguments.baseline, arguments.baseline_only, "larkspan")
        with Session() as session:
            dashboard = Dashboard(session, arguments.dashboard, arguments.origin, arguments.cert_dir,
                                  arguments.port_wait)
            print(f"start-up: process start -> dashboard load report ({arguments.origin}/dashboard); "
                  f"peak memory = VmHWM of the UI process; display {session.display}; "
                  f"load average {load_average()}")
            for _ in range(arguments.warmup):
                for program in programs:
                    measure_once(session, dashboard, program, arguments.settle, arguments.timeout)
            results = []
            for program in alternating(programs, arguments.runs):
                run = measure_once(session, dashboard, program, arguments.settle, arguments.timeout)
                results.append(run)
                print(f"  {run.program:<10} {run.load_ms:8.1f} ms  {run.peak_kib / KIB_PER_MIB:7.1f} MiB", flush=True)
            print_summary(results, [program.name for program in programs])
            print(f"load average at the end: {load_average()}")
    except BenchError as error:
        print(f"start-up benchmark: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
