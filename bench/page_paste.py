#!/usr/bin/python3
"""Times a large paste into the page's first box in headless Chromium.

As a person makes it: the digits put on the browser's clipboard, a click in
the box, Ctrl+A and Ctrl+V as the browser's own key events (the form tests'
Person, tests/web/chromium.py), until the box holds every digit. Each round
pastes each length once, in a new random order, into a freshly loaded page,
and prints "ROUND LENGTH MILLISECONDS" for it; a box that does not hold the
digits two minutes after the clipboard was filled is named on standard
error, with status 1.

    page_paste.py PAGE ROUNDS LENGTH...
"""

import os
import random
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'web'))
import chromium  # noqa: E402
from chromium import CONTROL  # noqa: E402

# The digits as a column of numbers copied together gives them (see PasteTimer.cpp),
# made in the page before the clock starts.
MAKE_DIGITS = """window.benchDigits = Array.from({length: arguments[0]},
                 (_, i) => String.fromCharCode(48 + (i * 7 + 3) % 10)).join('');"""


class Page(chromium.Person):
    def __init__(self, browser, url):
        super().__init__(browser)
        browser.get(url)
        self.wait_until(lambda: self.js("return document.querySelector('.form.shown') !== null"))

    def centre(self, element_id):
        return self.js("""const r = document.getElementById(arguments[0]).getBoundingClientRect();
                          return [r.left + r.width / 2, r.top + r.height / 2];""", element_id)

    def click_at(self, x, y):
        self.cdp('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y)
        for kind in ('mousePressed', 'mouseReleased'):
            self.cdp('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', clickCount=1)

    def holds_digits(self, element_id):
        """Compared in the page, so that no mebibyte crosses to Python."""
        return self.js("return document.getElementById(arguments[0]).value === window.benchDigits",
                       element_id)

    def time_paste(self, length, timeout=120):
        """Milliseconds from the clipboard's filling until Edit1 holds the
        digits; None when it does not within the timeout. Where the box lies
        is asked before, as a person sees it without asking."""
        self.js(MAKE_DIGITS, length)
        x, y = self.centre('Edit1')
        start = time.perf_counter()
        refused = self.browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            navigator.clipboard.writeText(window.benchDigits)
                .then(() => done(''), error => done(String(error)));""")
        if refused:
            raise RuntimeError('the clipboard refused the digits: ' + refused)
        self.click_at(x, y)
        self.press('A', CONTROL)
        self.press('V', CONTROL)
        while not self.holds_digits('Edit1'):
            if time.perf_counter() - start > timeout:
                return None
            time.sleep(0.001)
        return (time.perf_counter() - start) * 1000


def main():
    try:
        rounds, *lengths = [int(number) for number in sys.argv[2:]]
    except ValueError:
        rounds, lengths = 0, []
    if len(sys.argv) < 4 or rounds < 1 or min(lengths, default=0) < 1:
        sys.exit(__doc__)
    url = 'file://' + os.path.abspath(sys.argv[1])
    browser = chromium.start_browser('en-US,en')
    try:
        # The page may write the clipboard as a person's copy would.
        browser.execute_cdp_cmd('Browser.grantPermissions', {
            'permissions': ['clipboardReadWrite', 'clipboardSanitizedWrite']})
        for round_number in range(1, rounds + 1):
            for length in random.sample(lengths, len(lengths)):
                milliseconds = Page(browser, url).time_paste(length)
                if milliseconds is None:
                    sys.exit('page_paste.py: the box never held the %d digits pasted' % length)
                print('%d %d %.1f' % (round_number, length, milliseconds), flush=True)
    except RuntimeError as error:
        sys.exit('page_paste.py: %s' % error)
    finally:
        browser.quit()


if __name__ == '__main__':
    main()
