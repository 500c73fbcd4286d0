"""What a screen reader reads of the real tavero_app over AT-SPI, driven by key presses:
field names and hints (password fields too), the home lists in list order with nothing
hidden among them, the roles of rows, figures and destinations, the tooltips, and a console
that stays quiet while the figures change.

    bus_reading_test.py --app PATH/tavero_app [--display N] [unittest options]
"""

import argparse
import re
import sys
import unittest

import a11y_bus
from a11y_bus import IsolatedDesk

ARGS = None
DESK = None  # the one IsolatedDesk of this run: see setUpModule
ATSPI_WARNING = re.compile(r"qt\.accessibility\.atspi|ValueChanged event")


def press_until_focused(desk, key, name, role=None, presses=12):
    """Presses `key` until the object named `name` has the focus."""
    for _ in range(presses):
        focused = desk.focused()
        if focused and focused.name == name and (role is None or focused.role == role):
            return focused
        desk.keys(key)
        desk.wait_for(lambda: desk.focused() is not None and desk.focused().accessible != focused.accessible
                      if focused else desk.focused(), what="the focus to move on from %r" % focused)
    raise AssertionError("%s never reached %r; the focus is on %r" % (key, name, desk.focused()))


def setUpModule():
    global DESK
    DESK = IsolatedDesk(ARGS.app, ARGS.display).__enter__()


def tearDownModule():
    DESK.__exit__(None, None, None)


class SignInFieldsTest(unittest.TestCase):
    """The login and signup screens, fresh: nothing signed in."""

    @classmethod
    def setUpClass(cls):
        cls.desk = DESK
        cls.desk.start_app()
        cls.desk.wait_for(lambda: cls.desk.focused() and cls.desk.focused().name == "Mobile number",
                          what="the first field's focus")

    @classmethod
    def tearDownClass(cls):
        cls.desk.stop_app()

    def field(self, role, name):
        desk = self.desk
        return desk.wait_for(lambda: desk.find(role, name, showing_only=False),
                             what=lambda: "%s %r\n%s" % (role, name, desk.dump()))

    def test_login_fields_have_their_names_and_hints(self):
        phone = self.field("text", "Mobile number")
        self.assertEqual(phone.description, "+91 10-digit Indian number")
        self.assertEqual(self.field("text", "6-digit code").description, "")
        self.assertEqual(self.field("text", "Email").description, "")
        password = self.field("password text", "Password")
        self.assertEqual(password.description, "")
        # Its parent lists it where it says it stands, like any other field's.
        for field in (phone, password):
            parent, index = field.accessible.get_parent(), field.accessible.get_index_in_parent()
            self.assertGreaterEqual(index, 0, field)
            self.assertEqual(parent.get_child_at_index(index).get_name(), field.name)
            self.assertEqual(parent.get_role_name(), "page tab list")

    def test_password_text_stays_obscured_on_the_bus(self):
        desk = self.desk
        press_until_focused(desk, "shift+Tab", "Email", "page tab")
        desk.keys("space")
        press_until_focused(desk, "Tab", "Email", "text")
        desk.keys("Tab")
        password = desk.wait_for(lambda: (lambda f: f if f and f.role == "password text" else None)(desk.focused()),
                                 what="the password field's focus")
        desk.type_text("s3cret!")
        Text = a11y_bus.Atspi.Text  # the text interface's calls, made on the object itself
        desk.wait_for(lambda: Text.get_character_count(password.accessible) == 7, what="the typed password")
        shown = Text.get_text(password.accessible, 0, -1)
        desk.keys("shift+Tab")  # back to the phone tab, as the screen started
        press_until_focused(desk, "shift+Tab", "Phone", "page tab")
        desk.keys("space")
        self.assertNotIn("s3cret", shown)
        self.assertEqual(shown, "\u2022" * 7)

    def test_password_fields_have_their_names(self):
        desk = self.desk
        self.field("password text", "Password")
        press_until_focused(desk, "Tab", "Create a restaurant account", "push button")
        desk.keys("Return")
        desk.wait_for(lambda: desk.find("text", "Your name"), what="the signup page")
        try:
            self.field("password text", "Password (8+ characters)")
        finally:
            desk.keys("Escape")
            desk.wait_for(lambda: desk.find("push button", "Create a restaurant account"), what="the login screen")

    def test_signup_fields_have_their_names_and_hints(self):
        desk = self.desk
        press_until_focused(desk, "Tab", "Create a restaurant account", "push button")
        desk.keys("Return")
        desk.wait_for(lambda: desk.find("text", "Your name"), what="the signup page")
        # While the signup page slides in, the login screen's own "Mobile number" still shows
        # beside it; the signup page's is the one left once the slide has ended.
        phones = desk.wait_for(lambda: (lambda found: found if len(found) == 1 else None)(
            desk.find_all("text", "Mobile number")), what=lambda: "one phone field showing\n" + desk.dump())
        self.assertEqual(phones[0].description, "+91")
        self.assertEqual(self.field("text", "Your name").description, "")
        press_until_focused(desk, "shift+Tab", "Email", "page tab")
        desk.keys("space")
        password = desk.wait_for(lambda: desk.find("password text", "Password (8+ characters)"),
                                 what=lambda: "the signup password field\n" + desk.dump())
        self.assertEqual(password.description, "")
        desk.keys("Escape")
        desk.wait_for(lambda: desk.find("push button", "Create a restaurant account"), what="the login screen back")


class SignedInDeskTest(unittest.TestCase):
    """Signed in by the keyboard against a desk of 500 bills and 500 tickets."""

    @classmethod
    def setUpClass(cls):
        desk = cls.desk = DESK
        desk.start_app()
        desk.wait_for(lambda: desk.focused() and desk.focused().name == "Mobile number", what="the first field")
        press_until_focused(desk, "shift+Tab", "Email", "page tab")
        desk.keys("space")
        press_until_focused(desk, "Tab", "Email", "text")
        desk.type_text("owner@example.test")
        desk.keys("Tab")
        desk.type_text("a11y-password")
        desk.keys("Return")
        desk.wait_for(lambda: desk.find("page tab list", "Home screen tabs"), timeout=30,
                      what=lambda: "the home screen\n" + desk.dump())

    @classmethod
    def tearDownClass(cls):
        cls.desk.stop_app()

    def desk_list(self):
        desk = self.desk
        return desk.wait_for(lambda: desk.find("list", "Desk"), what=lambda: "the desk list\n" + desk.dump())

    def show_tab(self, number, name):
        desk = self.desk
        desk.keys("ctrl+%d" % number)
        desk.wait_for(lambda: (lambda tab: tab is not None and tab.selected)(desk.find("page tab", name)),
                      what=lambda: "tab %s selected\n%s" % (name, desk.dump()))

    def assert_rows_in_order(self, rows, what):
        """The rows' tables run on one by one (T7, T8, T9, ...), and the rows that do not show
        (those made ahead, above or below the view) stand only before or after those that do."""
        items = [row for row in rows if row.role == "list item"]
        showing = [i for i, row in enumerate(items) if row.showing]
        self.assertTrue(showing, "%s: no row shows: %r" % (what, rows))
        self.assertTrue(all(items[i].showing for i in range(showing[0], showing[-1] + 1)),
                        "%s: hidden rows among the shown ones: %r" % (what, rows))
        self.assertGreater(len(items), 3, "%s: %r" % (what, rows))
        numbers = [int(re.match(r"T(\d+),", row.name).group(1)) for row in items]
        self.assertEqual(numbers, list(range(numbers[0], numbers[0] + len(numbers))), "%s: %r" % (what, rows))
        return numbers

    def first_table(self):
        items = [row for row in self.desk_list().children() if row.role == "list item" and row.showing]
        return int(re.match(r"T(\d+),", items[0].name).group(1)) if items else 0

    def scroll_and_read(self, what):
        desk = self.desk
        self.assert_rows_in_order(self.desk_list().children(), what + " at the start")
        desk.keys(*(["Page_Down"] * 6))
        desk.wait_for(lambda: self.first_table() > 20, what="the list to scroll down")
        later = self.assert_rows_in_order(self.desk_list().children(), what + " after scrolling down")
        desk.keys(*(["Page_Up"] * 2))
        desk.wait_for(lambda: 0 < self.first_table() < later[0], what="the list to scroll back up")
        self.assert_rows_in_order(self.desk_list().children(), what + " after scrolling back up")
        desk.keys("End")
        desk.wait_for(lambda: any(row.name.startswith("T500,") and row.showing for row in self.desk_list().children()),
                      what="the end of the list")
        self.assert_rows_in_order(self.desk_list().children(), what + " at the end")
        desk.keys("Home")
        desk.wait_for(lambda: self.first_table() == 1, what="the start of the list")

    def test_bills_read_in_list_order_after_scrolling(self):
        self.show_tab(2, "Orders")
        self.scroll_and_read("bills")

    def test_tickets_read_in_list_order_after_scrolling(self):
        self.show_tab(3, "Kitchen")
        self.scroll_and_read("tickets")

    def test_destinations_are_page_tabs_with_the_selected_one_marked(self):
        desk = self.desk
        self.show_tab(1, "Home")
        bar = desk.find("page tab list", "Home screen tabs")
        self.assertIsNotNone(bar, desk.dump())
        tabs = bar.children()
        self.assertEqual([(t.role, t.name) for t in tabs],
                         [("page tab", "Home"), ("page tab", "Orders"), ("page tab", "Kitchen"), ("page tab", "More")])
        self.assertEqual([t.selected for t in tabs], [True, False, False, False])
        self.assertTrue(all(t.selectable for t in tabs), tabs)
        actions = tabs[2].accessible.get_action_iface()
        names = [actions.get_action_name(i) for i in range(actions.get_n_actions())]
        self.assertIn("Press", names)
        # Qt 6.4's bridge carries a key binding from an accessible object's action interface
        # (or its accelerator text); Qt Quick's items give neither, so the shortcut is the
        # description.
        self.assertEqual(tabs[2].description, "Ctrl+3")
        self.show_tab(4, "More")
        self.assertEqual([t.selected for t in bar.children()], [False, False, False, True])

    def test_figures_are_labels_that_read_with_their_value(self):
        desk = self.desk
        self.show_tab(1, "Home")
        cards = [n for n in desk.find_all(under=self.desk_list()) if re.match(r"(Sales|Bills|Open orders|Kitchen): ", n.name)]
        self.assertEqual([c.name.split(":")[0] for c in cards], ["Sales", "Bills", "Open orders", "Kitchen"],
                         desk.dump())
        self.assertEqual({c.role for c in cards}, {"label"})

    def test_tooltips_are_the_screens_own_texts(self):
        desk = self.desk
        self.show_tab(1, "Home")
        self.assertEqual(desk.find("push button", "Refresh").description, "Ctrl+R")
        for name in ("Refresh", "Log out"):
            button = desk.find("push button", name)
            self.assertIsNotNone(button, desk.dump())
            desk.hover(button)
            desk.wait_for(lambda: desk.find("tool tip", name), what=lambda: "the tooltip %r: %r" % (name, desk.find_all("tool tip")))

    def test_a_refresh_that_changes_the_figures_prints_nothing(self):
        desk = self.desk
        self.show_tab(1, "Home")
        for _ in range(2):
            before = desk.service.dashboard_rounds()
            desk.keys("ctrl+r")
            bills = "Bills: %d" % (80 + before)
            desk.wait_for(lambda: desk.find("label", bills), what=lambda: "the figure %r after a refresh\n%s" % (bills, desk.dump()))
        noise = [line for line in desk.app_stderr if ATSPI_WARNING.search(line)]
        self.assertEqual(noise, [], "\n".join(desk.app_stderr))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--display", type=int, default=150)
    ARGS, rest = parser.parse_known_args()
    a11y_bus.enter_isolated_host()
    if rest:
        unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
    # The signed-out screens first, then the signed-in desk: one app after the other.
    loader = unittest.TestLoader()
    suite = unittest.TestSuite([loader.loadTestsFromTestCase(SignInFieldsTest),
                                loader.loadTestsFromTestCase(SignedInDeskTest)])
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
