#!/usr/bin/python3
"""The tables page driven as a person drives it, in Debian's headless Chromium.

A table is opened through the page's own file input (DevTools'
DOM.setFileInputFiles, as the file chooser hands one over), settings and
rules are typed with the browser's own key events and the buttons pressed
with its mouse events. What the page shows and saves is compared with what
needlevel writes for the same table and options: the same program built for
node, run on the same file. The network is off; the page must ask for
nothing and log nothing.

    tables_page_tests.py PAGE NEEDLEVEL_JS LOCALE_FOLDER TABLES [SCREENSHOTS]

The screenshots of each step go to TESSOLVA_SCREENSHOTS when it is set;
those of a maintainer's whole job in Chinese, one whole page a step, to its
tables-job/ folder (TESSOLVA_SCREENSHOTS=/tmp/shots: /tmp/shots/tables-job/).
"""

import base64
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'web'))
import chromium  # noqa: E402
from chromium import CONTROL  # noqa: E402

if len(sys.argv) < 5:
    sys.exit(__doc__)
PAGE = os.path.abspath(sys.argv[1])
PAGE_URL = 'file://' + PAGE
NEEDLEVEL = os.path.abspath(sys.argv[2])
LOCALE_FOLDER = os.path.abspath(sys.argv[3])
TABLES = os.path.abspath(sys.argv[4])
SCREENSHOTS = os.environ.get('TESSOLVA_SCREENSHOTS') or (sys.argv[5] if len(sys.argv) > 5 else None)


def needlevel(args, folder, language):
    """needlevel's output, messages and status for args, run in folder."""
    environment = dict(os.environ, LANGUAGE='', LC_ALL='', LC_MESSAGES='', LANG=language,
                       NEEDLEVEL_LOCALEDIR=LOCALE_FOLDER)
    run = subprocess.run(['node', NEEDLEVEL] + args, cwd=folder, env=environment,
                         capture_output=True, check=False)
    return run.stdout, run.stderr.decode('utf-8'), run.returncode


def own_request(url, document):
    """The page's and its worker's requests but for the page itself, the
    worker's script and the downloads: blob: addresses of what the page made,
    which reach no network."""
    ours = document == PAGE_URL or document.startswith('blob:null/')
    return ours and url != PAGE_URL and not url.startswith('blob:null/')


def start_browser(language, downloads):
    browser = chromium.start_browser(language, ['--lang=' + language])
    browser.execute_cdp_cmd('Browser.setDownloadBehavior',
                            {'behavior': 'allow', 'downloadPath': downloads})
    return browser


class Page(chromium.Person):
    """The page freshly loaded, and what a person does to it."""

    def __init__(self, browser, width=1000, height=900):
        super().__init__(browser)
        browser.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': 1, 'mobile': False})
        browser.get(PAGE_URL)
        self.wait_until(lambda: self.text('status') not in ('', '正在准备……', 'Starting…'))

    def wait_until(self, condition, timeout=20):
        super().wait_until(condition, timeout)

    def type_characters(self, text):
        """Text of several lines, each line ended with the Enter key."""
        for number, line in enumerate(text.split('\n')):
            if number > 0:
                self.press('Enter')
            super().type_characters(line)

    def click(self, selector):
        """A click in the middle of what can be seen of the element: a row wider
        than a narrow screen, say, is clicked where it is in sight."""
        self.js("document.querySelector(arguments[0]).scrollIntoView({block: 'center'})", selector)
        x, y = self.js("""const element = document.querySelector(arguments[0]);
            let {left, top, right, bottom} = element.getBoundingClientRect();
            right = Math.min(right, document.documentElement.clientWidth);
            bottom = Math.min(bottom, document.documentElement.clientHeight);
            for (let box = element.parentElement; box; box = box.parentElement) {
                if (getComputedStyle(box).overflow !== 'visible') {
                    const clip = box.getBoundingClientRect();
                    left = Math.max(left, clip.left + box.clientLeft);
                    top = Math.max(top, clip.top + box.clientTop);
                    right = Math.min(right, clip.left + box.clientLeft + box.clientWidth);
                    bottom = Math.min(bottom, clip.top + box.clientTop + box.clientHeight);
                }
            }
            return [(left + right) / 2, (top + bottom) / 2];""", selector)
        self.cdp('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y)
        for kind in ('mousePressed', 'mouseReleased'):
            self.cdp('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', clickCount=1)

    def type(self, element_id, text):
        """The box emptied and the text typed into it."""
        self.click('#' + element_id)
        self.press('A', CONTROL)
        self.press('Delete')
        self.type_characters(text)

    def choose(self, element_id, value):
        """The option picked with the keyboard: the list's first, then down to it."""
        self.click('label[for="%s"]' % element_id)
        self.assertFocused(element_id)
        values = self.js("return Array.from(document.getElementById(arguments[0]).options, "
                         "o => o.value)", element_id)
        self.press('Home')
        for _ in range(values.index(value)):
            self.press('Down')
        assert self.js("return document.getElementById(arguments[0]).value", element_id) == value

    def assertFocused(self, element_id):
        assert self.js("return document.activeElement.id") == element_id, 'not focused'

    def open(self, path):
        root = self.cdp('DOM.getDocument')['root']['nodeId']
        node = self.cdp('DOM.querySelector', nodeId=root, selector='#open')['nodeId']
        self.cdp('DOM.setFileInputFiles', nodeId=node, files=[path])

    def drop(self, path):
        """The file dragged from elsewhere and dropped on the page."""
        x, y = self.js("""const r = document.getElementById('drop').getBoundingClientRect();
                          return [r.left + r.width / 2, r.top + r.height / 2];""")
        data = {'items': [], 'files': [path], 'dragOperationsMask': 1}
        for kind in ('dragEnter', 'dragOver', 'drop'):
            self.cdp('Input.dispatchDragEvent', type=kind, x=x, y=y, data=data)

    def text(self, element_id):
        return self.js("return document.getElementById(arguments[0]).textContent", element_id)

    def rows(self, element_id):
        """Each row of a list as needlevel wrote it: FILE:LINE: KEY: message."""
        return self.js("""return Array.from(document.querySelectorAll('#' + arguments[0] + ' .row'),
            row => Array.from(row.children, part => part.textContent));""", element_id)

    RECORD_FIELDS = ['line', 'key', 'need', 'level', 'kind', 'low', 'low-meaning', 'high',
                     'high-meaning', 'finding']

    def records(self):
        """The records view's rows in sight, each its fields as the engine's line has them."""
        return self.js("""return Array.from(document.querySelectorAll('#records-list .row'),
            row => arguments[0].map(name => row.querySelector('.' + name).textContent));""",
                       self.RECORD_FIELDS)

    def focused_record(self):
        """The line of the record that has the focus, shown in the list's box, or None."""
        return self.js("""const row = document.activeElement;
            const list = document.getElementById('records-list');
            if (!row.classList.contains('row') || row.parentElement !== list) return null;
            const r = row.getBoundingClientRect(), box = list.getBoundingClientRect();
            const inside = r.top >= box.top && r.bottom <= box.bottom;
            return inside ? row.querySelector('.line').textContent : null;""")

    def screenshot(self, name):
        if SCREENSHOTS:
            os.makedirs(SCREENSHOTS, exist_ok=True)
            self.browser.save_screenshot(os.path.join(SCREENSHOTS, name + '.png'))

    def full_screenshot(self, name):
        """The whole page, not only the part in sight."""
        if SCREENSHOTS:
            path = os.path.join(SCREENSHOTS, name + '.png')
            os.makedirs(os.path.dirname(path), exist_ok=True)
            width, height = self.js("""const page = document.documentElement;
                return [page.scrollWidth, page.scrollHeight];""")
            shot = self.cdp('Page.captureScreenshot', format='png', captureBeyondViewport=True,
                            clip={'x': 0, 'y': 0, 'width': width, 'height': height, 'scale': 1})
            with open(path, 'wb') as file:
                file.write(base64.b64decode(shot['data']))


def as_row(line, name):
    """needlevel's line as the page's list shows it: line, key, message."""
    rest = line[len(name) + 1:]
    number, message = rest.split(': ', 1)
    return number, message


class TablesPageTest(unittest.TestCase):
    LANGUAGE = 'zh-CN'
    LOCALE = 'zh_CN.UTF-8'

    @classmethod
    def setUpClass(cls):
        cls.downloads = tempfile.mkdtemp()
        cls.browser = start_browser(cls.LANGUAGE, cls.downloads)

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        shutil.rmtree(cls.downloads, ignore_errors=True)

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.page = Page(self.browser)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        log, requests = chromium.console_and_requests(self.browser, own_request)
        self.assertEqual(log, [], 'the console is not clean')
        self.assertEqual(requests, [], 'the page made requests')

    def reference(self, args):
        return needlevel(args, self.folder, self.LOCALE)

    def fixture(self, name, source=None):
        path = os.path.join(self.folder, name)
        shutil.copy(os.path.join(TABLES, source or name), path)
        return path

    def downloaded(self, name):
        path = os.path.join(self.downloads, name)
        self.page.wait_until(lambda: os.path.exists(path))
        with open(path, 'rb') as file:
            content = file.read()
        os.remove(path)
        return content

    def settings(self, case):
        """The case's settings typed and picked, as needlevel's options."""
        page = self.page
        options = ['--format', case.get('format', 'csv')]
        if 'format' in case:
            page.choose('format', case['format'])
        if 'columns' in case:
            page.type('columns', case['columns'])
            options += ['--columns', case['columns']]
        if 'key' in case:
            page.type('key', case['key'])
            options += ['--key', case['key']]
        return options

    def wait_for_check(self, name, options):
        out, err, status = self.reference(['check'] + options + ['--', name])
        expected = [as_row(line, name) for line in out.decode('utf-8').splitlines()]
        page = self.page

        def shown():
            rows = [(number, (key + ': ' if key else '') + message)
                    for number, key, message in page.rows('findings')]
            return page.text('summary') == err and rows == expected
        page.wait_until(shown)
        return status

    def wait_for_preview(self, name, options):
        out, err, status = self.reference(['set', '--list'] + options + ['--', name])
        page = self.page
        if status == 2:
            page.wait_until(lambda: page.text('rules-problem') == err)
            return
        expected = [as_row(line, name) for line in out.decode('utf-8').splitlines()]
        page.wait_until(lambda: page.text('rules-problem') == '' and [
            (number, (key + ': ' if key else '') + message)
            for number, key, message in page.rows('preview')] == expected)


CASES = [
    {'name': 'items.csv', 'key': 'Id', 'rules': 'need=10 low=0..1 high=40 => high=45\n'
     'need=45 => high=2', 'sql': 'items', 'dialect': 'sqlite',
     'table': 'items.edited.csv', 'script': 'items.sql'},
    {'name': 'items-gbk.tsv', 'key': '名称', 'rules': 'need=13 high=100 => high=120',
     'sql': '物品', 'dialect': 'mysql', 'table': 'items-gbk.edited.tsv', 'script': 'items-gbk.sql'},
    {'name': 'items-utf16.csv', 'key': 'Name', 'rules': 'need=40 => low=6', 'sql': 'items',
     'dialect': 'sqlserver', 'table': 'items-utf16.edited.csv', 'script': 'items-utf16.sql'},
    # A name that could be taken for an option, dropped on the page.
    {'name': '-items.csv', 'source': 'items.csv', 'dropped': True, 'key': 'Name',
     'rules': 'need=81 => low=4', 'sql': 'items', 'dialect': 'mysql',
     'table': '-items.edited.csv', 'script': '-items.sql'},
    {'name': 'items-mysql.tsv', 'format': 'mysql', 'columns': 'Idx,Name,Need,NeedLevel',
     'key': 'Idx', 'rules': 'need=10 => high=45', 'sql': 'items', 'dialect': 'postgresql',
     'table': 'items-mysql.edited.tsv', 'script': 'items-mysql.sql'},
]


class Tables(TablesPageTest):
    def do_the_job(self, case, path, screenshot):
        """The whole job on the table at path: opened, checked, rules typed and
        their changes seen, the table and the UPDATE statements saved, each
        saved file what needlevel writes; screenshot(step) after each step."""
        page = self.page
        name = case['name']
        options = self.settings(case)
        if case.get('dropped'):
            page.drop(path)
        else:
            page.open(path)
        self.wait_for_check(name, options)
        screenshot('opened')

        page.click('#rules')
        page.type_characters(case['rules'])
        rules = [part for rule in case['rules'].split('\n') for part in ('--rule', rule)]
        self.wait_for_preview(name, options + rules)
        screenshot('rules')

        page.click('#save-table')
        table, _, status = self.reference(['set'] + options + rules + ['--', name])
        self.assertNotEqual(status, 2)
        self.assertEqual(self.downloaded(case['table']), table)
        screenshot('table-saved')

        page.type('sql-table', case['sql'])
        page.choose('dialect', case['dialect'])
        screenshot('sql-chosen')
        sql = ['--sql', case['sql'], '--dialect', case['dialect']]
        page.click('#save-sql')
        script, _, status = self.reference(['set'] + options + rules + sql + ['--', name])
        self.assertNotEqual(status, 2)
        self.assertEqual(self.downloaded(case['script']), script)
        screenshot('saved')

    def test_each_fixture_checked_edited_and_saved_as_needlevel_does(self):
        for case in CASES:
            with self.subTest(case['name']):
                self.page = Page(self.browser)
                name = case['name']
                self.do_the_job(case, self.fixture(name, case.get('source')),
                                lambda step: self.page.screenshot(step + '-' + name))

    def test_a_maintainers_job_in_chinese(self):
        # Warriors' level-40 items to level 45, reputation 100 to 120, in a
        # GBK table with a record of each kind the rules leave alone and one
        # the check finds wrong; the screenshots of each step are in
        # tables-job/, for a person to look at.
        records = [('屠龙刀', 10, 40 << 16), ('裁决之杖', 10, 40 << 16), ('骨玉权杖', 10, 40 << 16 | 1),
                   ('圣战头盔', 10, 45 << 16), ('声望戒指', 44, 100 << 16),
                   ('声望项链', 44, 100 << 16 | 1), ('天尊道袍', 45, 2 << 16 | 1),
                   ('破损手镯', 10, 40 << 16 | 7)]
        path = os.path.join(self.folder, '物品.tsv')
        with open(path, 'w', encoding='gbk', newline='') as table:
            table.write('名称\tNeed\tNeedLevel\r\n')
            table.writelines('%s\t%d\t%d\r\n' % record for record in records)
        steps = iter(range(1, 100))
        self.page.full_screenshot('tables-job/%02d-page' % next(steps))
        self.do_the_job({'name': '物品.tsv', 'key': '名称', 'sql': '物品', 'dialect': 'mysql',
                         'rules': 'need=10 low=0 high=40 => high=45\nneed=44 high=100 => high=120',
                         'table': '物品.edited.tsv', 'script': '物品.sql'}, path,
                        lambda step: self.page.full_screenshot(
                            'tables-job/%02d-%s' % (next(steps), step)))

    def test_the_reading_settings_show_what_needlevel_detected(self):
        # (fixture, settings, the automatic delimiter's and encoding's texts, the line)
        cases = [
            ('items.csv', {}, '逗号', 'UTF-8',
             '读作：CSV，逗号，UTF-8，有标题行，Need 列：Need（第 3 列），NeedLevel 列：NeedLevel（第 4 列）'),
            ('items-gbk.tsv', {'key': '名称'}, '制表符', 'GB18030 / GBK，因为不是 UTF-8',
             '读作：CSV，制表符，GB18030 / GBK，因为不是 UTF-8，有标题行，Need 列：need（第 2 列），'
             'NeedLevel 列：NeedLevel（第 3 列），键列：名称（第 1 列）'),
            ('items-utf16.csv', {}, '逗号', 'UTF-16LE，带 BOM',
             '读作：CSV，逗号，UTF-16LE，带 BOM，有标题行，Need 列：Need（第 2 列），'
             'NeedLevel 列：NeedLevel（第 3 列）'),
            ('items-mysql.tsv', {'format': 'mysql', 'columns': 'Idx,Name,Need,NeedLevel'},
             '制表符', 'UTF-8', '读作：MySQL，制表符，UTF-8，列名由上面给出，Need 列：Need（第 3 列），'
             'NeedLevel 列：NeedLevel（第 4 列）'),
            ('items-mysql.tsv', {'format': 'mysql'}, '制表符', 'UTF-8', ''),  # a record for a header
        ]
        for name, case, delimiter, encoding, line in cases:
            with self.subTest(name, **case):
                self.page = Page(self.browser)
                page = self.page
                options = self.settings(case)
                page.open(self.fixture(name))
                self.wait_for_check(name, options)
                auto = "return document.querySelector('#' + arguments[0] + ' option[value=\"\"]').textContent"
                if line:
                    page.wait_until(lambda: page.text('detected') == line)
                    self.assertEqual(page.js(auto, 'delimiter'), '自动（检测为：%s）' % delimiter)
                    self.assertEqual(page.js(auto, 'encoding'), '自动（检测为：%s）' % encoding)
                    self.assertEqual(page.js("return document.getElementById('need').placeholder"),
                                     '自动（检测为：%s）' % line.split('Need 列：')[1].split('，')[0])
                    page.screenshot('detected-' + name)
                else:
                    time.sleep(0.5)  # the describing run, were there one, has come back
                    self.assertEqual(page.text('detected'), '')
                    self.assertEqual(page.js(auto, 'delimiter'), '自动')

    def test_a_delimiter_chosen_is_no_longer_called_detected(self):
        page = self.page
        page.open(self.fixture('items.csv'))
        self.wait_for_check('items.csv', ['--format', 'csv'])
        auto = "return document.querySelector('#delimiter option[value=\"\"]').textContent"
        page.wait_until(lambda: page.js(auto) == '自动（检测为：逗号）')
        page.choose('delimiter', ',')
        page.wait_until(lambda: page.js(auto) == '自动')
        self.assertIn('，逗号，', page.text('detected'))

    def test_a_bad_rule_gets_needlevels_message_and_saves_nothing(self):
        page = self.page
        path = self.fixture('items.csv')
        page.open(path)
        self.wait_for_check('items.csv', ['--format', 'csv'])
        for rule in ['nee=10 => high=45', 'need=10 => high=70000', 'need=10']:
            with self.subTest(rule):
                page.type('rules', rule)
                self.wait_for_preview('items.csv', ['--format', 'csv', '--rule', rule])
                self.assertEqual(page.rows('preview'), [])
                page.click('#save-table')
                _, err, status = self.reference(['set', '--rule', rule, '--', 'items.csv'])
                self.assertEqual(status, 2)
                page.wait_until(lambda: page.text('save-problem') == err)
        page.screenshot('bad-rule')
        self.assertEqual(os.listdir(self.downloads), [])

    def test_a_table_that_cannot_be_read_is_told_and_nothing_is_saved(self):
        page = self.page
        path = self.fixture('items-mysql.tsv')  # its first line is a record, not a header
        page.open(path)
        status = self.wait_for_check('items-mysql.tsv', ['--format', 'csv'])
        self.assertEqual(status, 2)
        page.wait_until(lambda: page.text('status') == page.text('summary'))
        page.type('rules', 'need=10 => high=45')
        page.click('#save-table')
        _, err, _ = self.reference(['set', '--rule', 'need=10 => high=45', '--', 'items-mysql.tsv'])
        page.wait_until(lambda: page.text('save-problem') == err)
        self.assertEqual(os.listdir(self.downloads), [])

    def test_every_control_is_labelled_and_reached_by_tab(self):
        page = self.page
        controls = page.js("""return Array.from(document.querySelectorAll(
            'input, select, textarea, button, [tabindex="0"]'), e => e.id);""")
        for control in controls:
            node = self.browser.execute_cdp_cmd('DOM.getDocument', {})['root']['nodeId']
            node = self.browser.execute_cdp_cmd('DOM.querySelector', {
                'nodeId': node, 'selector': '#' + control})['nodeId']
            tree = self.browser.execute_cdp_cmd('Accessibility.getPartialAXTree', {
                'nodeId': node, 'fetchRelatives': False})
            names = [n.get('name', {}).get('value', '') for n in tree['nodes'] if not n.get('ignored')]
            self.assertTrue(names and names[0].strip(), control + ' has no name')
        page.js("document.activeElement.blur()")
        reached = []
        for _ in controls:
            page.press('Tab')
            reached.append(page.js("return document.activeElement.id"))
        self.assertEqual(reached, controls)

    def test_narrow_screen_has_no_sideways_scrolling(self):
        # The GBK table: the encoding's choice is the longest text of any box.
        page = Page(self.browser, width=360, height=740)
        page.open(self.fixture('items-gbk.tsv'))
        self.wait_for_check('items-gbk.tsv', ['--format', 'csv'])
        page.wait_until(lambda: page.text('detected') != '')
        self.assertLessEqual(page.js("return document.documentElement.scrollWidth"), 360)
        page.screenshot('narrow')

    def test_each_choice_and_placeholder_is_shown_whole_on_a_wide_screen(self):
        # The GBK table has the longest choice, the other the shortest beside
        # the same placeholders.
        for name, key in [('items-gbk.tsv', '名称'), ('items.csv', '')]:
            with self.subTest(name):
                self.page = Page(self.browser)
                if key:
                    self.page.type('key', key)
                self.page.open(self.fixture(name))
                self.page.wait_until(lambda: self.page.text('detected') != '')
                self.assert_each_text_shown_whole()
                self.page.screenshot('wide-choices-' + name)

    def assert_each_text_shown_whole(self):
        page = self.page
        # How much wider than the box each text is, in the box's own font; a
        # select's arrow takes some 20 pixels of its own.
        overflow = page.js("""const canvas = document.createElement('canvas').getContext('2d');
            return Array.from(document.querySelectorAll('.fields select, .fields input[type=text]'),
                box => {
                    const style = getComputedStyle(box);
                    canvas.font = style.font;
                    const text = box.tagName === 'SELECT' ? box.selectedOptions[0].textContent
                        : box.value || box.placeholder;
                    const room = box.clientWidth - parseFloat(style.paddingLeft) -
                        parseFloat(style.paddingRight) - (box.tagName === 'SELECT' ? 20 : 0);
                    return [box.id, text, Math.ceil(canvas.measureText(text).width - room)];
                }).filter(([id, text, over]) => over > 0);""")
        self.assertEqual(overflow, [])

    def test_no_rules_are_no_mistake_and_save_nothing(self):
        page = self.page
        page.open(self.fixture('items.csv'))
        self.wait_for_check('items.csv', ['--format', 'csv'])
        hint = '还没有规则：请在上面输入一条，或在记录列表中手工修改一条记录。'
        page.wait_until(lambda: page.text('no-rules') == hint and page.js(
            "return !document.getElementById('no-rules').hidden"))
        self.assertEqual(page.text('rules-problem'), '')
        self.assertEqual(page.rows('preview'), [])
        page.click('#save-table')
        page.wait_until(lambda: page.text('save-problem') ==
                        '还没有可保存的修改：请先输入一条规则或手工修改一条记录。')
        self.assertEqual(page.text('status'), '未保存。')
        page.screenshot('no-rules')
        # A rule typed and taken away again: its changes, then the hint once more.
        page.type('rules', 'need=10 => high=45')
        self.wait_for_preview('items.csv', ['--format', 'csv', '--rule', 'need=10 => high=45'])
        self.assertTrue(page.js("return document.getElementById('no-rules').hidden"))
        page.press('A', CONTROL)
        page.press('Delete')
        page.wait_until(lambda: page.rows('preview') == [] and page.text('status') == hint)
        self.assertEqual(page.text('rules-problem'), '')
        self.assertEqual(os.listdir(self.downloads), [])

    def test_the_progress_bar_goes_once_the_table_has_been_read(self):
        page = self.page
        path = os.path.join(self.folder, 'long.csv')
        with open(path, 'w', encoding='ascii') as table:
            table.write('Need,NeedLevel\n' + '10,2621441\n' * 200_000)
        # Each time the bar is shown or hidden: whether it is in sight, and
        # whether the summary was there then.
        page.js("""window.barChanges = [];
            const bar = document.getElementById('progress');
            new MutationObserver(() => barChanges.push(
                [bar.offsetHeight > 0, document.getElementById('summary').textContent !== '']))
                .observe(bar, {attributes: true, attributeFilter: ['hidden']});""")
        page.open(path)
        self.wait_for_check('long.csv', ['--format', 'csv'])
        # Rules make the worker read the table again: no bar for that.
        page.click('#rules')
        page.type_characters('need=10 high=40 => high=45')
        page.wait_until(lambda: page.text('status') == '200000 处修改。')
        self.assertEqual(page.js("return barChanges"), [[True, False], [False, False]])


def visible(text):
    """Outside text as messages show it, for the ASCII controls these tables hold."""
    return ''.join('\\x%02X' % ord(c) if ord(c) < 32 or ord(c) == 127 else c for c in text)


RowPixels = 24  # the height of a list's row


class Records(TablesPageTest):
    def expected_records(self, name, key):
        """Each record's line as the records view shows it, from needlevel annotate's table
        (the kind, the halves and their meanings) and its findings: line, key, Need,
        NeedLevel, kind, low half, its meaning, high half, its meaning, the findings."""
        out, err, _ = self.reference(['annotate'] + (['--key', key] if key else []) + ['--', name])
        rows = csv.reader(io.StringIO(out.decode('utf-8'), newline=''))
        header = next(rows)
        column = {field: header.index(field) - len(header) for field in header}
        records, previous = [], rows.line_num
        for fields in rows:
            line, previous = previous + 1, rows.line_num
            if not fields:
                continue  # a blank line is no record
            named = dict(zip(header, fields))
            records.append([str(line), visible(named.get(key, '')), named.get('Need', ''),
                            named.get('NeedLevel', '')] +
                           [fields[column[added]] for added in (
                               'NeedKind', 'NeedLow', 'NeedLowMeaning', 'NeedHigh',
                               'NeedHighMeaning')] + [''])
        for finding in err.splitlines()[:-1]:  # the last line is the summary
            number, message = as_row(finding, name)
            record = max((r for r in records if int(r[0]) <= int(number)), key=lambda r: int(r[0]))
            if key:
                message = message.removeprefix('%s %s: ' % (key, record[1]))
            record[-1] = message if not record[-1] else record[-1] + '; ' + message
        return records

    def test_each_record_shows_what_annotate_says_it_means(self):
        # Name as the key: a key of two lines is shown on one, its line break visible.
        for name, key in [('items.csv', 'Name'), ('blank-lines.csv', None)]:
            with self.subTest(name):
                self.page = Page(self.browser)
                page = self.page
                if key:
                    page.type('key', key)
                page.open(self.fixture(name))
                expected = self.expected_records(name, key)
                self.assertTrue(any(record[4] for record in expected), 'no meanings to compare')
                page.wait_until(lambda: page.records() == expected)
                page.screenshot('records-' + name)

    def test_the_meanings_are_annotates_for_a_record_of_each_kind(self):
        page = self.page
        page.type('key', 'Id')
        page.open(self.fixture('items.csv'))
        out, _, _ = self.reference(['annotate', '--key', 'Id', '--', 'items.csv'])
        rows = csv.reader(io.StringIO(out.decode('utf-8'), newline=''))
        annotated = {row[0]: row for row in rows}
        page.wait_until(lambda: len(page.records()) == 8)
        shown = {row[1]: row for row in page.records()}
        for key in ('1', '2'):  # a kind of its own; code 81, two kinds
            with self.subTest(key):
                kind, low_meaning, low, high_meaning, high = annotated[key][4:9]
                self.assertNotEqual(kind, '')
                self.assertEqual(shown[key][4:9], [kind, low, low_meaning, high, high_meaning])

    def test_a_record_never_finished_gets_its_finding_on_its_line(self):
        path = os.path.join(self.folder, 'open.csv')
        with open(path, 'w', encoding='ascii') as table:
            table.write('Need,NeedLevel\n10,2621441\n10,"26\n')
        page = self.page
        page.open(path)
        _, err, _ = self.reference(['annotate', '--', 'open.csv'])
        number, message = as_row(err.splitlines()[0], 'open.csv')
        self.assertEqual(number, '3')
        page.wait_until(lambda: len(page.records()) == 2)
        self.assertEqual(page.records()[1], ['3'] + [''] * 8 + [message])

    def test_a_finding_activated_opens_its_record(self):
        path = os.path.join(self.folder, 'many.csv')
        with open(path, 'w', encoding='ascii') as table:
            table.write('Id,Name,Need,NeedLevel\n')
            for i in range(1, 301):
                level = 'abc' if i in (150, 280) else '2621441'
                table.write('%d,Item %d,10,%s\n' % (i, i, level))
        page = self.page
        page.open(path)
        self.wait_for_check('many.csv', ['--format', 'csv'])
        page.wait_until(lambda: page.records() != [])
        page.click('#findings .row')
        page.wait_until(lambda: page.focused_record() == '151')
        page.screenshot('finding-opened')
        # Back to the findings by the keyboard, to the finding clicked, the second, and Enter.
        page.press('Tab', chromium.SHIFT)
        page.wait_until(lambda: self.focused_row('findings') == 1)
        page.press('Down')
        page.wait_until(lambda: self.focused_row('findings') == 2)
        page.press('Enter')
        page.wait_until(lambda: page.focused_record() == '281')

    def focused_row(self, list_id):
        """Where the focus is in the list: the position of its row, in sight, or
        'list' for the list itself; None when elsewhere or out of sight."""
        return self.page.js("""const list = document.getElementById(arguments[0]);
            const focused = document.activeElement;
            if (focused === list) return 'list';
            if (!focused.classList.contains('row') || focused.parentElement !== list) return null;
            const r = focused.getBoundingClientRect(), box = list.getBoundingClientRect();
            return r.top >= box.top && r.bottom <= box.bottom
                ? Number(focused.getAttribute('aria-posinset')) : null;""", list_id)

    def test_the_keys_move_from_row_to_row_and_stop_at_the_ends_in_each_list(self):
        # 300 records, every third one's NeedLevel unreadable: 100 findings,
        # and 200 changes of a rule.
        path = os.path.join(self.folder, 'keys.csv')
        with open(path, 'w', encoding='ascii') as table:
            table.write('Id,Name,Need,NeedLevel\n')
            for i in range(1, 301):
                table.write('%d,Item %d,10,%s\n' % (i, i, 'abc' if i % 3 == 0 else '2621441'))
        page = self.page
        page.open(path)
        page.type('rules', 'need=10 => high=45')
        page.wait_until(lambda: page.text('status') == '200 处修改。')
        # Each list reached by Tab from the control before it.
        for list_id, before, tabs, total in [('findings', 'level', 1, 100),
                                             ('records-list', 'level', 2, 300),
                                             ('preview', 'rules', 1, 200)]:
            with self.subTest(list_id):
                page.click('#' + before)
                for _ in range(tabs):
                    page.press('Tab')
                self.assertEqual(self.focused_row(list_id), 'list')
                for key, expected in [('Down', 1), ('Home', 1), ('Up', 1), ('PageUp', 1),
                                      ('Home', 1), ('Down', 2), ('Down', 3), ('Up', 2),
                                      ('PageDown', None), ('PageUp', 2), ('End', total),
                                      ('End', total), ('Down', total), ('PageDown', total),
                                      ('Up', total - 1), ('Home', 1)]:
                    page.press(key)
                    if expected is None:  # a page further down, wherever that is
                        page.wait_until(lambda: self.focused_row(list_id) not in (None, 'list', 2))
                    else:
                        page.wait_until(lambda: self.focused_row(list_id) == expected)
                    shown = self.focused_row(list_id)
                    time.sleep(0.1)  # nothing the list does after takes the focus away
                    self.assertEqual(self.focused_row(list_id), shown, key)
                # Away by Tab and back by Shift+Tab, to the row last focused: one in
                # sight, and one the wheel scrolled out of it.
                page.press('End')
                page.wait_until(lambda: self.focused_row(list_id) == total)
                for wheel in (0, -RowPixels * total):
                    page.press('Tab')
                    page.wait_until(lambda: self.focused_row(list_id) is None)
                    if wheel:
                        self.wheel(list_id, wheel)
                        page.wait_until(lambda: page.js(
                            "return document.getElementById(arguments[0]).scrollTop", list_id) == 0)
                    page.press('Tab', chromium.SHIFT)
                    page.wait_until(lambda: self.focused_row(list_id) == total)

    def wheel(self, list_id, pixels):
        """The mouse's wheel turned over the list."""
        x, y = self.page.js("""const r = document.getElementById(arguments[0])
            .getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2];""", list_id)
        self.page.cdp('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y)
        self.page.cdp('Input.dispatchMouseEvent', type='mouseWheel', x=x, y=y, deltaX=0,
                      deltaY=pixels)

    def top_record(self):
        """The line of the record at the top of the records view."""
        return self.page.js("""const box = document.getElementById('records-list')
                .getBoundingClientRect();
            const rows = Array.from(document.querySelectorAll('#records-list .row'));
            const top = rows.find(row => Math.abs(row.getBoundingClientRect().top - box.top) < 2);
            return top ? top.querySelector('.line').textContent : null;""")

    def test_two_million_records_scroll_to_the_last_by_end(self):
        # 48 million pixels of rows: past the height a browser gives an element.
        # Short records without a key, a record's line naming it: each costs
        # the page about as much as a long one, and its file less.
        count = 2_000_000
        path = os.path.join(self.folder, 'millions.csv')
        with open(path, 'w', encoding='ascii') as table:
            table.write('Need,NeedLevel\n')
            for start in range(0, count, 100_000):
                table.write(''.join('10,%d\n' % (2621440 + i % 3)
                                    for i in range(start + 1, start + 100_001)))
        page = self.page
        started = time.monotonic()
        page.open(path)
        page.wait_until(lambda: page.js("""const row = document.querySelector('#records-list .row');
            return row !== null && row.getAttribute('aria-setsize') === arguments[0];""",
                                        str(count)), timeout=240)
        listed = time.monotonic() - started
        first = page.records()[0]
        page.click('#records-list')
        page.press('End')
        page.wait_until(lambda: page.focused_record() == str(count + 1))
        last = [row for row in page.records() if row[0] == str(count + 1)][0]
        self.assertEqual(last[:4], [str(count + 1), '', '10', str(2621440 + count % 3)])
        self.assertEqual(last[4], first[4])  # the same kind as the first record's
        self.assertLessEqual(len(page.records()), 20)  # only the rows in sight are built
        page.screenshot('millions-end')
        page.press('Home')
        page.wait_until(lambda: page.focused_record() == '2')
        page.wait_until(lambda: self.top_record() == '2')
        # A notch of the wheel moves as many rows as in a short list, not a
        # stretch of the scroll bar's worth.
        x, y = page.js("""const r = document.getElementById('records-list').getBoundingClientRect();
                          return [r.left + r.width / 2, r.top + r.height / 2];""")
        page.cdp('Input.dispatchMouseEvent', type='mouseWheel', x=x, y=y, deltaX=0, deltaY=120)
        page.wait_until(lambda: self.top_record() == str(2 + 120 // 24))
        page.press('PageDown')
        page.wait_until(lambda: page.focused_record() not in (None, '2'))
        # The scroll bar's thumb, just below its arrow, dragged to the bottom
        # and past it: the last record.
        right, top, bottom = page.js("""const r = document.getElementById('records-list')
            .getBoundingClientRect(); return [r.right, r.top, r.bottom];""")
        x, y = right - 6, top + 24
        page.cdp('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y)
        page.cdp('Input.dispatchMouseEvent', type='mousePressed', x=x, y=y, button='left',
                 clickCount=1)
        for y in range(int(y), int(bottom) + 100, 40):
            page.cdp('Input.dispatchMouseEvent', type='mouseMoved', x=x, y=y, button='left')
        page.cdp('Input.dispatchMouseEvent', type='mouseReleased', x=x, y=y, button='left',
                 clickCount=1)
        page.wait_until(lambda: any(row[0] == str(count + 1) for row in page.records()))
        print('\n%d records listed in %.1f s' % (count, listed), file=sys.stderr)


class HandEdits(TablesPageTest):
    """A record's halves edited in the records view: a rule on its line, before the typed ones."""
    # Line 7's note once its high half is edited to 45.
    NOTE = '已手工修改，原为 NeedLevel 2621445，高半部分 40'

    def open_items(self):
        page = self.page
        page.type('key', 'Id')
        time.sleep(0.5)  # the key typed is read before the table is opened, not while editing
        page.open(self.fixture('items.csv'))
        page.wait_until(lambda: len(page.records()) == 8)

    def focus_record(self, line):
        """The record's row focused as the keyboard reaches it: into the list, then down."""
        page = self.page
        page.click('#records-list .row')  # a click picks a row; it edits nothing
        page.wait_until(lambda: page.focused_record() == '2')
        self.assertFalse(page.js("return document.getElementById('record-editor') !== null"))
        while page.focused_record() != line:
            shown = page.focused_record()
            page.press('Down')
            page.wait_until(lambda: page.focused_record() not in (None, shown))

    def edit(self, line, half, value):
        """The record's half typed over in its box, the low one first focused."""
        page = self.page
        self.focus_record(line)
        page.press('Enter')
        page.wait_until(lambda: page.js("return document.activeElement.id") == 'edit-low')
        if half == 'high':
            page.press('Tab')
            page.assertFocused('edit-high')
        page.press('A', CONTROL)
        page.press('Delete')
        page.type_characters(value)

    def annotated(self, need, level):
        """What annotate says of a record of the Need and NeedLevel: its kind, low half, its
        meaning, high half and its meaning."""
        with open(os.path.join(self.folder, 'one.csv'), 'w', encoding='ascii') as table:
            table.write('Id,Need,NeedLevel\n1,%s,%d\n' % (need, level))
        out, _, _ = self.reference(['annotate', '--', 'one.csv'])
        record = next(csv.DictReader(io.StringIO(out.decode('utf-8'), newline='')))
        return [record[name] for name in ('NeedKind', 'NeedLow', 'NeedLowMeaning', 'NeedHigh',
                                          'NeedHighMeaning')]

    def assert_edited_shown(self, line, need, low, high, note):
        """The edited record's row shows the NeedLevel its halves make, with the kind and
        meanings annotate gives it, and right after the NeedLevel the note of what it was."""
        page = self.page
        level = high << 16 | low
        expected = [str(level)] + self.annotated(need, level)
        page.wait_until(lambda: [row for row in page.records() if row[0] == line][0][3:9] ==
                        expected)
        self.assertEqual(page.js("""const rows = document.querySelectorAll('#records-list .row');
            const row = Array.from(rows).find(row => row.querySelector('.line').textContent ===
                                              arguments[0]);
            return row.querySelector('.level').nextElementSibling.textContent;""", line), note)

    def hand_edits(self):
        return self.page.js("""return Array.from(document.querySelectorAll('#hand-edits code'),
            code => code.textContent);""")

    def accessible_name(self, element_id):
        root = self.browser.execute_cdp_cmd('DOM.getDocument', {})['root']['nodeId']
        node = self.browser.execute_cdp_cmd('DOM.querySelector', {
            'nodeId': root, 'selector': '#' + element_id})['nodeId']
        tree = self.browser.execute_cdp_cmd('Accessibility.getPartialAXTree', {
            'nodeId': node, 'fetchRelatives': False})
        return [n.get('name', {}).get('value', '') for n in tree['nodes'] if not n.get('ignored')][0]

    def saved(self, rules):
        """The table and the SQL saved, each equal to what needlevel set writes with rules."""
        page = self.page
        options = ['--format', 'csv', '--key', 'Id'] + [
            part for rule in rules for part in ('--rule', rule)]
        self.wait_for_preview('items.csv', options)
        page.click('#save-table')
        table, _, status = self.reference(['set'] + options + ['--', 'items.csv'])
        self.assertNotEqual(status, 2)
        self.assertEqual(self.downloaded('items.edited.csv'), table)
        page.type('sql-table', 'items')
        page.choose('dialect', 'sqlite')
        page.click('#save-sql')
        script, _, status = self.reference(
            ['set'] + options + ['--sql', 'items', '--dialect', 'sqlite', '--', 'items.csv'])
        self.assertNotEqual(status, 2)
        self.assertEqual(self.downloaded('items.sql'), script)

    def test_a_half_edited_with_keys_is_saved_as_set_writes_its_line_rule(self):
        page = self.page
        self.open_items()
        # Id 5 of line 7: 10, 2621445, low 5 (a class Need 10 has not), high 40.
        self.edit('7', 'high', '$2D')
        self.assertEqual(self.accessible_name('edit-high'), '高半部分：')
        self.assertEqual(self.accessible_name('record-editor'), page.text('record-editor-title'))
        page.wait_until(lambda: page.text('edit-problem') == '')
        page.screenshot('hand-edit-open')
        page.press('Enter')
        page.wait_until(lambda: self.hand_edits() == ['line=7 => high=45'])
        self.assertFalse(page.js("return document.getElementById('record-editor') !== null"))
        page.wait_until(lambda: page.focused_record() == '7')
        self.assert_edited_shown('7', '10', 5, 45, self.NOTE)
        page.screenshot('hand-edit-shown')
        self.saved(['line=7 => high=45'])
        page.screenshot('hand-edit')

        # A typed rule that names the record too: the edit wins.
        page.click('#rules')
        page.type_characters('need=10 => high=50')
        self.saved(['line=7 => high=45', 'need=10 => high=50'])

        # The record's first line names it; the other half kept as the box read it.
        self.edit('4', 'low', '1')
        page.press('Enter')
        page.wait_until(lambda: self.hand_edits() == ['line=4 => low=1', 'line=7 => high=45'])
        self.saved(['line=4 => low=1', 'line=7 => high=45', 'need=10 => high=50'])

        # Undone by its button, with the keyboard: the focus moves to the next one.
        page.click('#undo-line-4')
        page.wait_until(lambda: self.hand_edits() == ['line=7 => high=45'])
        page.assertFocused('undo-line-7')
        self.assertEqual(self.accessible_name('undo-line-7'), '撤销第 7 行的修改')
        page.press('Enter')
        page.wait_until(lambda: self.hand_edits() == [])
        self.assertEqual([row for row in page.records() if row[0] == '7'][0][7], '40')
        self.saved(['need=10 => high=50'])

    def test_a_half_a_rule_would_refuse_gets_its_message_and_keeps_nothing(self):
        page = self.page
        self.open_items()
        # What is typed, and the message, or where a rule would take the text for more
        # than a number, that of the rule with a number's text alone.
        for typed, alone in [('70000', None), ('', None), ('-1', None), ('40..45', None),
                             ('4 low=3', '4low=3')]:
            with self.subTest(typed):
                self.edit('2', 'high', typed)
                _, err, status = self.reference(['set', '--rule', 'line=2 => high=' + (
                    alone or typed), '--', 'items.csv'])
                self.assertEqual(status, 2)
                page.wait_until(lambda: page.text('edit-problem') != '')
                reason = page.text('edit-problem')
                self.assertTrue(err.splitlines()[0].endswith(reason.replace(typed, alone or typed)),
                                (err, reason))
                self.assertEqual(page.js(
                    "return document.getElementById('edit-high').getAttribute('aria-invalid')"),
                    'true')
                page.press('Enter')  # kept nowhere: the boxes stay for a correction
                time.sleep(0.3)
                page.assertFocused('edit-high')
                page.press('Escape')
                page.wait_until(lambda: page.focused_record() == '2')
                self.assertEqual(self.hand_edits(), [])
        page.screenshot('hand-edit-refused')
        # The same value as before is no edit.
        self.edit('2', 'high', '40')
        page.press('Enter')
        page.wait_until(lambda: page.focused_record() == '2')
        self.assertEqual(self.hand_edits(), [])

    def assert_whole_and_apart(self, selector):
        """The elements each inside the page's width, none over another."""
        width, boxes = self.page.js("""return [document.documentElement.clientWidth,
            Array.from(document.querySelectorAll(arguments[0]), e => e.getBoundingClientRect())];""",
                                    selector)
        self.assertGreater(len(boxes), 1)
        for i, box in enumerate(boxes):
            self.assertTrue(box['left'] >= 0 and box['right'] <= width, box)
            for other in boxes[i + 1:]:
                apart = (box['right'] <= other['left'] or other['right'] <= box['left'] or
                         box['bottom'] <= other['top'] or other['bottom'] <= box['top'])
                self.assertTrue(apart, (box, other))

    def test_an_edited_record_shows_what_it_will_have_on_narrow_and_wide_screens(self):
        for width in (360, 1000):
            with self.subTest(width=width):
                self.page = page = Page(self.browser, width=width, height=740)
                self.open_items()
                self.edit('7', 'high', '45')
                page.press('Enter')
                page.wait_until(lambda: page.focused_record() == '7')
                self.assert_edited_shown('7', '10', 5, 45, self.NOTE)
                page.screenshot('hand-edit-shown-%s-%d' % (self.LANGUAGE, width))

    def test_on_a_narrow_screen_the_boxes_and_buttons_are_whole_and_apart(self):
        self.page = page = Page(self.browser, width=360, height=740)
        self.open_items()
        for line, value in [('3', '45'), ('7', '2')]:
            self.edit(line, 'high', value)
            self.assert_whole_and_apart('#record-editor label, #record-editor input')
            page.screenshot('hand-edit-narrow-' + line)
            self.assertEqual(self.accessible_name('edit-low'), '低半部分：')
            self.assertEqual(self.accessible_name('edit-high'), '高半部分：')
            page.press('Enter')
            page.wait_until(lambda: page.focused_record() == line)
        page.wait_until(lambda: self.hand_edits() == ['line=3 => high=45', 'line=7 => high=2'])
        page.js("document.getElementById('hand-edits').scrollIntoView()")
        page.screenshot('hand-edits-narrow')
        self.assertEqual([self.accessible_name('undo-line-' + line) for line in ('3', '7')],
                         ['撤销第 3 行的修改', '撤销第 7 行的修改'])
        self.assert_whole_and_apart('#hand-edits code, #hand-edits button')
        self.assertLessEqual(page.js("return document.documentElement.scrollWidth"), 360)

    def test_records_set_cannot_change_are_not_edited_and_other_codes_are(self):
        page = self.page
        self.open_items()
        self.focus_record('8')  # Hat: NeedLevel abc
        page.press('Enter')
        page.wait_until(lambda: page.text('status') == '第 8 行的记录无法编辑：它的 Need 或 NeedLevel 无法读取。')
        self.assertFalse(page.js("return document.getElementById('record-editor') !== null"))
        # Staff, Need 99, which no kind has: its halves start as set reads them.
        self.edit('6', 'low', '6')
        self.assertEqual(page.js("return document.getElementById('edit-high').value"), '0')
        page.press('Enter')
        page.wait_until(lambda: self.hand_edits() == ['line=6 => low=6'])
        self.saved(['line=6 => low=6'])


def descendants(pid):
    """The processes started by pid, and theirs, from /proc."""
    children = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open('/proc/%s/stat' % entry) as stat:
                    parent = int(stat.read().rsplit(')', 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def renderers(pid):
    """The browser's page processes."""
    for child in descendants(pid):
        try:
            with open('/proc/%d/cmdline' % child, 'rb') as cmdline:
                if b'--type=renderer' in cmdline.read():
                    yield child
        except OSError:
            continue


def peak_memory_of_renderers(pid):
    """The highest resident size (VmHWM, MB) of the browser's page processes
    since they started, or since forget_peak_memory."""
    peak = 0
    for renderer in renderers(pid):
        try:
            with open('/proc/%d/status' % renderer) as status:
                for line in status:
                    if line.startswith('VmHWM:'):
                        peak = max(peak, int(line.split()[1]))
        except OSError:
            continue
    return peak // 1024


def forget_peak_memory(pid):
    """Each page process's peak set back to what it holds now, so that the
    next step's peak is its own."""
    for renderer in renderers(pid):
        try:
            with open('/proc/%d/clear_refs' % renderer, 'w') as clear:
                clear.write('5')
        except OSError:
            continue


class BigTable(TablesPageTest):
    RECORDS = 4_200_000  # 25 bytes each: about 100 MB

    def test_a_100_mb_table_never_blocks_the_page(self):
        page = self.page
        path = os.path.join(self.folder, 'big.csv')
        with open(path, 'w', encoding='ascii') as table:
            table.write('Id,Name,Need,NeedLevel\n')
            for start in range(0, self.RECORDS, 100_000):
                table.write(''.join('%d,Item %d,10,%d\n' % (i, i % 1000, 2621441 + i % 3)
                                    for i in range(start, start + 100_000)))
        self.assertGreater(os.path.getsize(path), 100_000_000)
        page.js("""window.longTasks = [];
            new PerformanceObserver(list => longTasks.push(...list.getEntries().map(e => e.duration)))
                .observe({type: 'longtask', buffered: true});""")
        browser = self.browser.service.process.pid
        peaks = {'loaded': peak_memory_of_renderers(browser)}
        forget_peak_memory(browser)
        started = time.monotonic()
        page.open(path)
        # The bar shows how far the table is read, while it is read.
        page.wait_until(lambda: page.js("""const bar = document.getElementById('progress');
            return !bar.hidden && bar.value > 0 && bar.value < bar.max;"""))
        page.screenshot('progress')
        page.wait_until(lambda: page.text('summary') != '', timeout=300)
        checked = time.monotonic() - started
        _, err, _ = self.reference(['check', '--format', 'csv', '--', 'big.csv'])
        self.assertEqual(page.text('summary'), err)
        page.wait_until(lambda: len(page.records()) > 0, timeout=300)
        peaks['reading'] = peak_memory_of_renderers(browser)
        forget_peak_memory(browser)
        page.click('#rules')
        page.type_characters('need=10 high=40 => high=45')
        started = time.monotonic()
        page.wait_until(lambda: page.text('status').endswith('处修改。'), timeout=300)
        previewed = time.monotonic() - started
        peaks['preview'] = peak_memory_of_renderers(browser)
        forget_peak_memory(browser)
        page.click('#save-table')
        table, _, _ = self.reference(['set', '--rule', 'need=10 high=40 => high=45', '--',
                                      'big.csv'])
        self.assertEqual(self.downloaded('big.edited.csv'), table)
        peaks['save'] = peak_memory_of_renderers(browser)
        longest = max(page.js("return longTasks"), default=0)
        print('\n100 MB table: checked in %.1f s; every record changed in the preview %.1f s '
              'after the rule was typed; longest task of the page %.0f ms; '
              'peak memory of a page process %s' % (checked, previewed, longest, ', '.join(
                  '%s %d MB' % step for step in peaks.items())), file=sys.stderr)
        self.assertLessEqual(longest, 100)
        # A big table's records and changes are kept outside the page's own
        # memory: kept in it, they cost it several times the table.
        table_mb = os.path.getsize(path) // 2**20
        self.assertLess(max(peaks.values()), peaks['loaded'] + 2 * table_mb, peaks)


class Policy(TablesPageTest):
    def test_the_page_may_load_nothing(self):
        self.assertEqual(chromium.directive_refusing_a_fetch(self.browser), 'connect-src')

    def test_a_worker_the_page_starts_may_load_nothing_either(self):
        # The policy lets the page start workers from blob: addresses, as it
        # starts its own; such a worker keeps the page's policy.
        blocked = self.browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const code = "self.addEventListener('securitypolicyviolation', " +
                "e => postMessage(e.effectiveDirective)); fetch('http://127.0.0.1:9/').catch(() => {});";
            const worker = new Worker(URL.createObjectURL(new Blob([code], {type: 'text/javascript'})));
            worker.onmessage = e => done(e.data);""")
        self.assertEqual(blocked, 'connect-src')
        self.browser.get_log('browser')
        self.browser.get_log('performance')


class English(TablesPageTest):
    LANGUAGE = 'en-US'
    LOCALE = 'en_US.UTF-8'

    def test_a_browser_asking_for_english_gets_english(self):
        page = self.page
        self.assertEqual(page.js("return document.documentElement.lang"), 'en')
        page.open(self.fixture('items.csv'))
        self.wait_for_check('items.csv', ['--format', 'csv'])
        self.assertIn('records read', page.text('summary'))
        page.wait_until(lambda: page.text('detected').startswith('Read as: CSV, comma, UTF-8, '))


class EnglishHandEdits(TablesPageTest):
    LANGUAGE = 'en-US'
    LOCALE = 'en_US.UTF-8'
    NOTE = 'edited by hand, was NeedLevel 2621445, high half 40'
    open_items, focus_record, edit = HandEdits.open_items, HandEdits.focus_record, HandEdits.edit
    annotated, assert_edited_shown = HandEdits.annotated, HandEdits.assert_edited_shown
    test_an_edited_record_shows_what_it_will_have_on_narrow_and_wide_screens = \
        HandEdits.test_an_edited_record_shows_what_it_will_have_on_narrow_and_wide_screens


class German(TablesPageTest):
    """A language the page has no texts for: Chinese, page and messages both."""
    LANGUAGE = 'de-DE'
    LOCALE = 'zh_CN.UTF-8'

    def test_a_browser_in_another_language_gets_chinese(self):
        page = self.page
        self.assertEqual(page.js("return document.documentElement.lang"), 'zh-CN')
        self.assertEqual(page.text('settings-title'), '读法')
        page.open(self.fixture('items.csv'))
        self.wait_for_check('items.csv', ['--format', 'csv'])
        self.assertIn('读取记录', page.text('summary'))


class Languages(unittest.TestCase):
    """English only when the browser asks for it before any Chinese."""

    def test_the_first_english_or_chinese_of_the_browsers_languages_decides(self):
        for languages, expected in [('fr-FR,en-GB,zh-CN', 'en'), ('fr-FR,zh-TW,en-US', 'zh-CN'),
                                    ('EN', 'en'), ('ja-JP,ko-KR', 'zh-CN')]:
            with self.subTest(languages):
                downloads = tempfile.mkdtemp()
                browser = start_browser(languages, downloads)
                try:
                    page = Page(browser)
                    self.assertEqual(page.js("return document.documentElement.lang"), expected)
                finally:
                    browser.quit()
                    shutil.rmtree(downloads, ignore_errors=True)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1], verbosity=2)
