"""Debian's headless Chromium for the pages' tests, and a person's input.

Keys and text are the browser's own input events (DevTools' Input domain,
the path a keyboard takes); text that is not ASCII arrives as an input
method commits it. The network is off and goes nowhere, should a page try.
"""

import json
import os
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

KEYS = {  # key, code, Windows virtual key
    'Enter': ('Enter', 'Enter', 13), 'Escape': ('Escape', 'Escape', 27),
    'Tab': ('Tab', 'Tab', 9), 'Down': ('ArrowDown', 'ArrowDown', 40),
    'Up': ('ArrowUp', 'ArrowUp', 38), 'Space': (' ', 'Space', 32),
    'Delete': ('Delete', 'Delete', 46), 'A': ('a', 'KeyA', 65), 'C': ('c', 'KeyC', 67),
    'V': ('v', 'KeyV', 86), 'Home': ('Home', 'Home', 36), 'End': ('End', 'End', 35),
    'PageUp': ('PageUp', 'PageUp', 33), 'PageDown': ('PageDown', 'PageDown', 34),
}
ALT, CONTROL, SHIFT = 1, 2, 8


def start_browser(languages, arguments=()):
    """A browser set to the languages given, as its settings set them, so that
    a page's own texts are the same whatever the tester's locale."""
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    standard = ['--headless=new', '--disable-gpu', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--no-first-run',
                '--no-default-browser-check', '--user-data-dir=' + tempfile.mkdtemp(),
                '--disable-dev-shm-usage',  # a container's or chroot's /dev/shm is small
                # Nowhere to go, should the page try.
                '--proxy-server=http://127.0.0.1:9', '--proxy-bypass-list=<-loopback>']
    if os.geteuid() == 0:
        standard.append('--no-sandbox')  # Chromium's sandbox refuses to run as root
    for argument in standard + list(arguments):
        options.add_argument(argument)
    options.add_experimental_option('prefs', {'intl.accept_languages': languages})
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL', 'performance': 'ALL'})
    browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    browser.execute_cdp_cmd('Network.enable', {})
    browser.execute_cdp_cmd('Network.emulateNetworkConditions', {
        'offline': True, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})
    return browser


def directive_refusing_a_fetch(browser):
    """The directive of the page's policy that refuses it a fetch, with the
    refusal's log entries taken out of the way: they are as they should be."""
    directive = browser.execute_async_script("""
        const done = arguments[arguments.length - 1];
        document.addEventListener('securitypolicyviolation',
                                  e => done(e.effectiveDirective), {once: true});
        fetch('http://127.0.0.1:9/').catch(() => {});""")
    browser.get_log('browser')
    browser.get_log('performance')
    return directive


def console_and_requests(browser, is_own):
    """What the console logged, and the addresses a page asked for since the
    last call: the requests is_own(url, document) takes for the page's (the
    browser's own pages make theirs)."""
    log = [entry['message'] for entry in browser.get_log('browser')]
    requests = []
    for entry in browser.get_log('performance'):
        message = json.loads(entry['message'])['message']
        if message['method'] == 'Network.requestWillBeSent':
            url = message['params']['request']['url']
            if is_own(url, message['params'].get('documentURL', '')):
                requests.append(url[:80])
    return log, requests


class Person:
    """What a person does to the page the browser shows, and waiting for it."""

    def __init__(self, browser):
        self.browser = browser

    def js(self, script, *arguments):
        return self.browser.execute_script(script, *arguments)

    def cdp(self, command, **parameters):
        return self.browser.execute_cdp_cmd(command, parameters)

    def wait_until(self, condition, timeout=5):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError('timed out')
            time.sleep(0.01)

    def press(self, name, modifiers=0):
        key, code, virtual = KEYS[name]
        event = {'key': key, 'code': code, 'windowsVirtualKeyCode': virtual,
                 'nativeVirtualKeyCode': virtual, 'modifiers': modifiers}
        text = {'Enter': '\r', 'Space': ' '}.get(name)
        if text and not modifiers & (CONTROL | ALT):
            self.cdp('Input.dispatchKeyEvent', type='keyDown', text=text, **event)
        else:
            self.cdp('Input.dispatchKeyEvent', type='rawKeyDown', **event)
        self.cdp('Input.dispatchKeyEvent', type='keyUp', **event)

    def type_characters(self, text):
        for c in text:
            if ord(c) < 0x80 and c.isprintable():
                self.cdp('Input.dispatchKeyEvent', type='keyDown', key=c, text=c)
                self.cdp('Input.dispatchKeyEvent', type='keyUp', key=c)
            else:
                self.cdp('Input.insertText', text=c)
