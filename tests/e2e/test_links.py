"""Links on the hosted dashboard: the page scripts are there, but a remote page's
calls are refused, so a click on a target "_blank" link opens nothing. A stand-in
default browser, registered through XDG, records every address it is asked to open."""

import subprocess
import time
import unittest

import harness

REFUSAL = "Command plugin:opener|open_url not allowed by ACL"
QUIET_SECONDS = 2.0
BLANK_LINKS = ["link-docs", "link-mail", "link-phone"]


class DashboardLinkTest(harness.AppTestCase, unittest.TestCase):
    WINDOW_MANAGER = False

    def setUp(self):
        super().setUp()
        self.profile.install_stand_in_browser()

    def test_stand_in_browser_records_what_the_system_opens(self):
        # The check that makes "nothing opened" meaningful: the same lookup the
        # app's opener uses does reach the stand-in in this environment.
        env = dict(self.session.env)
        env.update(self.profile.env())
        subprocess.run(["gio", "open", "https://control.larkspan.example/"], env=env, timeout=30,
                       check=True, capture_output=True)
        self.assertTrue(harness.wait_until(self.profile.opened_addresses, 10.0))
        self.assertEqual(self.profile.opened_addresses(), ["https://control.larkspan.example/"])

    def test_dashboard_gets_the_global_page_object(self):
        _, _, load = self.launch_with_window()
        self.assertEqual(load["href"], f"{harness.CONFIG.origin}/dashboard")
        self.assertEqual((load["trellis"], load["invoke"], load["opener"]), ("object", "function", "object"))

    def test_dashboard_calls_to_the_opener_are_refused(self):
        self.launch_with_window()
        answer = self.dashboard.ask_page("invoke", command="plugin:opener|open_url",
                                         args={"url": "https://docs.larkspan.example/"})
        self.assertIsNotNone(answer, "the dashboard page did not answer")
        self.assertEqual((answer["outcome"], answer.get("error")), ("rejected", REFUSAL))
        time.sleep(QUIET_SECONDS)
        self.assertEqual(self.profile.opened_addresses(), [])

    def page_origin_on_screen(self, window):
        """Where the page's (0, 0) lies on the screen, learnt from a pointer move."""
        geometry = self.session.window_geometry(window)
        mark = self.dashboard.mark()
        self.session.move_pointer(geometry["x"] + geometry["width"] // 2, geometry["y"] + geometry["height"] // 2)
        self.session.move_pointer(geometry["x"] + geometry["width"] // 2 + 7, geometry["y"] + geometry["height"] // 2 + 5)
        pointer = self.dashboard.wait_for_report(lambda r: r.get("kind") == "pointer", mark)
        self.assertIsNotNone(pointer, "the page saw no pointer movement")
        return pointer["screenX"] - pointer["clientX"], pointer["screenY"] - pointer["clientY"]

    def test_plain_click_on_a_blank_link_opens_nothing_and_the_page_stays(self):
        app, window, load = self.launch_with_window()
        origin_x, origin_y = self.page_origin_on_screen(window)
        state = self.dashboard.ask_page("report-state")
        self.assertIsNotNone(state, "the dashboard page did not answer")
        links = {link["id"]: link for link in state["links"]}

        for link_id in BLANK_LINKS:
            with self.subTest(link=link_id):
                mark = self.dashboard.mark()
                link = links[link_id]
                self.session.click(origin_x + link["x"], origin_y + link["y"])
                click = self.dashboard.wait_for_report(lambda r: r.get("kind") == "click", mark)
                self.assertIsNotNone(click, "the page saw no click")
                self.assertEqual((click["id"], click["button"]), (link_id, 0))
                self.assertTrue(click["defaultPrevented"], "the link script did not take the click over")
                time.sleep(QUIET_SECONDS)
                self.assertEqual(self.profile.opened_addresses(), [], "the link was handed to the default browser")

                after = self.dashboard.ask_page("report-state")
                self.assertIsNotNone(after, "the page went away after the click")
                self.assertEqual((after["instance"], after["href"]), (load["instance"], load["href"]))
                self.assertEqual([r for r in self.dashboard.requests_since(mark) if r["path"] == "/dashboard"], [])
                titles = [self.session.window_name(w) for w in self.session.visible_windows_of(app.pid)]
                self.assertEqual(titles, ["Larkspan"], "the click opened a window")


if __name__ == "__main__":
    unittest.main()
