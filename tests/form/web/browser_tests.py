#!/usr/bin/python3
"""The web page driven as a person drives it, in Debian's headless Chromium.

Keys and clicks are the browser's own input events (DevTools' Input domain,
the path a keyboard and a mouse take); text that is not ASCII arrives as an
input method commits it. What the tests read is what the page shows, and
names as the browser's accessibility tree gives them to a screen reader.
The network is off, and the page must neither ask for anything nor log
anything to the console. The window's layout and the failing and hostile
texts are the form's own tests' (ui/Layout.h, tests/form/FormCases.h), as
FormCasesJson writes them out.

    browser_tests.py PAGE CASES [SCREENSHOT]
"""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'web'))
import chromium  # noqa: E402
from chromium import ALT, CONTROL, SHIFT  # noqa: E402

if len(sys.argv) < 3:
    sys.exit(__doc__)
PAGE_URL = 'file://' + os.path.abspath(sys.argv[1])
with open(sys.argv[2], encoding='utf-8') as cases_file:
    CASES = json.load(cases_file)
SCREENSHOT = sys.argv[3] if len(sys.argv) > 3 else None
CLIENT_SIZE = CASES['layout']['client']
# Where each control of the layout is, in CSS pixels relative to the form.
LAYOUT = {c['name']: tuple(c['bounds']) for c in CASES['layout']['controls']}
TAB_ORDER = [c['name'] for c in sorted(CASES['layout']['controls'], key=lambda c: c['tabOrder'])
             if c['tabOrder'] >= 0]
BOXES = ['Edit1', 'Edit2', 'Edit3', 'Edit4']
SONG_FAMILIES = {'AR PL UMing CN', 'AR PL UMing TW', 'SimSun', '宋体'}


def song_width(text):
    """Song fonts at 12 pixels: ASCII 6 pixels wide, Chinese 12."""
    return sum(6 if ord(c) < 0x80 else 12 for c in text)


def start_browser(languages='en-US,en'):
    return chromium.start_browser(languages)


class Page(chromium.Person):
    """A fresh page, and what a person does to it."""

    def __init__(self, browser, width=800, height=400, scale=1):
        super().__init__(browser)
        browser.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': scale, 'mobile': False})
        browser.get(PAGE_URL)
        self.wait_until(lambda: self.js("return document.querySelector('.form.shown') !== null"))

    # What a person does.
    def center(self, element_id):
        x, y = self.js("""const r = document.getElementById(arguments[0]).getBoundingClientRect();
                          return [r.left + r.width / 2, r.top + r.height / 2];""", element_id)
        return x, y

    def move_to(self, element_id):
        x, y = self.center(element_id)
        self.cdp('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y)
        return x, y

    def click(self, element_id):
        x, y = self.move_to(element_id)
        for kind in ('mousePressed', 'mouseReleased'):
            self.cdp('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', clickCount=1)

    def turn_wheel(self, element_id, notches):
        """A mouse wheel turned over the element, downwards for positive notches."""
        x, y = self.move_to(element_id)
        for _ in range(abs(notches)):
            self.cdp('Input.dispatchMouseEvent', type='mouseWheel', x=x, y=y, deltaX=0,
                     deltaY=100 if notches > 0 else -100)

    def drag_across(self, element_id):
        """The left button held from the element's left end to its right end."""
        left, right, y = self.js("""const r = document.getElementById(arguments[0]).getBoundingClientRect();
                                   return [r.left + 1, r.right - 1, r.top + r.height / 2];""", element_id)
        self.cdp('Input.dispatchMouseEvent', type='mouseMoved', x=left, y=y)
        self.cdp('Input.dispatchMouseEvent', type='mousePressed', x=left, y=y, button='left',
                 buttons=1, clickCount=1)
        for step in range(1, 11):
            self.cdp('Input.dispatchMouseEvent', type='mouseMoved', x=left + (right - left) * step / 10,
                     y=y, button='left', buttons=1)
        self.cdp('Input.dispatchMouseEvent', type='mouseReleased', x=right, y=y, button='left',
                 buttons=0, clickCount=1)

    def double_click(self, element_id):
        x, y = self.move_to(element_id)
        for count in (1, 2):
            for kind in ('mousePressed', 'mouseReleased'):
                self.cdp('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left',
                         clickCount=count)

    def clear_and_focus(self, box):
        self.click(box)
        self.press('A', CONTROL)
        self.press('Delete')

    def type(self, box, text):
        self.clear_and_focus(box)
        self.type_characters(text)

    def paste(self, box, text):
        """Puts text in the box whole, as an input method or a paste does."""
        self.clear_and_focus(box)
        self.cdp('Input.insertText', text=text)

    def open_list(self):
        self.click('ComboBox1')
        assert self.list_open(), 'the list did not open'

    def pick_with_mouse(self, row):
        self.open_list()
        self.click('ComboBox1.%d' % row)

    def hover_row(self, row):
        self.open_list()
        self.move_to('ComboBox1.%d' % row)

    def pick_with_keyboard(self, row):
        if self.focused() != 'ComboBox1':
            self.click('Edit3')
            self.press('Tab')
        for _ in range(30):
            index = self.item_index()
            if index == row:
                return
            assert self.focused() == 'ComboBox1', 'the list lost the focus'
            self.press('Down' if index < row else 'Up')
        raise AssertionError('the list never reached row %d' % row)

    # What the page shows.
    def focused(self):
        return self.js("""const e = document.activeElement;
                          return e && e !== document.body ? e.id : '';""")

    def boxes(self):
        return self.js("return arguments[0].map(id => document.getElementById(id).value)", BOXES)

    def text(self, element_id):
        return self.js("return document.getElementById(arguments[0]).textContent", element_id)

    def item_index(self):
        return self.js("""const rows = Array.from(document.getElementById('ComboBox1.list').children);
                          const shown = document.querySelector('#ComboBox1 .shown').textContent;
                          return shown === '' ? -1 : rows.findIndex(r => r.textContent === shown);""")

    def items(self):
        return self.js("""return Array.from(document.getElementById('ComboBox1.list').children,
                                            r => r.textContent);""")

    def list_open(self):
        return not self.js("return document.getElementById('ComboBox1.list').hidden")

    def bounds(self, element_id):
        return tuple(self.js("""const e = document.getElementById(arguments[0]);
            const form = document.querySelector('.form').getBoundingClientRect();
            const r = e.getBoundingClientRect();
            return [r.left - form.left, r.top - form.top, r.width, r.height];""", element_id))

    def error_box(self):
        """The open error box as shown, or None."""
        return self.js("""const box = document.getElementById('ErrorBox');
            if (!box || !box.open) return null;
            const text = document.getElementById('ErrorBox.text');
            const r = box.getBoundingClientRect();
            const t = text.getBoundingClientRect();
            return {caption: document.getElementById('ErrorBox.caption').textContent,
                    text: text.textContent,
                    plain: text.children.length === 0,
                    icon: document.getElementById('ErrorBox.icon') !== null,
                    buttons: Array.from(box.querySelectorAll('button'), b => b.textContent),
                    focused: document.activeElement.id,
                    leftToRight: getComputedStyle(text).direction === 'ltr',
                    fits: text.scrollWidth <= text.clientWidth && t.right <= r.right,
                    inside: r.left >= 0 && r.top >= 0 && r.right <= innerWidth
                            && r.bottom <= innerHeight};""")

    def accessible(self, element_id):
        """The role and name the accessibility tree gives an element."""
        node = self.cdp('DOM.getDocument')['root']['nodeId']
        node = self.cdp('DOM.querySelector', nodeId=node, selector='[id="%s"]' % element_id)
        tree = self.cdp('Accessibility.getPartialAXTree', nodeId=node['nodeId'],
                        fetchRelatives=False)
        for ax in tree['nodes']:
            if not ax.get('ignored'):
                return ax['role']['value'], ax.get('name', {}).get('value', '')
        return None, ''

    def reading_order(self):
        """The form's controls in the order the accessibility tree gives them."""
        ids = list(LAYOUT)
        backend = {}
        root = self.cdp('DOM.getDocument')['root']['nodeId']
        for element_id in ids:
            node = self.cdp('DOM.querySelector', nodeId=root, selector='[id="%s"]' % element_id)
            backend[self.cdp('DOM.describeNode', nodeId=node['nodeId'])['node']['backendNodeId']] = \
                element_id
        nodes = self.cdp('Accessibility.getFullAXTree')['nodes']
        return [backend[n['backendDOMNodeId']] for n in nodes
                if n.get('backendDOMNodeId') in backend and not n.get('ignored')]

    def live_region(self):
        """The one live region as the accessibility tree gives it: its role, its
        politeness and what it holds now."""
        regions = []
        for n in self.cdp('Accessibility.getFullAXTree')['nodes']:
            properties = {p['name']: p['value'].get('value') for p in n.get('properties', [])}
            if 'live' in properties and properties.get('liveRegionRoot') is None:
                regions.append(n)
        roots = [n for n in regions if n['role']['value'] in ('status', 'alert', 'log')]
        assert len(roots) == 1, 'not one live region: %r' % roots
        node = self.cdp('DOM.describeNode', backendNodeId=roots[0]['backendDOMNodeId'])['node']
        attributes = dict(zip(node['attributes'][::2], node['attributes'][1::2]))
        live = {p['name']: p['value'].get('value') for p in roots[0]['properties']}['live']
        return roots[0]['role']['value'], live, self.text(attributes['id'])

    def rendered_families(self, element_id):
        node = self.cdp('DOM.getDocument')['root']['nodeId']
        node = self.cdp('DOM.querySelector', nodeId=node, selector='[id="%s"]' % element_id)
        fonts = self.cdp('CSS.getPlatformFontsForNode', nodeId=node['nodeId'])['fonts']
        return {font['familyName'] for font in fonts}


class PageTest(unittest.TestCase):
    browser = None

    @classmethod
    def setUpClass(cls):
        cls.browser = start_browser()
        cls.browser.execute_cdp_cmd('DOM.enable', {})
        cls.browser.execute_cdp_cmd('CSS.enable', {})
        cls.browser.execute_cdp_cmd('Accessibility.enable', {})

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()

    def setUp(self):
        self.page = Page(self.browser)

    def tearDown(self):
        log, requests = chromium.console_and_requests(
            self.browser, lambda url, document: document == PAGE_URL and url != PAGE_URL)
        self.assertEqual(log, [], 'the console is not clean')
        self.assertEqual(requests, [], 'the page made requests')

    def expect_error_box(self, text, closing='click'):
        box = self.page.error_box()
        self.assertIsNotNone(box, 'no error box')
        self.assertEqual(box['text'], text)
        self.assertEqual(box['caption'], 'Tessolva')
        self.assertTrue(box['icon'])
        self.assertEqual(box['buttons'], ['OK'])
        self.assertEqual(box['focused'], 'ErrorBox.ok')
        self.assertTrue(box['plain'], 'the message is read as markup')
        self.assertTrue(box['leftToRight'])
        self.assertTrue(box['fits'], 'part of the message lies outside its box')
        self.assertTrue(box['inside'], 'part of the box lies off the screen')
        if closing == 'click':
            self.page.click('ErrorBox.ok')
        else:
            self.page.press(closing)
        self.assertIsNone(self.page.error_box(), 'the box did not close')

    def expect_no_error_box(self):
        self.assertIsNone(self.page.error_box())


class Opening(PageTest):
    def test_designed_window_and_layout(self):
        page = self.page
        self.assertEqual(self.browser.title, 'Tessolva')
        self.assertEqual(page.js("""const r = document.querySelector('.form').getBoundingClientRect();
                                    return [r.width, r.height];"""), CLIENT_SIZE)
        self.assertEqual(page.js("return getComputedStyle(document.querySelector('.form'))"
                                 ".backgroundColor"), page.js(
            "const e = document.createElement('div'); e.style.color = 'ButtonFace';"
            "document.body.append(e); const c = getComputedStyle(e).color; e.remove(); return c;"))
        for name, layout in LAYOUT.items():
            with self.subTest(name):
                self.assertEqual(page.bounds(name), layout)
        page.pick_with_mouse(0)
        page.open_list()  # its rows in the list's font, each as high as a line of it
        for name in list(LAYOUT) + ['ComboBox1.0', 'ComboBox1.13']:
            with self.subTest(name):
                self.assertTrue(page.rendered_families(name) & SONG_FAMILIES,
                                page.rendered_families(name))
        self.assertEqual(page.bounds('ComboBox1.0')[3], 14)

    def test_initial_contents(self):
        page = self.page
        self.assertEqual([page.text(n) for n in ('Label1', 'Label2', 'Label3', 'Label4', 'Label5')],
                         ['LabelLo', 'Label2', 'Need:', '选择穿戴条件:', 'NeedLevel:'])
        self.assertEqual([page.text('Button1'), page.text('Button2')], ['计算===>', '<===反算'])
        self.assertEqual(page.boxes(), ['0', '0', '0', '0'])
        self.assertEqual(page.item_index(), -1)
        items = page.items()
        self.assertEqual(len(items), 14)
        self.assertEqual(items[0], '需要职业与等级')
        self.assertEqual(items[10], '需要大于等于会员类型与会员等级')
        self.assertEqual(items[13], '需要转生等级与道士职业')
        self.assertEqual(page.focused(), 'Button1')

    def test_a_window_of_the_forms_size_shows_it_whole_without_scroll_bars(self):
        page = Page(self.browser, width=CLIENT_SIZE[0], height=CLIENT_SIZE[1])
        self.assertEqual(page.js("""const e = document.documentElement;
                                    return [e.scrollWidth, e.scrollHeight];"""), CLIENT_SIZE)

    def test_a_narrow_screen_scales_the_form_to_fit(self):
        page = Page(self.browser, width=320, height=400)
        self.assertEqual(page.js("return document.documentElement.scrollWidth"), 320)
        width = page.js("return document.querySelector('.form').getBoundingClientRect().width")
        self.assertAlmostEqual(width, 320, delta=1)
        page.pick_with_mouse(0)
        self.assertEqual(page.boxes()[2], '10')

    def test_zoom_scales_the_layout_and_moves_nothing(self):
        page = Page(self.browser, scale=1.5)
        for name, layout in LAYOUT.items():
            with self.subTest(name):
                self.assertEqual(page.bounds(name), layout)

    def test_labels_fit_their_caption_for_every_kind(self):
        page = self.page
        for row in range(14):
            page.pick_with_keyboard(row)
            for label in ('Label1', 'Label2'):
                caption = page.text(label)
                left, top = LAYOUT[label][:2]
                self.assertEqual(page.bounds(label), (left, top, song_width(caption), 12),
                                 (row, caption))


class Keyboard(PageTest):
    def test_tab_and_shift_tab_follow_the_tab_order_and_stay_in_the_form(self):
        page = self.page
        for i in range(1, len(TAB_ORDER) + 1):
            page.press('Tab')
            self.assertEqual(page.focused(), TAB_ORDER[i % len(TAB_ORDER)])
        for i in range(len(TAB_ORDER), 0, -1):
            page.press('Tab', SHIFT)
            self.assertEqual(page.focused(), TAB_ORDER[i - 1])

    ENTER_CASES = [  # focus, modifiers, boxes afterwards
        ('Edit1', 0, ['1', '40', '10', '2621441']),
        ('Edit2', 0, ['1', '40', '10', '2621441']),
        ('Edit3', 0, ['1', '40', '10', '2621441']),
        ('Edit4', 0, ['1', '40', '10', '2621441']),
        ('Button1', 0, ['1', '40', '10', '2621441']),
        ('Button2', 0, ['2', '65535', '10', '$FFFF0002']),
        ('Edit1', SHIFT, ['1', '40', '10', '$FFFF0002']),
        ('Edit1', CONTROL, ['1', '40', '10', '$FFFF0002']),
        ('Edit1', ALT, ['1', '40', '10', '$FFFF0002']),
    ]

    def test_enter_presses_the_right_button(self):
        for focus, modifiers, boxes in self.ENTER_CASES:
            with self.subTest(focus=focus, modifiers=modifiers):
                page = Page(self.browser)
                page.pick_with_mouse(0)
                page.type('Edit1', '1')
                page.type('Edit2', '40')
                page.type('Edit4', '$FFFF0002')
                self.focus_as_a_person_does(page, focus)
                page.press('Enter', modifiers)
                self.assertEqual(page.boxes(), boxes)
                self.expect_no_error_box()

    @staticmethod
    def focus_as_a_person_does(page, name):
        if name.startswith('Edit'):
            page.click(name)
        else:  # a click would press it: Tab from the box before it
            page.click(TAB_ORDER[TAB_ORDER.index(name) - 1])
            page.press('Tab')
        assert page.focused() == name

    FOCUSED_ENTER_CASES = [  # how the focus gets there, whether Enter splits
        ('tab onto the split button', lambda p: (p.click('Edit2'), p.press('Tab')), True),
        ('shift+tab onto the split button', lambda p: (p.click('Edit3'), p.press('Tab', SHIFT)),
         True),
        ('shift+tab onto the combine button', lambda p: (p.click('Edit1'),
                                                          p.press('Tab', SHIFT)), False),
        ('tab into a box', lambda p: (p.click('Edit1'), p.press('Tab')), False),
        ('click on the split button', lambda p: (p.click('Button2'), p.press('Enter')), True),
    ]

    def test_enter_presses_the_focused_button_or_the_default_one(self):
        for name, focus, splits in self.FOCUSED_ENTER_CASES:
            with self.subTest(name):
                page = Page(self.browser)
                page.pick_with_mouse(0)
                page.type('Edit1', '1')
                page.type('Edit2', '40')
                page.type('Edit4', 'abc')
                focus(page)
                if page.error_box():
                    self.expect_error_box("'abc' is not a valid integer value.", 'Enter')
                page.press('Enter')
                if splits:
                    self.expect_error_box("'abc' is not a valid integer value.")
                    self.assertEqual(page.boxes()[3], 'abc')
                else:
                    self.expect_no_error_box()
                    self.assertEqual(page.boxes()[3], '2621441')

    DEFAULT_LOOKS = [  # how the focus moves, the button that looks default
        ('at start on the focused combine button', lambda p: None, 'Button1'),
        ('tab into the low box', lambda p: p.press('Tab'), 'Button1'),
        ('tab onto the split button', lambda p: [p.press('Tab') for _ in range(3)], 'Button2'),
        ('tab on into the need box', lambda p: [p.press('Tab') for _ in range(4)], 'Button1'),
        ('tab onto the list', lambda p: [p.press('Tab') for _ in range(5)], 'Button1'),
        ('tab round onto the combine button', lambda p: [p.press('Tab') for _ in range(7)],
         'Button1'),
        ('shift+tab back onto the split button', lambda p: (p.click('Edit3'),
                                                             p.press('Tab', SHIFT)), 'Button2'),
        ('click on the split button', lambda p: p.click('Button2'), 'Button2'),
        ('click into a box after the split button', lambda p: (p.click('Button2'),
                                                                p.click('Edit4')), 'Button1'),
    ]

    def test_the_default_look_is_on_the_button_enter_presses(self):
        for name, move, looks_default in self.DEFAULT_LOOKS:
            with self.subTest(name):
                page = Page(self.browser)
                move(page)
                self.assertEqual(page.js("""return Array.from(document.querySelectorAll(
                    '.button.default'), b => b.id)"""), [looks_default])

    def test_escape_leaves_the_form_unchanged(self):
        page = self.page
        page.pick_with_mouse(4)
        for focus in ('Edit1', 'Button1', 'Button2', 'ComboBox1'):
            self.focus_as_a_person_does(page, focus)
            page.press('Escape')
            self.assertEqual(page.focused(), focus)
        self.assertEqual(page.boxes(), ['0', '0', '40', '0'])
        self.expect_no_error_box()


class List(PageTest):
    PICKS = [
        ('click a row', lambda p: p.pick_with_mouse(12)),
        ('hover then enter', lambda p: (p.hover_row(12), p.press('Enter'))),
        ('hover then escape', lambda p: (p.hover_row(12), p.press('Escape'))),
        ('hover then tab', lambda p: (p.hover_row(12), p.press('Tab'))),
        ('arrow keys on the closed list', lambda p: p.pick_with_keyboard(12)),
        ('alt+down, arrows, enter', lambda p: (
            p.click('Edit3'), p.press('Tab'), p.press('Down', ALT),
            [p.press('Down') for _ in range(12)], p.press('Enter'))),
    ]

    def test_every_pick_leaves_the_form_showing_the_row_the_list_shows(self):
        for name, pick in self.PICKS:
            with self.subTest(name):
                page = Page(self.browser)
                page.pick_with_mouse(0)
                page.type('Edit2', 'typed')
                pick(page)
                self.assertFalse(page.list_open())
                row = page.item_index()
                expected = {0: ('职业(0=战 1=法 2=道)', '佩戴需要等级', '10', 'typed'),
                            12: ('佩戴需要转生等级', '佩戴需要法师职业', '45', '1')}[row]
                self.assertEqual((page.text('Label1'), page.text('Label2'), page.boxes()[2],
                                  page.boxes()[1]), expected)
                self.expect_no_error_box()

    def test_picking_the_same_row_again_sets_its_preset_again(self):
        page = self.page
        page.pick_with_mouse(12)
        page.type('Edit2', 'typed')
        page.pick_with_mouse(12)
        self.assertEqual(page.boxes()[1], '1')

    def test_picking_a_row_by_mouse_shows_the_kind(self):
        page = self.page
        page.type('Edit2', 'typed')
        page.pick_with_mouse(13)
        self.assertEqual(page.item_index(), 13)
        self.assertEqual(page.text('Label1'), '佩戴需要转生等级')
        self.assertEqual(page.text('Label2'), '佩戴需要道士职业')
        self.assertEqual(page.boxes(), ['0', '2', '45', '0'])
        page.type('Edit2', 'typed')
        page.pick_with_mouse(9)
        self.assertEqual(page.boxes(), ['0', 'typed', '81', '0'])

    def test_each_arrow_step_on_the_closed_list_is_a_change(self):
        page = self.page
        page.type('Edit3', 'typed')
        page.pick_with_keyboard(12)  # passes row 11 on the way
        self.assertEqual(page.text('Label2'), '佩戴需要法师职业')
        self.assertEqual(page.boxes(), ['0', '1', '45', '0'])
        page.pick_with_keyboard(10)  # back up through row 11
        self.assertEqual(page.text('Label1'), '佩戴需要>=会员类型')
        self.assertEqual(page.boxes(), ['0', '0', '81', '0'])

    # As the windows' lists do: on the closed list each key is a pick; on the
    # open one it moves the highlight, and Enter picks. A page is the open
    # list's rows less one, and the open list shows all fourteen.
    KEYS_ON_THE_LIST = [  # name, from row, key, row reached
        ('end on the closed list', 5, 'End', 13),
        ('home on the closed list', 5, 'Home', 0),
        ('page down on the closed list', 0, 'PageDown', 13),
        ('page up on the closed list', 13, 'PageUp', 0),
        ('page down at the last row', 13, 'PageDown', 13),
    ]

    def test_home_end_and_the_page_keys_pick_as_the_windows_do(self):
        for name, start, key, reached in self.KEYS_ON_THE_LIST:
            with self.subTest(name):
                page = Page(self.browser)
                page.pick_with_keyboard(start)
                page.press(key)
                self.assertFalse(page.list_open())
                self.assertEqual(page.item_index(), reached)
                self.assertEqual(page.focused(), 'ComboBox1')
        page = self.page
        page.pick_with_keyboard(5)
        page.press('Down', ALT)
        page.press('End')
        self.assertTrue(page.list_open())
        self.assertEqual(page.item_index(), 5)  # only highlighted
        page.press('Enter')
        self.assertEqual(page.item_index(), 13)
        self.assertEqual(page.text('Label1'), '佩戴需要转生等级')

    def test_the_wheel_over_the_closed_list_steps_a_row_a_notch(self):
        page = self.page
        page.pick_with_mouse(5)
        page.click('Edit1')
        page.turn_wheel('ComboBox1', 2)
        self.assertEqual(page.item_index(), 7)
        self.assertEqual(page.focused(), 'ComboBox1')
        page.turn_wheel('ComboBox1', -3)
        self.assertEqual(page.item_index(), 4)
        page.turn_wheel('ComboBox1', -9)
        self.assertEqual(page.item_index(), 0)
        self.assertEqual(page.js("return scrollY"), 0)

    def test_a_click_outside_closes_the_list_without_a_pick(self):
        page = self.page
        page.open_list()
        page.click('Label1')
        self.assertFalse(page.list_open())
        self.assertEqual(page.item_index(), -1)
        self.assertEqual(page.boxes(), ['0', '0', '0', '0'])


class ScreenReaders(PageTest):
    def test_each_box_is_named_after_its_label(self):
        page = self.page
        for row in (-1, 0, 9):
            if row >= 0:
                page.pick_with_mouse(row)
            for box, label in (('Edit1', 'Label1'), ('Edit2', 'Label2'), ('Edit3', 'Label3'),
                               ('Edit4', 'Label5')):
                self.assertEqual(page.accessible(box), ('textbox', page.text(label)), (row, box))
        self.assertEqual(page.accessible('ComboBox1'), ('combobox', '选择穿戴条件:'))
        self.assertEqual(page.accessible('Button1'), ('button', '计算===>'))

    def test_the_reading_order_follows_the_screen_and_tab_the_form(self):
        page = self.page
        self.assertEqual(page.reading_order(),
                         ['Label4', 'ComboBox1', 'Label1', 'Edit1', 'Label3', 'Edit3',
                          'Label2', 'Edit2', 'Label5', 'Edit4', 'Button1', 'Button2'])
        page.press('Tab')
        self.assertEqual(page.focused(), TAB_ORDER[1])

    def test_a_result_is_announced_politely_by_the_box_it_is_in(self):
        page = self.page
        page.pick_with_mouse(0)  # a preset: not announced
        self.assertEqual(page.live_region(), ('status', 'polite', ''))
        page.type('Edit1', '1')
        page.type('Edit2', '40')
        page.click('Button1')
        self.assertEqual(page.live_region(), ('status', 'polite', 'NeedLevel: 2621441'))
        page.type('Edit4', '$FFFF0002')
        page.click('Button2')
        self.assertEqual(page.live_region()[2], '职业(0=战 1=法 2=道) 2, 佩戴需要等级 65535')
        page.click('Edit1')
        page.press('Enter')  # presses the combine button
        self.assertEqual(page.live_region()[2], 'NeedLevel: ' + page.boxes()[3])
        self.assertNotEqual(page.boxes()[3], '$FFFF0002')

    def test_the_open_list_is_named_as_its_box(self):
        page = self.page
        page.open_list()
        self.assertEqual(page.accessible('ComboBox1.list'), ('listbox', '选择穿戴条件:'))
        self.assertEqual(page.accessible('ComboBox1')[1], '选择穿戴条件:')

    def test_the_error_boxs_english_texts_say_they_are_english(self):
        page = self.page
        page.pick_with_mouse(0)
        page.type('Edit4', 'abc')
        page.click('Button2')
        self.assertEqual(page.js("""return ['ErrorBox.icon', 'ErrorBox.ok'].map(
            id => document.getElementById(id).closest('[lang]').getAttribute('lang'))"""),
                         ['en', 'en'])
        self.assertEqual(page.js("return document.getElementById('ErrorBox.text').closest('[lang]').lang"),
                         'zh-CN')

    def test_the_error_box_is_an_alert_dialog_named_by_its_caption(self):
        page = self.page
        page.pick_with_mouse(0)
        page.type('Edit4', 'abc')
        page.click('Button2')
        self.assertEqual(page.accessible('ErrorBox'), ('alertdialog', 'Tessolva'))
        self.expect_error_box("'abc' is not a valid integer value.")


class PageLanguage(unittest.TestCase):
    """The page's own texts, not the form's, in the language the browser is set to."""

    LANGUAGES = [  # the browser's languages; the box's button, its icon's name, their language
        ('zh-CN,zh', '确定', '错误', 'zh-CN'),
        ('zh-TW,zh', '确定', '错误', 'zh-CN'),
        ('zh', '确定', '错误', 'zh-CN'),
        ('en-US,en', 'OK', 'Error', 'en'),
        ('de-DE,de', 'OK', 'Error', 'en'),
    ]

    def open_box(self, languages):
        browser = start_browser(languages)
        self.addCleanup(browser.quit)
        browser.execute_cdp_cmd('DOM.enable', {})
        browser.execute_cdp_cmd('Accessibility.enable', {})
        page = Page(browser)
        page.js("""window.addEventListener('copy', e => {
                       window.copied = e.clipboardData.getData('text/plain'); });""")
        page.pick_with_mouse(0)
        page.type('Edit4', 'abc')
        page.click('Button2')
        return page

    def test_the_error_box_speaks_the_browsers_language(self):
        for languages, ok, error, language in self.LANGUAGES:
            with self.subTest(languages):
                page = self.open_box(languages)
                self.assertEqual(page.js("return navigator.language"), languages.split(',')[0])
                self.assertEqual(page.error_box()['buttons'], [ok])
                self.assertEqual(page.accessible('ErrorBox.ok'), ('button', ok))
                self.assertEqual(page.accessible('ErrorBox.icon')[1], error)
                self.assertEqual(page.js("""return ['ErrorBox.icon', 'ErrorBox.ok'].map(
                    id => document.getElementById(id).closest('[lang]').getAttribute('lang'))"""),
                                 [language, language])
                # The copied box names its button as shown.
                page.press('C', CONTROL)
                self.assertEqual(page.js("return window.copied").split('\n')[-3], ok + '   ')
                page.press('Enter')
                self.assertIsNone(page.error_box())
                self.assertEqual([e['message'] for e in page.browser.get_log('browser')], [])

    def test_without_javascript_the_page_says_so_in_both_languages(self):
        browser = start_browser('en-US,en')
        self.addCleanup(browser.quit)
        browser.execute_cdp_cmd('Emulation.setScriptExecutionDisabled', {'value': True})
        browser.get(PAGE_URL)
        root = browser.execute_cdp_cmd('DOM.getDocument', {})['root']['nodeId']
        lines = []
        for selector in ('noscript p:not([lang])', 'noscript p[lang="en"]'):
            node = browser.execute_cdp_cmd('DOM.querySelector', {'nodeId': root, 'selector': selector})
            self.assertNotEqual(node['nodeId'], 0, selector)
            html = browser.execute_cdp_cmd('DOM.getOuterHTML', {'nodeId': node['nodeId']})['outerHTML']
            lines.append(html)
        self.assertIn('JavaScript', lines[0])
        self.assertRegex(lines[0], '[\u4e00-\u9fff]')  # the page's own language, Chinese
        self.assertIn('Tessolva needs JavaScript.', lines[1])
        # As a person sees it: shown, not hidden away.
        shown = browser.execute_cdp_cmd('Accessibility.getFullAXTree', {})['nodes']
        names = {n.get('name', {}).get('value', '') for n in shown if not n.get('ignored')}
        self.assertIn('Tessolva needs JavaScript.', names)


class Failures(PageTest):
    def test_each_failure_shows_the_error_box_and_changes_nothing(self):
        self.assertTrue(CASES['failures'])
        for case in CASES['failures']:
            with self.subTest(case['name']):
                page = Page(self.browser)
                page.pick_with_mouse(1)
                page.type('Edit1', case['low'])
                page.type('Edit2', case['high'])
                page.type('Edit4', case['needLevel'])
                before = page.boxes()
                page.click(case['button'])
                self.expect_error_box(case['message'])
                self.assertEqual(page.boxes(), before)

    def test_no_kind_chosen_means_neither_button_acts(self):
        page = self.page
        page.type('Edit1', 'abc')
        page.type('Edit4', 'abc')
        page.click('Button1')
        page.click('Button2')
        page.click('Edit1')
        page.press('Enter')
        self.expect_no_error_box()
        self.assertEqual(page.boxes(), ['abc', '0', '0', 'abc'])


class ErrorBox(PageTest):
    def open_box(self, page, focus):
        page.pick_with_mouse(0)
        page.type('Edit4', 'abc')
        Keyboard.focus_as_a_person_does(page, focus)
        page.press('Enter')
        self.assertIsNotNone(page.error_box())

    def test_enter_space_and_escape_close_it_and_the_focus_goes_back(self):
        for key in ('Enter', 'Space', 'Escape'):
            with self.subTest(key):
                page = Page(self.browser)
                self.open_box(page, 'Button2')
                self.expect_error_box("'abc' is not a valid integer value.", key)
                self.assertEqual(page.focused(), 'Button2')

    def test_its_text_can_be_selected_and_its_keys_still_close_it(self):
        page = self.page
        self.open_box(page, 'Button2')
        page.click('ErrorBox.text')
        page.press('A', CONTROL)
        selected = page.js("return getSelection().toString()")  # the box's, as on Windows
        self.assertIn("'abc' is not a valid integer value.", selected)
        self.assertNotIn('LabelLo', selected)
        self.expect_error_box("'abc' is not a valid integer value.", 'Enter')
        self.assertEqual(page.focused(), 'Button2')

    def test_its_text_is_selected_by_dragging_or_a_double_click(self):
        page = self.page
        self.open_box(page, 'Button2')
        page.drag_across('ErrorBox.text')
        self.assertEqual(page.js("return getSelection().toString()"),
                         "'abc' is not a valid integer value.")
        page.press('Escape')
        self.open_box(page, 'Button2')
        page.double_click('ErrorBox.text')
        selected = page.js("return getSelection().toString()")
        self.assertIn(selected.strip(), "'abc' is not a valid integer value.".split())
        self.assertIsNotNone(page.error_box())

    def test_ctrl_c_copies_its_caption_text_and_button(self):
        page = self.page
        page.js("""window.addEventListener('copy', e => {
                       window.copied = e.clipboardData.getData('text/plain'); });""")
        self.open_box(page, 'Button2')
        page.press('C', CONTROL)
        rule = '-' * 27 + '\n'
        copied = rule + 'Tessolva\n' + rule + "'abc' is not a valid integer value.\n" + rule + \
            'OK   \n' + rule
        self.assertEqual(page.js("return window.copied"), copied)
        self.expect_error_box("'abc' is not a valid integer value.")
        # On the clipboard: pasted into a box, its first line.
        page.click('Edit1')
        page.press('A', CONTROL)
        page.press('V', CONTROL)
        self.assertEqual(page.boxes()[0], '-' * 27)

    def test_tab_keeps_to_its_button(self):
        page = self.page
        self.open_box(page, 'Button2')
        page.press('Tab')
        self.assertEqual(page.error_box()['focused'], 'ErrorBox.ok')
        page.press('Tab', SHIFT)
        self.assertEqual(page.error_box()['focused'], 'ErrorBox.ok')
        self.expect_error_box("'abc' is not a valid integer value.")

    def test_nothing_behind_it_takes_a_click_or_a_key(self):
        page = self.page
        self.open_box(page, 'Button2')
        page.click('Button1')
        page.click('Edit1')
        page.type_characters('9')
        page.click('ComboBox1')
        self.assertFalse(page.list_open())
        self.assertEqual(page.boxes(), ['0', '0', '10', 'abc'])
        self.expect_error_box("'abc' is not a valid integer value.")
        self.assertEqual(page.focused(), 'Button2')


class HostileText(PageTest):
    def test_is_shown_literally_and_whole_in_the_error_box(self):
        # A text that could turn the sentence around is isolated in it, and
        # the message begins with a left-to-right mark.
        self.assertTrue(CASES['hostileTexts'])
        for case in CASES['hostileTexts']:
            text = case['text']
            with self.subTest(case['name']):
                if '\n' in text or '\r' in text:
                    self.skipTest("a one-line box keeps a pasted text's first line only")
                page = Page(self.browser)
                page.pick_with_mouse(0)
                page.paste('Edit4', text)
                self.assertEqual(page.boxes()[3], text)
                page.click('Button2')
                self.expect_error_box(case['message'])
                self.assertEqual(page.boxes()[3], text)
                self.assertEqual(self.browser.title, 'Tessolva')

    def test_a_mebibyte_pasted_stays_whole_and_its_error_box_short(self):
        page = self.page
        page.pick_with_mouse(0)
        digits = '7' * (1 << 20)
        page.paste('Edit1', digits)
        page.click('Button1')
        self.expect_error_box("'%s…' is not a valid integer value." % digits[:200])
        self.assertEqual(page.js("return document.getElementById('Edit1').value.length"),
                         len(digits))

    def test_a_lone_surrogate_is_named_as_a_replacement_character(self):
        # No keyboard, input method or clipboard of Chromium's delivers half
        # a surrogate pair (nor can DevTools carry one), but a page's script,
        # an extension or another browser may leave one in a box; the text
        # is put there the way they would, and the button clicked as usual.
        page = self.page
        page.pick_with_mouse(0)
        page.js("document.getElementById('Edit4').value = 'a\\ud800b\\udc00c'")
        page.click('Button2')
        self.expect_error_box("'a\ufffdb\ufffdc' is not a valid integer value.")

    LINE_END_PASTES = [  # a cell copied from a spreadsheet or a database tool
        ('40\r\n', '40'), ('12\n34', '12'), ('7\r\n8\r\n9', '7'), ('\r\n5', ''), ('7\r8', '7'),
    ]

    def test_a_pasted_text_is_kept_up_to_its_first_line_end(self):
        for pasted, kept in self.LINE_END_PASTES:
            with self.subTest(pasted):
                page = Page(self.browser)
                page.paste('Edit1', pasted)
                self.assertEqual(page.boxes()[0], kept)
                page.type_characters('5')  # the caret is after what was kept
                self.assertEqual(page.boxes()[0], kept + '5')

    def test_cells_pasted_with_their_line_ends_combine(self):
        page = self.page
        page.pick_with_mouse(0)
        page.paste('Edit1', '1\r\n')
        page.paste('Edit2', '40\r\n')
        page.click('Button1')
        self.expect_no_error_box()
        self.assertEqual(page.boxes(), ['1', '40', '10', '2621441'])


class Policy(PageTest):
    def test_the_page_may_load_nothing(self):
        page = self.page
        self.assertEqual(chromium.directive_refusing_a_fetch(self.browser), 'connect-src')


class UserScenario(PageTest):
    def test_a_full_use_from_start_to_split(self):
        page = self.page
        page.pick_with_mouse(0)
        self.assertEqual(page.text('Label1'), '职业(0=战 1=法 2=道)')
        self.assertEqual(page.text('Label2'), '佩戴需要等级')
        page.type('Edit1', '1')
        page.type('Edit2', '40')
        page.press('Enter')
        self.assertEqual(page.boxes(), ['1', '40', '10', '2621441'])
        if SCREENSHOT:
            self.browser.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': 430, 'height': 219, 'deviceScaleFactor': 1, 'mobile': False})
            self.browser.save_screenshot(SCREENSHOT)
            self.browser.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': 800, 'height': 400, 'deviceScaleFactor': 1, 'mobile': False})

        page.type('Edit4', 'abc')
        page.click('Button2')
        self.expect_error_box("'abc' is not a valid integer value.")
        self.assertEqual(page.boxes(), ['1', '40', '10', 'abc'])

        page.type('Edit4', '-2147483648')
        page.click('Button2')
        self.assertEqual(page.boxes(), ['0', '32768', '10', '-2147483648'])
        self.expect_no_error_box()


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1], verbosity=2)
