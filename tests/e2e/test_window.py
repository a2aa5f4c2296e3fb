"""The main window, exit status and start-up failures of the built app, under Xvfb
without a window manager (so X geometry is exactly what the app asked for)."""

import os
import re
import signal
import tempfile
import time
import unittest

import harness
from harness import CONFIG, SCREEN_HEIGHT, SCREEN_WIDTH, wait_until

CONTENT_WIDTH = 1200
CONTENT_HEIGHT = 820
MIN_WIDTH = 920
MIN_HEIGHT = 600

PANIC_HEADER = re.compile(r"^thread '(?P<thread>[^']+)' panicked at (?P<file>[^\s:]+):(?P<line>\d+):(?P<column>\d+):$",
                          re.MULTILINE)
UNWRAP_ERROR = "called `Result::unwrap()` on an `Err` value: "
FAULT_TIMEOUT = 30.0


class MainWindowTest(harness.AppTestCase, unittest.TestCase):
    WINDOW_MANAGER = False

    def test_exactly_one_window_titled_larkspan_loads_the_dashboard(self):
        mark = self.dashboard.mark()
        app, window, _ = self.launch_with_window()
        self.assertIsNotNone(self.dashboard.wait_for_request("GET", "/dashboard", mark),
                             "the dashboard server never saw GET /dashboard")
        time.sleep(1.0)  # a second window would have had time to appear
        titles = [self.session.window_name(w) for w in self.session.visible_windows_of(app.pid)]
        self.assertEqual(titles, ["Larkspan"])

    def test_window_is_1200_by_820_and_centred_on_the_screen(self):
        _, window, _ = self.launch_with_window()
        screen_width, screen_height = self.session.screen_size()
        self.assertEqual((screen_width, screen_height), (SCREEN_WIDTH, SCREEN_HEIGHT))
        expected = {
            "x": (screen_width - CONTENT_WIDTH) // 2,
            "y": (screen_height - CONTENT_HEIGHT) // 2,
            "width": CONTENT_WIDTH,
            "height": CONTENT_HEIGHT,
        }
        # GTK may place the window in a second step after mapping it.
        wait_until(lambda: self.session.window_geometry(window) == expected, 5.0)
        self.assertEqual(self.session.window_geometry(window), expected)

    def test_size_hints_carry_the_minimum_and_no_maximum(self):
        _, window, _ = self.launch_with_window()
        hints = self.session.size_hints(window)
        self.assertEqual(hints["minimum"], (MIN_WIDTH, MIN_HEIGHT))
        self.assertIsNone(hints["maximum"])

    def test_closing_the_window_ends_the_app_with_status_0(self):
        app, window, _ = self.launch_with_window()
        self.session.request_close(window)
        self.assert_exits_with(app, 0)

    def test_termination_signals_end_the_app_with_status_0(self):
        for signal_number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=signal_number.name):
                app, _, _ = self.launch_with_window()
                app.send_signal(signal_number)
                self.assert_exits_with(app, 0)
                app.stop()

    def test_command_line_arguments_are_ignored(self):
        mark = self.dashboard.mark()
        app, window, _ = self.launch_with_window(
            arguments=["--help", "--version", "https://example.invalid/", "/tmp/no-such-file", "-v"])
        self.assertIsNotNone(self.dashboard.wait_for_request("GET", "/dashboard", mark))
        self.assertEqual(self.session.window_geometry(window)["width"], CONTENT_WIDTH)
        self.assertIsNone(app.process.poll(), "the app ended on its own: " + app.describe())
        self.session.request_close(window)
        self.assert_exits_with(app, 0)

    def test_files_dropped_on_the_dashboard_stay_with_the_shell(self):
        _, window, _ = self.launch_with_window()
        geometry = self.session.window_geometry(window)
        centre = (geometry["x"] + geometry["width"] // 2, geometry["y"] + geometry["height"] // 2)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "quarterly report.csv")
            with open(path, "w", encoding="utf-8") as file:
                file.write("quarter,total\n")
            # Files from another program: the page hears nothing and stays on the dashboard.
            source, grip = self.session.start_drag_source("Drag source files", "--files", path)
            mark = self.dashboard.mark()
            self.session.drag(grip, centre)
            harness.end_process(source)
            state = self.dashboard.ask_page("report-state")
            self.assertIsNotNone(state, "the dashboard page stopped answering after the drop")
            self.assertEqual(state["href"], f"{CONFIG.origin}/dashboard")
            self.assertEqual([r for r in self.dashboard.reports_since(mark) if r.get("kind") == "drag"], [])

        # The same gesture with text does reach the page, so the drag itself works.
        source, grip = self.session.start_drag_source("Drag source text", "--text", "plain words")
        mark = self.dashboard.mark()
        self.session.drag(grip, centre)
        harness.end_process(source)
        heard = self.dashboard.wait_for_report(lambda r: r.get("kind") == "drag", mark)
        self.assertIsNotNone(heard, "a text drag never reached the page")

    def test_cookie_and_local_storage_survive_a_restart(self):
        first, window, load = self.launch_with_window()
        self.assertFalse(load["cookieReturned"], "a fresh profile already had the dashboard's cookie")
        self.assertEqual(load["visits"], 1)
        time.sleep(1.0)  # let the network process write its cookie store
        self.session.request_close(window)
        self.assert_exits_with(first, 0)

        mark = self.dashboard.mark()
        _, _, load = self.launch_with_window()
        self.assertTrue(load["cookieReturned"], "the dashboard's cookie was not sent after a restart")
        self.assertEqual(load["visits"], 2, "local storage did not survive a restart")
        request = self.dashboard.wait_for_request("GET", "/dashboard", mark)
        self.assertIn("larkspan_demo_session=", request["cookie"] or "")


class StartupFailureTest(harness.AppTestCase, unittest.TestCase):
    """Each fault build fails start-up in one way: report, status 101, no window."""

    WINDOW_MANAGER = False

    def run_fault_build(self, kind):
        binary = CONFIG.fault_binary(kind)
        if binary is None or not binary.is_file():
            self.fail(f"the fault build larkspan-fault-{kind} is not built ({binary})")
        app = self.launch(binary=binary)
        windows_seen = []

        def ended():
            windows_seen.extend(self.session.visible_windows_of(app.pid))
            return app.process.poll() is not None

        wait_until(ended, FAULT_TIMEOUT, interval=0.05)
        self.assert_exits_with(app, 101, timeout=1.0)
        shown = sorted({self.session.window_name(w) or str(w) for w in windows_seen})
        self.assertEqual(windows_seen, [], f"windows were shown before the start-up failure: {shown}")
        return app.stderr()

    def panic_reports(self, stderr):
        """(thread, file, message first line) of every abnormal-termination report."""
        reports = []
        for match in PANIC_HEADER.finditer(stderr):
            rest = stderr[match.end():].lstrip("\n")
            reports.append((match["thread"], match["file"], rest.split("\n", 1)[0]))
        return reports

    def test_bad_version_text_reports_twice_and_exits_101(self):
        stderr = self.run_fault_build("version")
        reports = self.panic_reports(stderr)
        self.assertTrue(reports, "no abnormal-termination report:\n" + stderr)
        worker_thread, _, message = reports[0]
        self.assertNotEqual(worker_thread, "main", "the first report must name the worker thread")
        self.assertTrue(message.startswith(UNWRAP_ERROR), stderr)
        self.assertGreater(len(message), len(UNWRAP_ERROR), "the parser's description is missing")
        after_worker_report = stderr[stderr.index(message) + len(message):].strip()
        self.assertTrue(after_worker_report, "the line about the application context is missing:\n" + stderr)

    def test_worker_thread_that_cannot_be_created_exits_101(self):
        stderr = self.run_fault_build("spawn")
        reports = self.panic_reports(stderr)
        self.assertEqual(len(reports), 1, stderr)
        thread, file, message = reports[0]
        self.assertEqual(thread, "main")
        self.assertRegex(file, r"src/lib\b")
        self.assertRegex(message, r"^unable to create thread with 8MiB stack: \S")

    def test_facility_that_fails_to_initialise_exits_101(self):
        stderr = self.run_fault_build("facility")
        reports = self.panic_reports(stderr)
        self.assertEqual(len(reports), 1, stderr)
        thread, file, message = reports[0]
        self.assertEqual(thread, "main")
        self.assertRegex(file, r"src/lib\b")
        self.assertRegex(message, r"error while running .*: \S")

    def test_window_that_cannot_be_created_exits_101(self):
        stderr = self.run_fault_build("window")
        self.assertRegex(stderr, r"Failed to setup app: \S", stderr)


if __name__ == "__main__":
    unittest.main()
