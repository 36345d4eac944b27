"""The launcher page's way to the service: which address it lands on and how soon, and
its offline view with Retry."""

import unittest

from harness import FALLBACK, PRIMARY, Session, wait_until

RETRY_BLUE = (0x1D, 0x4E, 0xD8)


def probes(service, server):
    return [r for r in service.requests() if r["server"] == server and r["path"] == "/today"]


def retry_button(session):
    """The centre of the offline view's Retry button, if the screen shows one."""
    (left, top, right, bottom), count = session.screenshot().region_of(RETRY_BLUE)
    # The button is a filled rounded box of roughly 85 x 40 pixels; the spinner's blue arc
    # in the loading view is far smaller.
    if count < 1500 or right - left < 50 or bottom - top < 25:
        return None
    return (left + right) // 2, (top + bottom) // 2


class LauncherTest(unittest.TestCase):
    # name, how the first address behaves, where the window lands (address, page)
    ROUTES = [
        ("first address answers", "ok", PRIMARY, "/today"),
        ("a server error is an answer", "status:500", PRIMARY, "/today"),
        ("a redirect to sign-in is an answer", "status:302", PRIMARY, "/login"),
        ("refused first address", "refuse", FALLBACK, "/today"),
        ("hanging first address", "hang", FALLBACK, "/today"),
    ]

    def test_lands_on_the_first_address_that_answers(self):
        for name, primary_mode, server, page in self.ROUTES:
            with self.subTest(name), Session() as session:
                service = session.start_service(f"{PRIMARY}={primary_mode}", FALLBACK)
                program = session.start_program()
                shown = service.wait_for_page(page, timeout=25)
                self.assertEqual(shown["server"], server, f"landed on {shown}")

                fallback_probes = probes(service, FALLBACK)
                if server == PRIMARY:
                    self.assertEqual(fallback_probes, [], "the second address was probed")
                elif primary_mode == "refuse":
                    # Nothing waits on a refused address: the second probe follows the
                    # program's start by its own start-up time only.
                    delay = fallback_probes[0]["time"] - program.started
                    self.assertLess(delay, 6, "second address probed late after a refusal")
                else:
                    # A connection that hangs is given up after the page's 8 s.
                    delay = fallback_probes[0]["time"] - probes(service, PRIMARY)[0]["time"]
                    self.assertTrue(7.5 <= delay <= 10.5,
                                    f"second probe {delay:.2f} s after the first, not about 8 s")

    def test_offline_view_until_retry_finds_the_service(self):
        with Session() as session:
            session.start_program().window()
            session.x(["xdotool", "mousemove", "0", "0"])  # hovering darkens the button
            button = wait_until("Retry button on screen", lambda: retry_button(session), 15)

            service = session.start_service(PRIMARY)
            self.assertEqual(service.summary(), [], "the page probed again without Retry")
            session.click(*button)
            shown = service.wait_for_page("/today", timeout=10)
            self.assertEqual(shown["server"], PRIMARY)


if __name__ == "__main__":
    unittest.main()
