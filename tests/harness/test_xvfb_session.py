#!/usr/bin/env python3
"""X sessions (xvfb-session) of labs side by side: one in each of several
network namespaces at once, all running together, each on a display of its
own that its clients reach, with its window manager up.

Needs root (it makes the namespaces); skips with 77 otherwise.
"""

import os
import subprocess
import sys
import unittest

SESSION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xvfb-session")
SESSIONS = 4
# The session's command: its display, whether a client reaches the server
# there, then it holds the session until its input closes, so that every
# session runs while the others start.
COMMAND = 'echo "$DISPLAY"; xdotool getdisplaygeometry >/dev/null && echo reached; exec cat >/dev/null'


class TestXvfbSession(unittest.TestCase):
    def setUp(self):
        self.namespaces = [f"orval-xs-{os.getpid()}-{i}" for i in range(SESSIONS)]
        self.sessions = []
        for namespace in self.namespaces:
            subprocess.run(["ip", "netns", "add", namespace], check=True)

    def tearDown(self):
        for session in self.sessions:
            if session.poll() is None:
                session.stdin.close()
                try:
                    session.wait(20)
                except subprocess.TimeoutExpired:
                    session.kill()
                    session.wait()
            session.stdout.close()
        for namespace in self.namespaces:
            subprocess.run(["ip", "netns", "del", namespace], check=False)

    def test_sessions_in_namespaces_side_by_side_have_displays_of_their_own(self):
        for namespace in self.namespaces:
            self.sessions.append(
                subprocess.Popen(
                    ["ip", "netns", "exec", namespace, SESSION, "--wm", "--", "sh", "-c", COMMAND],
                    stdin=subprocess.PIPE,
                    stdout=subprocess.PIPE,
                    text=True,
                )
            )
        displays = []
        for namespace, session in zip(self.namespaces, self.sessions):
            display = session.stdout.readline().strip()
            reached = session.stdout.readline().strip()
            self.assertEqual(reached, "reached", f"{namespace}: the session on '{display}' ended: {session.poll()}")
            displays.append(display)
        self.assertEqual(len(set(displays)), SESSIONS, displays)
        for session in self.sessions:
            session.stdin.close()
            self.assertEqual(session.wait(20), 0)


if __name__ == "__main__":
    if os.geteuid() != 0:
        print("SKIP: needs root to make network namespaces")
        sys.exit(77)
    unittest.main()
