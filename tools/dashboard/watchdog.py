"""Ends the demo dashboard when the process that started it goes away.

Test harnesses start the server and may be killed without cleaning up; the
server must not outlive them and keep the dashboard port taken.
"""

import os
import threading
import time

POLL_SECONDS = 0.5


def parent_is_alive(parent_pid, started_as_child):
    if started_as_child:
        # Once the parent dies we are re-parented, so our parent id changes.
        # This also holds when the old id is reused by an unrelated process.
        return os.getppid() == parent_pid
    try:
        os.kill(parent_pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def start_watchdog(parent_pid, on_parent_gone):
    """Calls on_parent_gone() once, from a daemon thread, when parent_pid ends."""
    started_as_child = os.getppid() == parent_pid

    def watch():
        while parent_is_alive(parent_pid, started_as_child):
            time.sleep(POLL_SECONDS)
        on_parent_gone()

    thread = threading.Thread(target=watch, name="parent-watchdog", daemon=True)
    thread.start()
    return thread
