#!/usr/bin/python3
"""Reads or acts on one application's accessibility tree (AT-SPI).

Runs as its own process so that it binds to the session bus of the test's
display session, which differs from test class to test class.

  a11y_probe.py tree PID              print the tree (role, name, states, children) as JSON
  a11y_probe.py activate PID NAME...  do the first action of the node found by following
                                      child names (menu titles, then item labels)
"""

import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# The web page's own tree is large and never needed here.
PRUNED_ROLES = {"document web", "document frame"}
MAX_DEPTH = 14
FIND_APP_SECONDS = 15


def find_application(pid):
    deadline = time.monotonic() + FIND_APP_SECONDS
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for index in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(index)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except gi.repository.GLib.Error:
                continue
        time.sleep(0.3)
    return None


def state_names(node):
    states = node.get_state_set()
    return sorted(Atspi.StateType(value).value_nick
                  for value in range(int(Atspi.StateType.LAST_DEFINED))
                  if states.contains(Atspi.StateType(value)))


def describe(node, depth=0):
    role = node.get_role_name()
    entry = {"role": role, "name": node.get_name() or "", "states": state_names(node), "children": []}
    if role in PRUNED_ROLES or depth >= MAX_DEPTH:
        return entry
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            entry["children"].append(describe(child, depth + 1))
    return entry


def find_by_names(node, names):
    """Follows names down the tree, each one matched anywhere below the previous."""
    for name in names:
        node = find_descendant(node, name)
        if node is None:
            return None
    return node


def find_descendant(node, name, depth=0):
    if depth >= MAX_DEPTH or node.get_role_name() in PRUNED_ROLES:
        return None
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is None:
            continue
        if (child.get_name() or "") == name:
            return child
        found = find_descendant(child, name, depth + 1)
        if found is not None:
            return found
    return None


def main(argv):
    if len(argv) < 3 or argv[1] not in ("tree", "activate"):
        print(__doc__, file=sys.stderr)
        return 2
    Atspi.init()
    app = find_application(int(argv[2]))
    if app is None:
        print(f"no accessible application with process id {argv[2]}", file=sys.stderr)
        return 1
    if argv[1] == "tree":
        print(json.dumps(describe(app)))
        return 0
    node = find_by_names(app, argv[3:])
    if node is None:
        print("no node named " + " / ".join(argv[3:]), file=sys.stderr)
        return 1
    action = node.get_action_iface()
    if action is None or action.get_n_actions() == 0:
        print("the node has no action", file=sys.stderr)
        return 1
    return 0 if action.do_action(0) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
