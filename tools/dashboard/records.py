"""What the demo dashboard remembers for tests: requests, page reports, commands.

All three are append-only lists guarded by one condition variable, so request
threads can add to them and long-polling pages can wait for the next command.
"""

import threading
import time


class Records:
    def __init__(self):
        self._changed = threading.Condition()
        self._requests = []
        self._reports = []
        self._commands = []

    def add_request(self, method, path, cookie, user_agent):
        with self._changed:
            self._requests.append({
                "seq": len(self._requests) + 1,
                "time": time.time(),
                "method": method,
                "path": path,
                "cookie": cookie,
                "user_agent": user_agent,
            })

    def add_report(self, report):
        with self._changed:
            entry = {"seq": len(self._reports) + 1, "time": time.time(), "report": report}
            self._reports.append(entry)
            self._changed.notify_all()
            return entry["seq"]

    def add_command(self, command):
        """Queues a command for every live dashboard page; returns its id."""
        with self._changed:
            command_id = len(self._commands) + 1
            self._commands.append(dict(command, id=command_id))
            self._changed.notify_all()
            return command_id

    def last_command_id(self):
        with self._changed:
            return len(self._commands)

    def wait_for_command_after(self, command_id, timeout):
        """The first command newer than command_id, or None after timeout seconds.

        Commands are never consumed: each page keeps its own position, so a page
        that went away cannot swallow a command meant for its successor.
        """
        command_id = max(0, command_id)
        deadline = time.monotonic() + timeout
        with self._changed:
            while len(self._commands) <= command_id:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self._changed.wait(remaining)
            return self._commands[command_id]

    def requests(self):
        with self._changed:
            return list(self._requests)

    def reports(self):
        with self._changed:
            return list(self._reports)
