#!/usr/bin/python3
"""Times the web page from navigation to its first frame in headless Chromium.

The page compiles its WebAssembly and shows the form in the script that
loads it, so its first contentful paint is the first frame that shows the
form ready for input. Each round navigates afresh to the page opened from
disk; the figures are min, median and max over the rounds.

    page_start.py PAGE [ROUNDS]
"""

import os
import statistics
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def main():
    page = 'file://' + os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 21
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ['--headless=new', '--disable-gpu', '--disable-background-networking',
                     '--disable-component-update', '--disable-sync', '--no-first-run',
                     '--disable-dev-shm-usage', '--user-data-dir=' + tempfile.mkdtemp()]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    try:
        frames, loads = [], []
        for _ in range(rounds):
            browser.get('about:blank')
            browser.get(page)
            frames.append(browser.execute_async_script("""
                const done = arguments[arguments.length - 1];
                new PerformanceObserver((list, observer) => {
                    for (const entry of list.getEntries()) {
                        if (entry.name === 'first-contentful-paint') done(entry.startTime);
                    }
                }).observe({type: 'paint', buffered: true});"""))
            loads.append(browser.execute_script(
                "return performance.getEntriesByType('navigation')[0].domContentLoadedEventEnd"))
    finally:
        browser.quit()
    for name, values in (('navigation to the first frame (first contentful paint)', frames),
                         ('navigation to the end of the page script (DOMContentLoaded)', loads)):
        print('%s: %.1f / %.1f / %.1f ms' % (name, min(values), statistics.median(values),
                                             max(values)))


if __name__ == '__main__':
    main()
