"""The application menu of the built app: shortcuts, Edit actions on the dashboard's
text field, full screen, the menu bar and the About dialog. Runs under openbox, since
full screen and window activation need a window manager."""

import time
import unittest

import harness
from harness import SCREEN_HEIGHT, SCREEN_WIDTH, wait_until

MENU_TITLES = ["Larkspan", "File", "Edit", "View", "Window", "Help"]
ABOUT_TITLE = "About Larkspan"
TYPED = "hello larkspan"
SETTLE_SECONDS = 0.5


def find_nodes(tree, predicate):
    found = [tree] if predicate(tree) else []
    for child in tree["children"]:
        found.extend(find_nodes(child, predicate))
    return found


def node_names(tree):
    return {node["name"] for node in find_nodes(tree, lambda node: True)}


class MenuShortcutTest(harness.AppTestCase, unittest.TestCase):
    WINDOW_MANAGER = True

    def test_ctrl_q_quits_with_status_0(self):
        app, window, _ = self.launch_with_window()
        self.session.key(window, "ctrl+q")
        self.assert_exits_with(app, 0)

    def test_ctrl_w_closes_the_window_and_ends_the_app_with_status_0(self):
        app, window, _ = self.launch_with_window()
        self.session.key(window, "ctrl+w")
        self.assertTrue(wait_until(lambda: window not in self.session.visible_windows_of(app.pid), 10.0)
                        or app.process.poll() is not None, "the window did not close")
        self.assert_exits_with(app, 0)

    def field(self):
        answer = self.dashboard.ask_page("report-field")
        self.assertIsNotNone(answer, "the dashboard page did not answer")
        return answer

    def wait_for_field_value(self, expected, timeout=5.0):
        """The field's facts once its value is expected, else the last facts seen."""
        last = {}

        def matches():
            last.update(self.field())
            return last["value"] == expected
        wait_until(matches, timeout, interval=0.2)
        return last

    def focus_field(self, window):
        self.session.focus(window)
        answer = self.dashboard.ask_page("focus-field")
        self.assertIsNotNone(answer, "the dashboard page did not answer")
        self.assertTrue(answer["focused"], "the text field did not take focus")

    def test_edit_shortcuts_work_on_the_dashboard_text_field(self):
        _, window, _ = self.launch_with_window()
        self.focus_field(window)
        self.session.type_text(window, TYPED)
        self.assertEqual(self.wait_for_field_value(TYPED)["value"], TYPED)

        self.session.key(window, "ctrl+a")
        selected = self.field()
        self.assertEqual((selected["selectionStart"], selected["selectionEnd"]), (0, len(TYPED)),
                         "Select All did not select the field's text")

        self.session.key(window, "ctrl+c", "End")
        time.sleep(SETTLE_SECONDS)
        self.session.key(window, "ctrl+v")
        pasted = TYPED + TYPED
        self.assertEqual(self.wait_for_field_value(pasted)["value"], pasted, "Paste did not insert the copy")

        self.session.key(window, "ctrl+z")
        self.assertEqual(self.wait_for_field_value(TYPED)["value"], TYPED, "Undo did not take the paste back")

        self.session.key(window, "ctrl+shift+z")
        self.assertEqual(self.wait_for_field_value(pasted)["value"], pasted, "Redo did not repeat the paste")

        self.session.key(window, "ctrl+a", "ctrl+x")
        self.assertEqual(self.wait_for_field_value("")["value"], "", "Cut did not remove the text")
        self.session.key(window, "ctrl+v")
        self.assertEqual(self.wait_for_field_value(pasted)["value"], pasted, "Cut did not copy the text")

    def test_f11_toggles_full_screen(self):
        _, window, _ = self.launch_with_window()
        self.session.key(window, "F11")
        entered = wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" in self.session.net_wm_state(window), 10.0)
        self.assertTrue(entered, "F11 did not make the window full screen")
        full = wait_until(lambda: self.session.window_geometry(window)["width"] == SCREEN_WIDTH, 5.0)
        self.assertTrue(full, "the full-screen window does not cover the screen")
        self.assertEqual(self.session.window_geometry(window),
                         {"x": 0, "y": 0, "width": SCREEN_WIDTH, "height": SCREEN_HEIGHT})

        self.session.key(window, "F11")
        left = wait_until(lambda: "_NET_WM_STATE_FULLSCREEN" not in self.session.net_wm_state(window), 10.0)
        self.assertTrue(left, "F11 again did not leave full screen")
        wait_until(lambda: self.session.window_geometry(window)["width"] != SCREEN_WIDTH, 5.0)
        self.assertLess(self.session.window_geometry(window)["width"], SCREEN_WIDTH)


class MenuBarTest(harness.AppTestCase, unittest.TestCase):
    WINDOW_MANAGER = True

    def test_menu_bar_shows_the_six_menus_in_order(self):
        app, _, _ = self.launch_with_window()
        tree = self.session.accessibility_tree(app.pid)
        bars = find_nodes(tree, lambda node: node["role"] == "menu bar")
        self.assertEqual(len(bars), 1, "expected one menu bar")
        self.assertIn("showing", bars[0]["states"], "the menu bar is not shown")
        self.assertEqual([menu["name"] for menu in bars[0]["children"]], MENU_TITLES)

    def test_about_opens_a_dialog_with_the_name_and_version(self):
        app, _, _ = self.launch_with_window()
        self.session.accessibility_action(app.pid, ["Larkspan", ABOUT_TITLE])

        def about_window():
            for window in self.session.visible_windows_of(app.pid):
                if self.session.window_name(window) == ABOUT_TITLE:
                    return window
            return None
        self.assertIsNotNone(wait_until(about_window, 10.0), f"no window titled \"{ABOUT_TITLE}\" appeared")

        tree = self.session.accessibility_tree(app.pid)
        dialogs = find_nodes(tree, lambda node: node["name"] == ABOUT_TITLE and node["role"] != "menu item")
        self.assertTrue(dialogs, "the About dialog is not in the accessibility tree")
        shown = node_names(dialogs[0])
        self.assertIn("Larkspan", shown)
        self.assertIn("0.1.1", shown)


if __name__ == "__main__":
    unittest.main()
