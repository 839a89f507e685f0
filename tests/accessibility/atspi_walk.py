#!/usr/bin/python3
"""The program as a screen reader meets it: over the real accessibility bus (AT-SPI).

The test starts an X server (Xvfb) with openbox, a private D-Bus session bus (the accessibility bus is
started from it on demand, as on a desktop) and the program on the simulated bench. Through AT-SPI it
walks the main window, its status panel, a message box and every dialog of the program (the log dialogs,
History, Laboratory, Reference Standards, Calibration Details, About, Module Versions, the error-log
viewer, the print dialog, the terminal) and finds no interactive control without a
name and no table row read as one cell; a hidden panel is not showing. It presses a menu item that starts
a test and gets the reply within a second while the test runs.

Usage: atspi_walk.py PROGRAM [--dump]   (--dump prints every window's tree as the walk meets it, and the
problems found, without failing)
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

pyatspi = None  # imported once the private session bus runs

# Every wait of the test has a bound, in seconds.
START_BOUND = 30
WINDOW_BOUND = 20
REPLY_BOUND = 1.0
CALL_TIMEOUT_MS = 5000

# What a person operates: these roles need a name a screen reader can say.
INTERACTIVE_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text", "password text",
    "list", "list box", "table", "tree", "tree table", "menu item", "check menu item", "radio menu item",
    "page tab", "slider", "spin button", "link", "chart", "canvas", "scroll bar", "table cell",
}
# A table shows at most this many rows to the walk.
MAX_ROWS = 20
# A tree is never deeper or larger than this; a loop in it cannot hold the test.
MAX_DEPTH = 30
MAX_NODES = 5000


class Failure(Exception):
    pass


def wait_until(what, bound, step=0.05):
    """Polls what() until it gives a true value or bound seconds pass; returns the value or None."""
    end = time.monotonic() + bound
    while True:
        value = what()
        if value:
            return value
        if time.monotonic() >= end:
            return None
        time.sleep(step)


class Session:
    """Xvfb, openbox and a private session bus in a folder of their own; all stopped at the end."""

    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="atspi-walk-")
        self.processes = []
        env = dict(os.environ)
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "HOME"):
            sub = os.path.join(self.home, key.lower())
            os.makedirs(sub, mode=0o700)
            env[key] = sub
        for key in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
            env.pop(key, None)
        self.env = env

    def start(self, args, **kwargs):
        process = subprocess.Popen(args, env=self.env, stdin=subprocess.DEVNULL, start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def announced(self, args, what):
        """Starts a server that writes one line (its display, its address) to the descriptor put in
        place of {fd} in args, and returns that line."""
        read_end, write_end = os.pipe()
        self.start([arg.format(fd=write_end) for arg in args], pass_fds=(write_end,),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        line = read_line(read_end, START_BOUND)
        os.close(read_end)
        if not line:
            raise Failure("%s did not start" % what)
        return line

    def start_display(self):
        number = self.announced(["Xvfb", "-displayfd", "{fd}", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                                "Xvfb")
        self.env["DISPLAY"] = ":" + number
        self.start(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        announced = wait_until(lambda: b"_OB_THEME" in run_tool(["xprop", "-root"], self.env), START_BOUND, 0.2)
        if not announced:
            raise Failure("openbox did not announce itself")

    def start_bus(self):
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.announced(
            ["dbus-daemon", "--session", "--nofork", "--print-address={fd}"], "the session bus")

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait(timeout=5)
        shutil.rmtree(self.home, ignore_errors=True)


def read_line(fd, bound):
    """One line from fd, read within bound seconds and at most 4 KiB."""
    data = b""
    end = time.monotonic() + bound
    while b"\n" not in data and len(data) < 4096:
        left = end - time.monotonic()
        if left <= 0:
            return ""
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            return ""
        chunk = os.read(fd, 4096 - len(data))
        if not chunk:
            break
        data += chunk
    return data.split(b"\n")[0].decode("ascii", "replace").strip()


def run_tool(args, env):
    try:
        return subprocess.run(args, env=env, capture_output=True, timeout=10).stdout
    except subprocess.TimeoutExpired:
        return b""


# ---- Over the accessibility bus ------------------------------------------------------------------

def describe(node):
    try:
        return "%s %r" % (node.getRoleName(), node.name)
    except Exception as error:  # a node that went while it was read
        return "gone (%s)" % error


def children(node):
    try:
        count = min(node.childCount, MAX_NODES)
    except Exception:
        return []
    found = []
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        if child is not None:
            found.append(child)
    return found


def name_of(node):
    try:
        return node.name
    except Exception:  # a node that went while it was read
        return ""


def has_state(node, state):
    try:
        return node.getState().contains(state)
    except Exception:  # a node that went while it was read
        return False


def visible(node):
    return has_state(node, pyatspi.STATE_VISIBLE)


def role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def shown_or_menu(node):
    """A node a person meets: shown now, or a menu's entry (a closed menu is walked too)."""
    return visible(node) or role(node) in ("menu", "popup menu", "menu item", "check menu item", "radio menu item")


def walk(node, path=(), depth=0, seen=None):
    """Every visible node under node with its path of roles and names, depth first, bounded."""
    seen = seen if seen is not None else [0]
    if depth > MAX_DEPTH or seen[0] >= MAX_NODES:
        return
    seen[0] += 1
    here = path + (describe(node),)
    yield node, here
    for child in children(node):
        if shown_or_menu(child):
            yield from walk(child, here, depth + 1, seen)


def unnamed_controls(window):
    """The interactive controls of window that have no accessible name, each as its path."""
    missing = []
    for node, path in walk(window):
        try:
            role, name = node.getRoleName(), node.name
        except Exception:
            continue
        if role in INTERACTIVE_ROLES and not name.strip():
            missing.append(" > ".join(path))
    return missing


def table_problems(node, path):
    """A table whose row a screen reader would hear as one cell: each cell must say the whole row, every
    column's name with its cell."""
    try:
        table = node.queryTable()
        rows, columns = min(table.nRows, MAX_ROWS), table.nColumns
        headers = [table.getColumnDescription(column) for column in range(columns)]
    except Exception:
        return []
    headers = [header for header in headers if header]
    if columns < 2 or not headers:
        return []
    problems = []
    for row in range(rows):
        for column in range(columns):
            try:
                cell = table.getAccessibleAt(row, column)
                spoken = cell.name if cell is not None else ""
            except Exception:
                continue
            if not all(header in spoken for header in headers):
                problems.append("row %d read as one cell (%r): %s" % (row, spoken, " > ".join(path)))
                break
    return problems


def tables_read_whole(window):
    problems = []
    for node, path in walk(window):
        if role(node) in ("table", "tree table"):
            problems.extend(table_problems(node, path))
    return problems


def dump(window):
    for node, path in walk(window):
        extra = ""
        try:
            if node.description:
                extra = "  [%s]" % node.description
        except Exception:
            pass
        print("  " * (len(path) - 1) + describe(node) + extra)


def application(pid):
    """The program's application node on the bus, found by its process id."""
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in children(desktop):
            try:
                if app.get_process_id() == pid:
                    return app
            except Exception:
                continue
        return None
    app = wait_until(find, START_BOUND, 0.2)
    if app is None:
        raise Failure("the program did not appear on the accessibility bus")
    return app


def window(app, title, bound=WINDOW_BOUND):
    """The program's visible top-level window whose title contains title."""
    def find():
        for node in children(app):
            try:
                if title in node.name and visible(node):
                    return node
            except Exception:
                continue
        return None
    found = wait_until(find, bound, 0.1)
    if found is None:
        shown = [describe(node) for node in children(app)]
        raise Failure("no window %r within %d s; there are: %s" % (title, bound, shown))
    return found


def find(root, name, roles=None):
    """The first node under root with that name (and one of roles); None when there is none."""
    for node, _ in walk(root):
        try:
            if node.name == name and (roles is None or node.getRoleName() in roles):
                return node
        except Exception:
            continue
    return None


def sensitive(node):
    return has_state(node, pyatspi.STATE_SENSITIVE)


def press(node, what):
    """Presses node through its accessibility action (a toggle's Toggle); returns the seconds until the
    reply came."""
    if node is None:
        raise Failure("nothing to press for %s" % what)
    actions = node.queryAction()
    names = [actions.getName(index) for index in range(actions.nActions)]
    action = next((name for name in ("Press", "Toggle") if name in names), None)
    if action is None:
        raise Failure("%s has no Press action (%s)" % (what, names))
    started = time.monotonic()
    try:
        actions.doAction(names.index(action))
    except Exception as error:
        raise Failure("pressing %s got no reply: %s" % (what, error))
    return time.monotonic() - started


MENU_ROLES = ("menu item", "check menu item")


class Walk:
    """The program's windows, met one after the other as a person meets them."""

    def __init__(self, app, dumping=False):
        self.app = app
        self.dumping = dumping
        self.problems = []
        self.walked = []

    def check(self, title):
        """Walks the window of that title; every unnamed interactive control and every table row read as
        one cell is a problem. Dumping, its tree is printed first."""
        found = window(self.app, title)
        if self.dumping:
            print("== %s" % describe(found))
            dump(found)
        self.walked.append(found.name)
        for path in unnamed_controls(found):
            self.problems.append("no name: " + path)
        self.problems.extend(tables_read_whole(found))
        return found

    def menu(self, main, caption):
        # A command on the menu bar itself ("About") is a menu of its own.
        node = find(main, caption, MENU_ROLES) or find(main, caption, ("menu",))
        if node is None:
            raise Failure("no menu item %r" % caption)
        wait_until(lambda: sensitive(node), WINDOW_BOUND)
        started = time.monotonic()
        try:
            seconds = press(node, "the menu item %r" % caption)
        except Failure as failure:
            # The command ran inside the call; the walk goes on with what it opened.
            self.problems.append(str(failure))
            seconds = time.monotonic() - started
        if seconds > REPLY_BOUND:
            self.problems.append("the press of %r was answered after %.1f s" % (caption, seconds))
        return seconds

    def answer(self, title, button, roles=("push button",)):
        """Presses button (or a menu item) in the window of that title and waits until the window has gone:
        the command that opened it has then ended, and the main window takes the next press."""
        box = window(self.app, title)
        press(find(box, button, roles), "%r in %r" % (button, title))

        def gone():
            return not any(title in name_of(node) for node in children(self.app))
        if not wait_until(gone, WINDOW_BOUND):
            raise Failure("%r stayed after %r was pressed" % (title, button))


def seed(session, program):
    """A run on the console first: a log to open and a run of the scope in the results database."""
    args = [program, "--console", "--log", "Night", "--serial", SERIAL, "--run", "Offset", "--yes"]
    try:
        subprocess.run(args, env=session.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
    except subprocess.TimeoutExpired:
        raise Failure("the console run that fills the database did not end within 120 s")


SERIAL = "B012345"


# The dialogs opened from a menu item of the main window: (menu item, window title, the button that closes
# it). A question before the dialog is answered first: (title, button); none is None.
DIALOGS = (
    ("Create New File", None, "Create a Logfile", "Cancel"),
    ("Import/Append to Existing File", None, "Open Log File", "Cancel"),
    ("History", None, "History of the scope", "Close"),
    ("Laboratory...", None, "Laboratory", "Cancel"),
    ("Reference Standards...", None, "Reference Standards", "Cancel"),
    # Cancelled details stop the sequence before anything runs.
    ("Full Sequence", ("Adjust", "Yes"), "Calibration Details", "Cancel"),
    ("Show Module Versions", None, "Current Module versions", "OK"),
    ("About", None, "About ", "Close"),
    # The certificate of the scope's stored run: the print dialog chooses its printer.
    ("Print Certificate", None, "Print", "Cancel"),
)


def walk_windows(walker, main):
    """Each of the program's windows in turn, closed again by its own button."""
    walker.check(main.name)
    check_status_panel(walker, main)
    for item, question, title, button in DIALOGS:
        walker.menu(main, item)
        if question:
            walker.answer(*question)
        walker.check(title)
        walker.answer(title, button)

    walker.menu(main, "Scope Error Log")
    walker.check("Embedded Error Log Viewer")
    walker.answer("Embedded Error Log Viewer", "Exit", MENU_ROLES)

    walker.menu(main, "Baltrix")
    terminal = walker.check("Baltrix")
    check_addresses(walker, terminal)
    walker.answer("Baltrix", "Exit")


def check_status_panel(walker, main):
    """The status panel behind the display is not showing until it is uncovered; then its counters and
    the log file's name are said with their captions."""
    if find(main, "Hide Status", ("push button",)) is not None:
        walker.problems.append("the covered status panel's \"Hide Status\" is showing")
    walker.menu(main, "Show Test Status")
    hide = wait_until(lambda: find(main, "Hide Status", ("push button",)), WINDOW_BOUND)
    if hide is None:
        raise Failure("the status panel did not show")
    names = [name_of(node) for node, _ in walk(main) if role(node) == "label"]
    for caption in ("Pass: ", "Fail: ", "N/A: ", "Log File: "):
        if not any(name.startswith(caption) and len(name) > len(caption) for name in names):
            walker.problems.append("no label says %r with its value (labels: %s)" % (caption, names))
    press(hide, "Hide Status")
    if not wait_until(lambda: find(main, "Hide Status", ("push button",)) is None, WINDOW_BOUND):
        walker.problems.append("the status panel still shows after \"Hide Status\"")


def check_addresses(walker, terminal):
    """The terminal's address buttons: each named with its device's address, no two alike."""
    panel = find(terminal, "Device Address", ("panel",))
    if panel is None:
        raise Failure("the terminal has no \"Device Address\" panel")
    others = ("Id All", "ID?", "*IDN?")
    names = [node.name for node in children(panel)
             if role(node) in ("toggle button", "push button", "check box") and node.name not in others]
    if not names or len(set(names)) != len(names) or not all(name.startswith("Device Address") for name in names):
        walker.problems.append("the terminal's address buttons are named %s" % names)


def reply_while_running(walker, main):
    """A test pressed from its menu answers the press at once and then runs."""
    seconds = walker.menu(main, "Offset Accuracy")
    print("the press of \"Offset Accuracy\" was answered after %.3f s" % seconds)
    exit_test = find(main, "Exit Test", ("push button",))
    if not wait_until(lambda: sensitive(exit_test), WINDOW_BOUND):
        raise Failure("the Offset test did not start within %d s of the press" % WINDOW_BOUND)
    press(exit_test, "Exit Test")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    session = Session()
    try:
        session.start_display()
        session.start_bus()
        os.environ.update({key: session.env[key] for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")})
        global pyatspi
        import pyatspi
        from gi.repository import Atspi
        # A call the program does not answer fails within seconds, not after D-Bus's 25.
        Atspi.set_timeout(CALL_TIMEOUT_MS, START_BOUND * 1000)

        settings = os.path.join(session.env["XDG_CONFIG_HOME"], "Osvanti")
        os.makedirs(settings)
        with open(os.path.join(settings, "Osvanti PV.ini"), "w", encoding="ascii") as ini:
            ini.write("[Settings]\nSkipSplash=1\n")
        seed(session, program)

        session.env.update({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": "xcb"})
        running = session.start([program, "--serial", SERIAL, "--speed", "1"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        dumping = "--dump" in sys.argv
        walker = Walk(application(running.pid), dumping)

        walker.check("Auto mode possible")
        walker.answer("Auto mode possible", "Yes")
        walker.answer("Setup", "OK")
        main_window = window(walker.app, "(Auto)")
        walk_windows(walker, main_window)
        reply_while_running(walker, main_window)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    finally:
        session.stop()

    print("walked: %s" % "; ".join(walker.walked))
    for problem in walker.problems:
        print(problem)
    return 1 if walker.problems and not dumping else 0


if __name__ == "__main__":
    sys.exit(main())
