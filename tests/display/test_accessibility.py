"""Setup as a screen reader meets it, over AT-SPI on a real accessibility bus.

run_on_display.sh gives this program a private X server with a window manager, inside a private
session bus (dbus-run-session). The program starts the accessibility bus on it, starts the built
Setup with an install folder of its own, and reads Setup the way a screen reader does (pyatspi,
the system's Python bindings of libatspi): the names, roles and states it meets when it walks each
screen, and what gets the focus as it follows Tab and the arrow keys, sent as real key presses
(xdotool); and what it asks of and writes into a field, saved as a user saves. The at job that
saving plans is cleared at the end.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

# The accessibility bus is the one this run starts, not a desktop session's that the environment
# may name (Qt and libatspi both take it from there first).
os.environ.pop("AT_SPI_BUS_ADDRESS", None)

try:
    import pyatspi
    from gi.repository import Atspi, GLib
except ImportError as missing:  # the system's python3-pyatspi, not another Python's
    sys.exit(f"needs python3-pyatspi under /usr/bin/python3: {missing}")

# How long a step waits for Setup to show what it waits for: far more than it needs.
STEP_LIMIT = 10.0
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# Every screen shows the one title; a screen reader tells the screens and their lists apart by
# their names, and hears each screen's soft keys as its description.
TITLE = "Setup Tidewake"
MAIN, TASKS = "Scheduled tasks", "Tasks"
NEW_TASK, EDIT_TASK = "New task", "Edit task"
PREVIEW, RUN_TIMES = "All run times", "Run times"
PICKER, FOLDERS, FILES = "Choose a program", "Folders", "Files"
EDITOR_KEYS = "Save: F1. Cancel: F2."

# Three tasks as settings.ini holds them; the list shows one row of five lines for each.
SETTINGS = "".join(
    [
        "[Settings]\r\nNumberOfTimes = 3\r\n",
        *(
            f"\r\n\r\n[{i}]\r\n0 = 0\r\n1 = 1\r\n2 = {1 if i else 0}\r\n3 = 0\r\n4 = 0\r\n"
            f"5 = 0\r\n6 = 0\r\nPath = \\bin\\{name}\r\nArg = \r\nHour = {hour}\r\n"
            f"Minute = 5\r\nPeriod = {period}\r\nRepetition = 2\r\n"
            for i, (name, hour, period) in enumerate(
                [("backup", 7, 30), ("mail.exe", 12, 0), ("report", 20, 15)]
            )
        ),
    ]
)
ROWS = [
    "Time: 07:05. Period: 30 min. Repetition: 2. Days: Mo. Programm: backup",
    "Time: 12:05. Period: 0 min. Repetition: 2. Days: Mo, Tu. Programm: mail.exe",
    "Time: 20:05. Period: 15 min. Repetition: 2. Days: Mo, Tu. Programm: report",
]
# The editor's controls that take the focus, in the order Tab reaches them.
EDITOR_TAB_ORDER = [
    (pyatspi.ROLE_TEXT, "Path"),
    (pyatspi.ROLE_PUSH_BUTTON, "Browse"),
    (pyatspi.ROLE_TEXT, "Parametr"),
    (pyatspi.ROLE_SPIN_BUTTON, "hour"),
    (pyatspi.ROLE_SPIN_BUTTON, "minute"),
    *[
        (pyatspi.ROLE_CHECK_BOX, day)
        for day in ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]
    ],
    (pyatspi.ROLE_SPIN_BUTTON, "Period, min."),
    (pyatspi.ROLE_SPIN_BUTTON, "Repetition"),
    (pyatspi.ROLE_PUSH_BUTTON, "All Times"),
]


def role_name(role):
    return Atspi.role_get_name(role)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "30", *names], check=True)


def pump(seconds=0.05):
    """Lets libatspi take in what the bus brought (events, replies) for a while."""
    context = GLib.MainContext.default()
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def states_of(obj):
    return set(obj.getState().getStates())


def showing(obj):
    return pyatspi.STATE_SHOWING in states_of(obj)


class Seen:
    """One object as a screen reader meets it."""

    def __init__(self, obj, depth):
        self.obj = obj
        self.depth = depth
        self.role = obj.getRole()
        self.name = obj.name
        self.states = states_of(obj)

    def __repr__(self):
        return f"{role_name(self.role)} {self.name!r}"

    def has(self, *states):
        return all(state in self.states for state in states)


def walk(obj, depth=0):
    """What a screen reader meets walking the screen: every object that shows, depth first."""
    seen = [Seen(obj, depth)]
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None and showing(child):
            seen += walk(child, depth + 1)
    return seen


class SetupAsHeard(unittest.TestCase):
    """Walks Setup's screens in one run of Setup, main screen first; each test leaves Setup as
    the next one needs it."""

    @classmethod
    def setUpClass(cls):
        # Named as the C++ tests name their folders, so the check of the at queue after the run
        # knows it as this build's.
        tag = os.environ.get("TIDEWAKE_TEST_TAG", "")
        cls.work = tempfile.mkdtemp(prefix=f"tidewake-test-{tag}")
        cls.processes = []
        home = cls.home = os.path.join(cls.work, "home")
        root = cls.root = os.path.join(cls.work, "root")
        os.makedirs(home, mode=0o700)
        os.makedirs(os.path.join(root, "bin"))
        with open(os.path.join(home, "settings.ini"), "w", newline="") as f:
            f.write(SETTINGS)
        # A program in the device's root folder for the picker to list, and a document that
        # "exe" does not list.
        runme = os.path.join(root, "runme")
        with open(runme, "w") as f:
            f.write("#!/bin/sh\n")
        os.chmod(runme, 0o755)
        with open(os.path.join(root, "notes.txt"), "w") as f:
            f.write("x")

        # The accessibility bus, as a desktop session starts it; it starts the registry.
        cls.processes.append(
            subprocess.Popen([LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL)
        )
        # Under AddressSanitizer: fontconfig and the D-Bus library, which Qt loads on a display,
        # keep a little memory for the life of the process; it is not Setup's to free. And Qt's
        # accessibility bridge, an application-wide event filter, keeps a copy of each key until
        # the registry answers whether a screen reader took it: a copy still waiting when Setup
        # ends is never freed. Nothing else in Setup filters the whole application's events.
        # Qt is built without frame pointers, so the leak check unwinds in full to see that frame.
        suppressions = os.path.join(cls.work, "lsan-suppressions")
        with open(suppressions, "w") as f:
            f.write(
                "leak:libfontconfig.so\nleak:libdbus-1.so\n"
                "leak:sendThroughApplicationEventFilters\n"
            )
        env = dict(os.environ)
        env.update(
            TIDEWAKE_HOME=home,
            TIDEWAKE_ROOT=root,
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
            ASAN_OPTIONS=env.get("ASAN_OPTIONS", "verify_asan_link_order=0")
            + ":fast_unwind_on_malloc=0",
            LSAN_OPTIONS=f"suppressions={suppressions}",
        )
        setup = os.path.join(os.environ["TIDEWAKE_BIN"], "Setup.exe")
        cls.setup = subprocess.Popen([setup], env=env)
        cls.processes.append(cls.setup)

        cls.focus_events = []
        pyatspi.Registry.registerEventListener(cls.on_focus, "object:state-changed:focused")
        cls.app = cls.wait_for(cls.find_setup, "Setup on the accessibility bus")
        # Boxes Setup may show at start about this machine (no atd running, no wake alarm)
        # are answered first.
        cls.wait_for(cls.dismiss_boxes, "Setup's main screen without boxes")

    @classmethod
    def tearDownClass(cls):
        for process in reversed(cls.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=STEP_LIMIT)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        # With no tasks left, planning clears the wake-up that saving left for this install.
        with open(os.path.join(cls.home, "settings.ini"), "w", newline="") as f:
            f.write("[Settings]\r\nNumberOfTimes = 0\r\n")
        subprocess.run(
            [os.path.join(os.environ["TIDEWAKE_BIN"], "Tidewake.exe"), "update"],
            env=dict(os.environ, TIDEWAKE_HOME=cls.home, TIDEWAKE_ROOT=cls.root),
            timeout=60,
        )
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def on_focus(cls, event):
        try:
            if event.detail1 == 1:
                cls.focus_events.append((event.source.getRole(), event.source.name))
        except GLib.GError:  # told of an object gone since (the items of a closed menu)
            pass

    @classmethod
    def wait_for(cls, check, what):
        until = time.monotonic() + STEP_LIMIT
        while True:
            pump()
            try:
                found = check()
            except Exception:  # an object that went away while it was read: read again
                found = None
            if found:
                return found
            if cls.setup.poll() is not None:
                raise AssertionError(f"Setup ended ({cls.setup.returncode}) before {what}")
            if time.monotonic() > until:
                raise AssertionError(f"timed out waiting for {what}")

    @staticmethod
    def find_setup():
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == "tidewake-setup":
                frames = [c for c in app if c is not None and c.getRole() == pyatspi.ROLE_FRAME]
                if frames and showing(frames[0]):
                    return app
        return None

    @classmethod
    def dismiss_boxes(cls):
        alerts = [c for c in cls.app if c is not None and c.getRole() == pyatspi.ROLE_ALERT]
        if not alerts:
            return True
        keys("Return")
        time.sleep(0.3)
        return False

    # ---- what the tests read ----

    @classmethod
    def screen(cls):
        """The front screen: what shows inside Setup's frame."""
        frame = [c for c in cls.app if c is not None and c.getRole() == pyatspi.ROLE_FRAME][0]
        return walk(frame)

    def find(self, seen, role, name):
        found = [s for s in seen if s.role == role and s.name == name]
        self.assertTrue(found, f"no {role_name(role)} {name!r} in {seen}")
        return found[0]

    def expect_screen(self, seen, role, name, keys):
        """The screen is named for what it is and tells its soft keys; only the desktop's frame
        carries the title that every screen shows."""
        screen = self.find(seen, role, name)
        self.assertEqual(screen.obj.description, keys, f"the keys of {name!r}")
        self.assertEqual([s for s in seen[1:] if s.name == TITLE], [], "named by the title")
        return screen

    def rows(self):
        return [s for s in self.screen() if s.role == pyatspi.ROLE_LIST_ITEM]

    @classmethod
    def focused(cls):
        """The object that has the focus now: the deepest focused one that shows."""
        focused = [s for s in cls.screen() if s.has(pyatspi.STATE_FOCUSED)]
        return (focused[-1].role, focused[-1].name) if focused else None

    def press_and_hear(self, key, role, name):
        """Presses a key and waits until the screen reader is told that the focus went to the
        object of that role and name, and that it has the focus now."""
        self.focus_events.clear()
        keys(*key.split())
        heard = self.wait_for(
            lambda: self.focus_events and self.focus_events[-1] == (role, name) and
            self.focused() == (role, name),
            f"the focus on {role_name(role)} {name!r} after {key}",
        )
        self.assertTrue(heard)

    def expect_nothing_nameless(self, seen):
        """Every control that can be acted on or read has a name."""
        named_roles = {
            pyatspi.ROLE_PUSH_BUTTON,
            pyatspi.ROLE_CHECK_BOX,
            pyatspi.ROLE_TEXT,
            pyatspi.ROLE_SPIN_BUTTON,
            pyatspi.ROLE_LIST,
            pyatspi.ROLE_LIST_ITEM,
            pyatspi.ROLE_TREE,
            pyatspi.ROLE_COMBO_BOX,
            pyatspi.ROLE_MENU_ITEM,
            pyatspi.ROLE_TABLE_CELL,
            pyatspi.ROLE_DIALOG,
            pyatspi.ROLE_PANEL,
        }
        nameless = [s for s in seen if s.role in named_roles and not s.name]
        self.assertEqual(nameless, [], "nameless controls")
        self.assertEqual(
            [s for s in seen if s.role == pyatspi.ROLE_TABLE_COLUMN_HEADER], [], "column headers"
        )

    # ---- the screens, in the order a user meets them ----

    def test_1_the_main_screen_reads_the_tasks(self):
        seen = self.screen()
        self.find(seen, pyatspi.ROLE_FRAME, TITLE)
        self.expect_screen(seen, pyatspi.ROLE_PANEL, MAIN, "Menu: F2.")
        tasks = self.find(seen, pyatspi.ROLE_LIST, TASKS)
        self.assertEqual(tasks.obj.description, "", "a list with tasks says nothing more")
        rows = [s for s in seen if s.role == pyatspi.ROLE_LIST_ITEM]
        self.assertEqual([r.name for r in rows], ROWS)
        self.assertTrue(all(r.depth == tasks.depth + 1 for r in rows), "rows are the list's")
        self.assertEqual([r.has(pyatspi.STATE_SELECTED) for r in rows], [True, False, False])
        menu = self.find(seen, pyatspi.ROLE_PUSH_BUTTON, "Menu")
        self.assertIn("F2", menu.obj.queryAction().getKeyBinding(0))
        self.expect_nothing_nameless(seen)
        # Setup opens with the keys in the list: its selected row has the focus.
        self.wait_for(lambda: self.focused() == (pyatspi.ROLE_LIST_ITEM, ROWS[0]), "row 1")

        self.press_and_hear("Down", pyatspi.ROLE_LIST_ITEM, ROWS[1])
        rows = [s for s in self.screen() if s.role == pyatspi.ROLE_LIST_ITEM]
        self.assertEqual([r.has(pyatspi.STATE_SELECTED) for r in rows], [False, True, False])

    def test_2_the_menu_reads_its_items(self):
        self.press_and_hear("F2", pyatspi.ROLE_MENU_ITEM, "New")
        seen = self.screen()
        items = [s for s in seen if s.role == pyatspi.ROLE_MENU_ITEM]
        self.assertEqual([i.name for i in items], ["New", "Edit", "Delete", "Exit"])
        self.assertTrue(all(i.has(pyatspi.STATE_ENABLED) for i in items), "with tasks, none gray")
        self.assertEqual(len([s for s in seen if s.role == pyatspi.ROLE_SEPARATOR]), 2)
        self.find(seen, pyatspi.ROLE_POPUP_MENU, "")
        self.expect_nothing_nameless(seen)

        self.press_and_hear("Down", pyatspi.ROLE_MENU_ITEM, "Edit")
        self.press_and_hear("Up", pyatspi.ROLE_MENU_ITEM, "New")
        # Esc closes the menu; the focus is back on the row it left.
        self.press_and_hear("Escape", pyatspi.ROLE_LIST_ITEM, ROWS[1])

    def test_3_the_editor_reads_its_fields_by_their_labels(self):
        keys("F2")
        self.press_and_hear("Return", pyatspi.ROLE_TEXT, "Path")
        seen = self.screen()
        self.expect_screen(seen, pyatspi.ROLE_DIALOG, NEW_TASK, EDITOR_KEYS)
        for role, name in EDITOR_TAB_ORDER:
            self.find(seen, role, name)
        for name, top in [("hour", 23), ("minute", 59), ("Period, min.", 1439)]:
            value = self.find(seen, pyatspi.ROLE_SPIN_BUTTON, name).obj.queryValue()
            self.assertEqual((value.currentValue, value.minimumValue, value.maximumValue),
                             (0, 0, top), name)
        self.assertEqual(
            [s.name for s in seen if s.role == pyatspi.ROLE_PUSH_BUTTON],
            ["ok", "Save", "Cancel", "Browse", "All Times"],
            "the arrows of the number fields are no buttons of their own",
        )
        self.expect_nothing_nameless(seen)

        # The spin button's actions step it, and the field shows the new number.
        hour = self.find(seen, pyatspi.ROLE_SPIN_BUTTON, "hour").obj
        action = hour.queryAction()
        names = [action.getName(i).lower() for i in range(action.nActions)]
        action.doAction(names.index("increase"))
        self.wait_for(lambda: hour.queryValue().currentValue == 1, "hour 1 after increase")
        self.assertEqual(hour.queryText().getText(0, -1), "1")
        action.doAction(names.index("decrease"))
        self.wait_for(lambda: hour.queryValue().currentValue == 0, "hour 0 after decrease")

        # Tab reaches ">>", read as Browse, which opens the picker.
        self.press_and_hear("Tab", *EDITOR_TAB_ORDER[1])

    def test_4_the_picker_reads_its_lists(self):
        # The file list has the keys, on its first file.
        self.press_and_hear("space", pyatspi.ROLE_LIST_ITEM, "runme")
        seen = self.screen()
        self.expect_screen(seen, pyatspi.ROLE_DIALOG, PICKER, "Select: F1. Cancel: F2.")
        files = [s for s in seen if s.role == pyatspi.ROLE_LIST_ITEM]
        self.assertEqual([f.name for f in files], ["runme"], "exe lists the program, not the document")
        self.assertTrue(files[0].has(pyatspi.STATE_SELECTED, pyatspi.STATE_FOCUSED))
        self.find(seen, pyatspi.ROLE_LIST, FILES)
        self.find(seen, pyatspi.ROLE_TREE, FOLDERS)
        folders = [s for s in seen if s.role == pyatspi.ROLE_TABLE_CELL]
        self.assertEqual([f.name for f in folders], ["\\", "bin"])
        self.assertTrue(folders[0].has(pyatspi.STATE_EXPANDED, pyatspi.STATE_SELECTED))
        combo = self.find(seen, pyatspi.ROLE_COMBO_BOX, "Extension")
        self.assertEqual(combo.obj.queryText().getText(0, -1), "exe", "the entry it shows")
        for role, name in [(pyatspi.ROLE_PUSH_BUTTON, "Select"), (pyatspi.ROLE_PUSH_BUTTON, "Cancel")]:
            self.find(seen, role, name)
        self.expect_nothing_nameless(seen)

        self.press_and_hear("Tab", pyatspi.ROLE_TABLE_CELL, "\\")
        self.press_and_hear("Tab", pyatspi.ROLE_COMBO_BOX, "Extension")

    def test_4a_the_extension_box_opens_as_a_combo_box(self):
        combo = self.find(self.screen(), pyatspi.ROLE_COMBO_BOX, "Extension")
        self.assertTrue(combo.has(pyatspi.STATE_COLLAPSED))
        self.assertFalse(combo.has(pyatspi.STATE_EXPANDED))
        # Open, its list is the box's child, on the entry the box shows.
        self.press_and_hear("space", pyatspi.ROLE_LIST_ITEM, "exe")
        combo = self.find(self.screen(), pyatspi.ROLE_COMBO_BOX, "Extension")
        self.assertTrue(combo.has(pyatspi.STATE_EXPANDED), combo.states)
        self.assertFalse(combo.has(pyatspi.STATE_COLLAPSED))
        entries = combo.obj.getChildAtIndex(0)
        self.assertEqual(entries.getRole(), pyatspi.ROLE_LIST)
        self.assertEqual(entries.parent, combo.obj)
        self.assertEqual(
            [entries.getChildAtIndex(i).name for i in range(entries.childCount)], ["All", "exe"]
        )
        # Setup's own windows stay the one frame: the popup brings no window of its own.
        self.assertEqual(
            [c.getRole() for c in self.app if c is not None], [pyatspi.ROLE_FRAME], "top windows"
        )
        self.press_and_hear("Escape", pyatspi.ROLE_COMBO_BOX, "Extension")
        combo = self.find(self.screen(), pyatspi.ROLE_COMBO_BOX, "Extension")
        self.assertTrue(combo.has(pyatspi.STATE_COLLAPSED))
        self.press_and_hear("Escape", *EDITOR_TAB_ORDER[1])

    def test_5_tab_goes_through_the_editor_in_order(self):
        for role, name in EDITOR_TAB_ORDER[2:]:
            self.press_and_hear("Tab", role, name)

    def test_6_the_preview_reads_the_runs(self):
        # The list of runs has the keys, on its first.
        self.press_and_hear("space", pyatspi.ROLE_LIST_ITEM, "00:00")
        seen = self.screen()
        self.expect_screen(seen, pyatspi.ROLE_DIALOG, PREVIEW, "Close: F2.")
        self.find(seen, pyatspi.ROLE_LIST, RUN_TIMES)
        self.assertEqual([s.name for s in seen if s.role == pyatspi.ROLE_LIST_ITEM], ["00:00"])
        self.find(seen, pyatspi.ROLE_PUSH_BUTTON, "Close")
        self.expect_nothing_nameless(seen)
        self.press_and_hear("Escape", pyatspi.ROLE_PUSH_BUTTON, "All Times")
        # The editor closes unsaved; the main screen reads its rows again.
        self.press_and_hear("Escape", pyatspi.ROLE_LIST_ITEM, ROWS[1])

    def test_6a_a_field_answers_every_offset_and_saves_what_it_shows(self):
        keys("F2", "Down")
        self.press_and_hear("Return", pyatspi.ROLE_TEXT, "Path")
        seen = self.screen()
        self.expect_screen(seen, pyatspi.ROLE_DIALOG, EDIT_TASK, EDITOR_KEYS)
        path = self.find(seen, pyatspi.ROLE_TEXT, "Path").obj
        hour = self.find(seen, pyatspi.ROLE_SPIN_BUTTON, "hour").obj
        # "Which word is at the caret", at the end of the text and at -1 for it: the last word.
        for field, text in [(path, "\\bin\\mail.exe"), (hour, "12")]:
            read = field.queryText()
            self.assertEqual(read.getText(0, -1), text)
            for offset in [len(text), -1]:
                word, start, end = read.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_WORD_START)
                self.assertEqual(end, len(text), f"{text!r} at {offset}")
                self.assertTrue(word and text.endswith(word), f"{word!r} ends {text!r}")
        # Insertions far past the end go at the end, without blanks in between.
        write = path.queryEditableText()
        write.insertText(10**9, "x", 1)
        write.insertText(2**31 - 2, "y", 1)
        self.assertEqual(path.queryText().getText(0, -1), "\\bin\\mail.exexy")
        # Setup still answers the keyboard, and Save stores what the field shows.
        self.press_and_hear("Tab", *EDITOR_TAB_ORDER[1])
        keys("F1")
        settings = os.path.join(self.home, "settings.ini")
        saved = self.wait_for(
            lambda: "Path = \\bin\\mail.exexy\r\n" in open(settings, newline="").read(),
            "the path saved",
        )
        self.assertTrue(saved)
        self.assertEqual(
            open(settings, newline="").read(),
            SETTINGS.replace("mail.exe", "mail.exexy"),
            "the other tasks as they were",
        )
        self.wait_for(
            lambda: self.focused() == (pyatspi.ROLE_LIST_ITEM, ROWS[1] + "xy"), "the main screen"
        )

    def test_6b_a_new_task_saved_is_the_one_heard(self):
        keys("F2")
        self.press_and_hear("Return", pyatspi.ROLE_TEXT, "Path")
        subprocess.run(["xdotool", "type", "--delay", "30", "\\bin\\added"], check=True)
        keys("F1")
        rows = self.wait_for(lambda: len(self.rows()) == 4 and self.rows(), "the new task's row")
        self.assertTrue(rows[3].name.endswith("Programm: added"), rows[3].name)
        self.assertEqual([r.has(pyatspi.STATE_SELECTED) for r in rows], [False] * 3 + [True])
        self.wait_for(
            lambda: self.focused() == (pyatspi.ROLE_LIST_ITEM, rows[3].name), "the new row"
        )

    def test_6c_a_list_without_tasks_says_so(self):
        for left in [3, 2, 1, 0]:
            # Menu > Delete, and Yes to the question.
            keys("F2", "Down", "Down", "Return")
            self.wait_for(
                lambda: any(c is not None and c.getRole() == pyatspi.ROLE_ALERT for c in self.app),
                "the question",
            )
            keys("Return")
            self.wait_for(lambda: len(self.rows()) == left, f"{left} tasks left")
        tasks = self.wait_for(
            lambda: self.focused() == (pyatspi.ROLE_LIST, TASKS)
            and self.find(self.screen(), pyatspi.ROLE_LIST, TASKS),
            "the focus on the empty list",
        )
        self.assertEqual(tasks.obj.description, "No tasks")

    def test_7_exit_ends_setup(self):
        keys("F2")
        self.press_and_hear("Up", pyatspi.ROLE_MENU_ITEM, "Exit")
        keys("Return")
        self.assertEqual(self.setup.wait(timeout=STEP_LIMIT), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
