"""The demo dashboard server on its own (no app): certificate, page, cookie, test endpoints."""

import os
import re
import signal
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

import harness
from harness import CONFIG, Dashboard


def run_dashboard_command(*arguments, timeout=60):
    return subprocess.run([CONFIG.python, str(CONFIG.dashboard_script), *arguments],
                          capture_output=True, text=True, timeout=timeout, check=False)


class CertificateTest(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="larkspan-e2e-cert-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(self.folder)], check=False)

    def test_make_cert_only_writes_a_localhost_certificate_and_a_private_key(self):
        result = run_dashboard_command("--cert-dir", str(self.folder / "certs"), "--make-cert-only")
        self.assertEqual(result.returncode, 0, result.stderr)
        cert = Path(result.stdout.strip())
        self.assertEqual(cert, self.folder / "certs" / "cert.pem")
        key = cert.with_name("key.pem")
        self.assertTrue(cert.read_text().startswith("-----BEGIN CERTIFICATE-----"))
        self.assertEqual(key.stat().st_mode & 0o777, 0o600)
        names = subprocess.run(["openssl", "x509", "-in", str(cert), "-noout", "-ext", "subjectAltName"],
                               capture_output=True, text=True, check=True).stdout
        self.assertIn("DNS:localhost", names)
        self.assertIn("IP Address:127.0.0.1", names)

    def test_an_existing_certificate_is_kept(self):
        folder = str(self.folder / "certs")
        first = run_dashboard_command("--cert-dir", folder, "--make-cert-only")
        before = Path(first.stdout.strip()).read_bytes()
        second = run_dashboard_command("--cert-dir", folder, "--make-cert-only")
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertEqual(Path(second.stdout.strip()).read_bytes(), before)


class DashboardServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cert_dir = Path(tempfile.mkdtemp(prefix="larkspan-e2e-cert-"))
        cls.dashboard = Dashboard(0, cls.cert_dir).start()

    @classmethod
    def tearDownClass(cls):
        cls.dashboard.stop()
        subprocess.run(["rm", "-rf", str(cls.cert_dir)], check=False)

    def test_dashboard_page_is_served_over_verified_tls(self):
        status, headers, body = self.dashboard.fetch("/dashboard")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "text/html; charset=utf-8")
        page = body.decode()
        self.assertIn('<input type="text" id="quick-note"', page)
        self.assertRegex(page, r'<a id="link-docs" href="https://[^"]+" target="_blank">')
        self.assertRegex(page, r'href="mailto:[^"]+" target="_blank"')
        self.assertRegex(page, r'href="tel:[^"]+" target="_blank"')
        self.assertIn("<table>", page)
        self.assertNotIn("$", page, "a template placeholder was left unfilled")

    def test_first_visit_sets_a_lasting_cookie_and_a_return_visit_sees_it(self):
        status, headers, body = self.dashboard.fetch("/dashboard")
        self.assertEqual(status, 200)
        set_cookie = headers["Set-Cookie"]
        self.assertRegex(set_cookie, r"^larkspan_demo_session=[0-9a-f]{32}; Max-Age=\d+;")
        self.assertIn("Secure", set_cookie)
        self.assertIn('data-cookie-returned="false"', body.decode())

        cookie = set_cookie.split(";")[0]
        status, headers, body = self.dashboard.fetch("/dashboard", headers={"Cookie": cookie})
        self.assertEqual(status, 200)
        self.assertIsNone(headers["Set-Cookie"])
        self.assertIn('data-cookie-returned="true"', body.decode())

    def test_requests_are_recorded_with_method_path_and_cookie(self):
        mark = self.dashboard.mark()
        self.dashboard.fetch("/dashboard?from=test", headers={"Cookie": "larkspan_demo_session=abc"})
        self.dashboard.fetch("/no-such-page")
        recorded = [(r["method"], r["path"], r["cookie"]) for r in self.dashboard.requests_since(mark)]
        self.assertEqual(recorded, [("GET", "/dashboard?from=test", "larkspan_demo_session=abc"),
                                    ("GET", "/no-such-page", None)])

    def test_page_files_are_served_with_their_types(self):
        cases = [
            ("/static/dashboard.js", 200, "text/javascript; charset=utf-8"),
            ("/static/dashboard.css", 200, "text/css; charset=utf-8"),
            ("/static/missing.js", 404, "text/plain; charset=utf-8"),
        ]
        for path, expected_status, expected_type in cases:
            with self.subTest(path=path):
                status, headers, _ = self.dashboard.fetch(path)
                self.assertEqual((status, headers["Content-Type"]), (expected_status, expected_type))

    def test_reports_are_listed_in_arrival_order(self):
        mark = self.dashboard.mark()
        self.assertEqual(self.dashboard.fetch("/__report", {"kind": "one", "value": 1})[0], 200)
        self.assertEqual(self.dashboard.fetch("/__report", {"kind": "two", "value": [2]})[0], 200)
        self.assertEqual(self.dashboard.reports_since(mark),
                         [{"kind": "one", "value": 1}, {"kind": "two", "value": [2]}])

    def test_bad_reports_are_refused_and_not_recorded(self):
        cases = [
            (b"not json", 400),
            (b"[1, 2]", 400),
            (b"\xff\xfe", 400),
            (b"{" + b" " * (64 * 1024) + b"}", 413),
        ]
        for body, expected in cases:
            with self.subTest(body=body[:10]):
                mark = self.dashboard.mark()
                status = self._post_raw("/__report", body)
                self.assertEqual(status, expected)
                self.assertEqual(self.dashboard.reports_since(mark), [])

    def _post_raw(self, path, body):
        import urllib.error
        import urllib.request
        request = urllib.request.Request(self.dashboard.base_url + path, data=body,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, context=self.dashboard._tls, timeout=30) as response:
                return response.status
        except urllib.error.HTTPError as error:
            return error.code

    def test_commands_are_kept_for_every_page_in_order(self):
        first = self.dashboard.fetch_json("/__command", {"name": "report-field"})["id"]
        second = self.dashboard.fetch_json("/__command", {"name": "focus-field"})["id"]
        self.assertEqual(second, first + 1)
        # Two pages at different positions both get what is newer than theirs.
        self.assertEqual(self.dashboard.fetch_json(f"/__command?after={first - 1}")["name"], "report-field")
        self.assertEqual(self.dashboard.fetch_json(f"/__command?after={first}")["name"], "focus-field")
        self.assertEqual(self.dashboard.fetch_json(f"/__command?after={first - 1}")["id"], first)

    def test_bad_commands_are_refused(self):
        cases = [
            ("POST", "/__command", {"kind": "no name"}, 400),
            ("POST", "/__command", {"name": 5}, 400),
            ("GET", "/__command?after=soon", None, 400),
            ("POST", "/__nowhere", {"name": "x"}, 404),
        ]
        for method, path, body, expected in cases:
            with self.subTest(path=path, body=body):
                status, _, _ = self.dashboard.fetch(path, body)
                self.assertEqual(status, expected)

    def test_dashboard_page_starts_after_the_newest_command(self):
        newest = self.dashboard.fetch_json("/__command", {"name": "report-state"})["id"]
        _, _, body = self.dashboard.fetch("/dashboard")
        self.assertIn(f'data-command-base="{newest}"', body.decode())


class ServerLifetimeTest(unittest.TestCase):
    def setUp(self):
        self.cert_dir = Path(tempfile.mkdtemp(prefix="larkspan-e2e-cert-"))
        self.addCleanup(subprocess.run, ["rm", "-rf", str(self.cert_dir)], check=False)

    def start_server(self, *extra):
        process = harness.spawn([CONFIG.python, str(CONFIG.dashboard_script), "--port", "0",
                                 "--cert-dir", str(self.cert_dir), *extra],
                                env=dict(os.environ), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(harness.end_process, process)
        line = harness.read_line(process.stdout.fileno(), 60, "the ready line")
        self.assertRegex(line, r"^ready \d+$")
        return process, int(line.split()[1])

    def test_server_ends_itself_when_its_parent_ends(self):
        parent = harness.spawn(["sleep", "300"], env=dict(os.environ))
        self.addCleanup(harness.end_process, parent)
        server, _ = self.start_server("--parent-pid", str(parent.pid))
        time.sleep(1.0)
        self.assertIsNone(server.poll(), "the server ended while its parent was alive")
        harness.end_process(parent)
        self.assertEqual(server.wait(10), 0)

    def test_sigterm_ends_the_server_cleanly(self):
        server, _ = self.start_server()
        server.send_signal(signal.SIGTERM)
        self.assertEqual(server.wait(10), 0)

    def test_a_taken_port_is_reported_clearly(self):
        _, port = self.start_server()
        result = run_dashboard_command("--port", str(port), "--cert-dir", str(self.cert_dir))
        self.assertEqual(result.returncode, 1)
        self.assertTrue(re.search(rf"cannot listen on localhost:{port}", result.stderr), result.stderr)

    def test_bad_port_is_refused(self):
        result = run_dashboard_command("--port", "70000", "--cert-dir", str(self.cert_dir))
        self.assertEqual(result.returncode, 2)
        self.assertIn("--port must be between 0 and 65535", result.stderr)


if __name__ == "__main__":
    unittest.main()
