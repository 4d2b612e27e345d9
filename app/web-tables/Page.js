// The tables page: what a person sets and types, made into needlevel's
// command lines, run by the worker on the opened file; what the program
// writes is shown as text and saved as the bytes it wrote.
'use strict';

const byId = (id) => document.getElementById(id);

// Chinese, the language of the game's records, unless the browser asks for
// English before it asks for any Chinese.
function pageLanguage(languages) {
  for (const language of languages.map((name) => name.toLowerCase())) {
    if (language.startsWith('zh')) {
      return 'zh';
    }
    if (language.startsWith('en')) {
      return 'en';
    }
  }
  return 'zh';
}
const language = pageLanguage(navigator.languages?.length ? [...navigator.languages]
                                                           : [navigator.language]);
// needlevel's messages in the page's language, whatever the browser's first.
const engineLanguage = language === 'zh' ? 'zh_CN' : 'en';

// The page's texts are needlevel's messages like any other: written here in
// English, marked _() for po/make-pot, put into Chinese in po/zh_CN.po. The
// build puts msgfmt's catalogue into the page as it makes it, rather than
// the page asking the worker's engine for its texts when it starts: so the
// texts are there before the engine is, with no message to wait for, and
// the catalogue is the same one msgfmt made for needlevel itself.
const catalogue = new Map(
    language === 'zh' ? Object.entries(JSON.parse(byId('catalogue').textContent)) : []);

function _(message) {
  return catalogue.get(message) ?? message;
}

const texts = {
  title: _('needlevel: item tables'), openTitle: _('Open an item table'),
  open: _('Item table file (CSV, TSV, MySQL or PostgreSQL export): '),
  drop: _('Or drop a file here.'), settingsTitle: _('How it is read'), format: _('Format: '),
  delimiter: _('Delimiter: '), detected: _('As detected'), encoding: _('Encoding: '),
  noHeader: _('No header row: '), columns: _('Column names (comma-separated): '),
  key: _('Key column: '), need: _('Need column: '), level: _('NeedLevel column: '),
  summaryTitle: _('Summary'), findingsTitle: _('Findings'), rulesTitle: _('Rules'),
  rules: _('Rules, one a line (as set --rule takes them):'), previewTitle: _('Changes'),
  recordsTitle: _('Records'), saveTitle: _('Save'), saveTable: _('Save the edited table'),
  sqlTable: _('SQL table: '), dialect: _('SQL dialect: '), saveSql: _('Save UPDATE statements'),
  starting: _('Starting…'), ready: _('Open an item table.'),
  // TRANSLATORS: {0} is the file's name.
  reading: _('Reading {0}…'),
  // TRANSLATORS: {0} is the file's name, {1} how many findings it has.
  read: _('{0}: {1} findings.'),
  // TRANSLATORS: {0} is how many changes the rules make.
  changes: _('{0} changes.'),
  // TRANSLATORS: {0} is the saved file's name.
  saved: _('Saved {0}.'), notSaved: _('Nothing saved.'), noTable: _('Open an item table first.'),
  // TRANSLATORS: {0} is what was detected, as the following texts name it.
  detectedAs: _('As detected ({0})'), detectedTitle: _('Read as: '), comma: _('comma'),
  semicolon: _('semicolon'), tab: _('tab'),
  // TRANSLATORS: {0} is an encoding's name, here and in the next.
  withMark: _('{0} with a byte-order mark'), notUtf8: _('{0}, as it is not UTF-8'),
  header: _('a header row'), noHeaderRow: _('no header row'),
  namedColumns: _('columns named above'),
  // TRANSLATORS: {0} is a column's name, {1} its number.
  column: _('{0} (column {1})'),
  needIs: _('Need: {0}'), levelIs: _('NeedLevel: {0}'), keyIs: _('key: {0}'),
  // TRANSLATORS: what the parts of the "Read as: " line are joined with.
  separator: _(', '),
  recordsHint: _('Enter or a double click on a record edits its low and high half.'),
  // TRANSLATORS: {0} is the line the record begins on.
  editTitle: _('The record of line {0}: Enter keeps its halves, Escape cancels'),
  editLow: _('Low half: '), editHigh: _('High half: '),
  // TRANSLATORS: {0} is the line the record begins on.
  notEditable: _('The record of line {0} cannot be edited: its Need or NeedLevel cannot be read.'),
  handEditsTitle: _('Edits by hand, tried before the rules below'),
  noHandEdits: _('None: edit the halves of a record in the records view.'),
  undo: _('Undo'),
  // TRANSLATORS: {0} is the line of the record edited.
  undoLabel: _('Undo the edit of line {0}'),
  // TRANSLATORS: {0} is what the halves were, as "high half 40" or "low half 0, high
  // half 40", made of the next two.
  edited: _('edited by hand, was {0}'),
  // TRANSLATORS: {0} is the half's value before the edit, here and in the next.
  lowWas: _('low half {0}'), highWas: _('high half {0}'),
  // TRANSLATORS: {0} is the line of the record edited, here and in the next.
  editKept: _('The record of line {0} is edited by hand.'),
  editUndone: _('The edit of line {0} is undone.'),
  noRules: _('No rules yet: type one above, or edit a record in the records view.'),
  nothingToSave: _('Nothing to save yet: type a rule or edit a record first.'),
};

function format(pattern, ...values) {
  return pattern.replace(/\{(\d)\}/g, (field, index) => values[index] ?? field);
}

// A worker running needlevel, from the inert text the page holds: a page
// opened from disk has no address a worker could be started from but a
// blob: one. The records view has one of its own, so that the long run that
// lists a big table's records holds up no check, preview or save.
class TEngine {
  constructor() {
    this.worker = new Worker(URL.createObjectURL(
        new Blob([byId('worker').textContent], {type: 'text/javascript'})));
    this.pending = new Map();
    this.nextRequest = 1;
    this.ready = new Promise((resolve) => {
      this.becameReady = resolve;
    });
    this.worker.onmessage = (event) => {
      if (event.data.ready) {
        this.becameReady();
        return;
      }
      // The worker runs one request at a time, in order: the first of
      // those waiting is the one whose reading it tells.
      if (event.data.progress) {
        this.pending.values().next().value?.onProgress?.(event.data.progress);
        return;
      }
      const {resolve, onProgress} = this.pending.get(event.data.id);
      this.pending.delete(event.data.id);
      onProgress?.(null);
      resolve(event.data);
    };
    this.worker.onerror = (event) => {
      event.preventDefault();
      announce(String(event.message));
    };
  }

  // onProgress, if given, is told how far the run has read the table, and
  // null once it is done.
  ask(message, onProgress) {
    const id = this.nextRequest++;
    return new Promise((resolve) => {
      this.pending.set(id, {resolve, onProgress});
      this.worker.postMessage({id, language: engineLanguage, ...message});
    });
  }
}

const engine = new TEngine();
const recordsEngine = new TEngine();
const ready = Promise.all([engine.ready, recordsEngine.ready]);

// How far the check of the table opened has read it: the bar is the
// opening's, and goes once the table has been read.
function showProgress(progress) {
  const bar = byId('progress');
  if (progress) {
    bar.max = progress.size;
    bar.value = progress.done;
  }
  bar.hidden = !progress;
}

function ask(message, onProgress) {
  return engine.ask(message, onProgress);
}

// Runs come one after another; a run that a newer one of the same kind
// overtook is not shown.
let opened = null;
const generation = {check: 0, preview: 0, records: 0};

function announce(text) {
  byId('status').textContent = text;
}

function readingOptions() {
  const options = ['--format', byId('format').value];
  for (const [id, option] of [['delimiter', '--delimiter'], ['encoding', '--encoding']]) {
    if (byId(id).value) {
      options.push(option, byId(id).value);
    }
  }
  const columns = byId('columns').value.trim();
  if (columns) {
    options.push('--columns', columns);
  } else if (byId('no-header').checked) {
    options.push('--no-header');
  }
  for (const [id, option] of [['key', '--key'], ['need', '--need'], ['level', '--level']]) {
    const value = byId(id).value.trim();
    if (value) {
      options.push(option, value);
    }
  }
  return options;
}

// The records edited by hand, by their line's text: the halves the engine
// read when the edit began, and those the edit sets (the engine's own
// reading of what was typed), only where they differ.
const handEdits = new Map();

// An edit by hand is a rule on the record's line, set's own grammar: the
// table and the statements saved are what needlevel set writes with it.
function handEditRule(line, halves) {
  const sets = ['low', 'high'].filter((half) => half in halves)
      .map((half) => half + '=' + halves[half]);
  return 'line=' + line + ' => ' + sets.join(' ');
}

function handEditsInOrder() {
  return [...handEdits].sort(([one], [other]) => Number(one) - Number(other));
}

// The edits by hand first, so that an edit wins over any rule typed.
function ruleOptions() {
  const typed = byId('rules').value.split('\n').map((line) => line.trim()).filter((line) => line);
  const edits = handEditsInOrder().map(([line, edit]) => handEditRule(line, edit.halves));
  return [...edits, ...typed].flatMap((rule) => ['--rule', rule]);
}

// The file's name last, after "--", so that a name beginning with "-" is a name.
function commandLine(command, ...options) {
  return [command, ...readingOptions(), ...options, '--', opened.name];
}

// "items.csv:7: Id 5: message" as its line, its key and its message.
function finding(line) {
  const prefix = opened.name + ':';
  if (!line.startsWith(prefix)) {
    return {line: '', key: '', message: line};
  }
  const rest = line.slice(prefix.length);
  const colon = rest.indexOf(': ');
  const number = rest.slice(0, colon);
  let message = rest.slice(colon + 2);
  let key = '';
  const keyColumn = byId('key').value.trim();
  if (keyColumn && message.startsWith(keyColumn + ' ')) {
    const end = message.indexOf(': ');
    key = message.slice(0, end);
    message = message.slice(end + 2);
  }
  return /^\d+$/.test(number) ? {line: number, key, message} : {line: '', key: '', message: rest};
}

// A list of needlevel's lines (findings, changes, records) that builds only
// the rows in sight, asking the worker for their text: a million of them
// cost the page no more than a screenful. A row keeps its focus while the
// list scrolls, as the row in view of that line is made again.
const RowHeight = 24;
// Browsers make no element taller than some millions of pixels (Chrome
// about 33.5 M, Firefox about 17.9 M), so that the end of a list of more
// rows than fit could not be scrolled to. A list taller than this is this
// tall, and its scroll bar stands for all of its rows: a position of the bar
// is the row as far down the list. The wheel and the keys move it row by
// row all the same.
const TallestList = 10_000_000;

class TLines {
  constructor(element, engine, kind, parts) {
    this.element = element;
    this.engine = engine;
    this.kind = kind;
    this.parts = parts;
    this.total = 0;
    this.shown = 0;
    this.focused = -1;
    // The row last focused, which the Tab key comes back to: the list's one
    // stop in the order of the Tab key, the row when it is in view, else
    // the list, which hands its focus on to the row.
    this.current = -1;
    // How far down the rows the view begins, and where the list itself
    // last put its scroll bar: scrolling of its own keeps the offset it
    // set, any other maps the bar's position to the rows.
    this.offset = 0;
    this.scrolledTo = 0;
    this.spacer = document.createElement('div');
    this.spacer.className = 'spacer';
    element.append(this.spacer);
    element.addEventListener('scroll', () => this.scrolled());
    element.addEventListener('wheel', (event) => this.wheel(event), {passive: false});
    element.addEventListener('keydown', (event) => this.key(event));
    // The Tab key onto the list, its row out of sight, goes on to the row; a
    // click on the list's scroll bar, which focuses the list too, leaves it
    // where it scrolls.
    element.addEventListener('focus', (event) => {
      if (event.target === element && !this.replacing && this.current >= 0 &&
          element.matches(':focus-visible')) {
        this.reveal(this.current);
      }
    });
    this.replacing = false;
    element.addEventListener('focusout', (event) => {
      if (!this.replacing && !element.contains(event.relatedTarget)) {
        this.focused = -1;
      }
    });
  }

  show(total) {
    this.total = total;
    this.focused = -1;
    this.current = -1;
    this.spacer.style.height = Math.min(total * RowHeight, TallestList) + 'px';
    this.scrollTo(0);
    return this.render();
  }

  // The rows' scrolling range over the scroll bar's: 1 for a list as tall
  // as its rows.
  scale() {
    const bar = this.spacer.offsetHeight - this.element.clientHeight;
    const rows = this.lastOffset();
    return bar > 0 && rows > bar ? rows / bar : 1;
  }

  lastOffset() {
    return Math.max(0, this.total * RowHeight - this.element.clientHeight);
  }

  scrollTo(offset) {
    const scale = this.scale();
    this.element.scrollTop = offset / scale;
    this.scrolledTo = this.element.scrollTop;
    this.offset = scale === 1 ? this.scrolledTo : offset;
  }

  scrolled() {
    if (this.element.scrollTop !== this.scrolledTo) {
      this.scrolledTo = this.element.scrollTop;
      this.offset = Math.min(this.lastOffset(), this.scrolledTo * this.scale());
    }
    this.render();
  }

  // A list shorter than its rows moves by the wheel's pixels as a list as
  // tall as them does; at its ends the page scrolls on, as it would.
  wheel(event) {
    if (this.scale() === 1 || event.ctrlKey || !event.deltaY) {
      return;
    }
    const pixels = [1, RowHeight, this.element.clientHeight][event.deltaMode] ?? 1;
    const offset = Math.min(this.lastOffset(), Math.max(0, this.offset + event.deltaY * pixels));
    if (offset === this.offset) {
      return;
    }
    event.preventDefault();
    this.element.scrollLeft += event.deltaX * pixels;
    this.scrollTo(offset);
    this.render();
  }

  async render() {
    const mine = ++this.shown;
    const from = Math.floor(this.offset / RowHeight);
    const count = Math.min(Math.ceil(this.element.clientHeight / RowHeight) + 1,
        this.total - from);
    const {lines: texts} = count > 0 ? await this.engine.ask({rows: this.kind, from, count})
        : {lines: []};
    if (mine !== this.shown) {
      return false;
    }
    const rows = texts.map((text, i) => this.row(this.parts(text), from + i));
    const hadFocus = this.element.contains(document.activeElement);
    // The focused row, taken away with the others, is not the focus leaving.
    // The spacer stays: taken away, it would take the list's scrolling with it.
    this.replacing = true;
    for (const old of this.element.querySelectorAll('.row')) {
      old.remove();
    }
    this.element.append(...rows);
    const current = this.rowOf(this.current);
    current?.setAttribute('tabindex', '0');
    this.element.tabIndex = current ? -1 : 0;
    const focused = this.rowOf(this.focused);
    if (focused) {
      focused.focus({preventScroll: true});
    } else if (hadFocus) {
      // Kept by the list while its row is out of sight, not handed back to it.
      this.element.focus({preventScroll: true});
    }
    this.replacing = false;
    return true;
  }

  makeCurrent(index) {
    if (index !== this.current) {
      this.rowOf(this.current)?.setAttribute('tabindex', '-1');
      this.current = index;
      this.rowOf(index)?.setAttribute('tabindex', '0');
      this.element.tabIndex = this.rowOf(index) ? -1 : 0;
    }
  }

  rowOf(index) {
    return this.element.querySelector(`.row[aria-posinset="${index + 1}"]`);
  }

  // Each part of an item as a span of its class, after its label when it
  // has text to label.
  row(item, index) {
    const row = document.createElement('div');
    row.className = 'row';
    row.setAttribute('role', 'listitem');
    row.setAttribute('aria-setsize', this.total);
    row.setAttribute('aria-posinset', index + 1);
    row.tabIndex = -1;
    // Where the row is in view, in the spacer's pixels.
    row.style.top = this.element.scrollTop + index * RowHeight - this.offset + 'px';
    row.addEventListener('focus', () => {
      this.focused = index;
      this.makeCurrent(index);
    });
    row.addEventListener('click', () => this.onActivate?.(item));
    for (const {name, text, label} of item) {
      if (label && text) {
        const caption = document.createElement('span');
        caption.className = 'label';
        caption.textContent = label;
        row.append(caption);
      }
      const span = document.createElement('span');
      span.className = name;
      span.textContent = text;
      row.append(span);
    }
    return row;
  }

  // Home, End, Page Up and Page Down scroll the list; Up and Down move from
  // row to row; Enter activates the row that has the focus.
  key(event) {
    const pages = Math.max(1, Math.floor(this.element.clientHeight / RowHeight) - 1);
    const moves = {Home: -this.total, End: this.total, PageUp: -pages, PageDown: pages,
      ArrowUp: -1, ArrowDown: 1};
    // The row the key was pressed on is where it acts, whatever the list
    // last recorded.
    const row = event.target.closest('.row');
    const current = row ? Number(row.getAttribute('aria-posinset')) - 1 : this.focused;
    if (event.key === 'Enter' && current >= 0) {
      this.rowOf(current)?.click();
      event.preventDefault();
      return;
    }
    if (!(event.key in moves) || event.altKey || event.ctrlKey || event.metaKey) {
      return;
    }
    event.preventDefault();
    if (this.total === 0) {
      return;
    }
    const from = current >= 0 ? current
        : Math.floor(this.offset / RowHeight) - (moves[event.key] > 0 ? 1 : 0);
    this.reveal(Math.min(this.total - 1, Math.max(0, from + moves[event.key])));
  }

  // Scrolls the row into view, if it is not, and gives it the focus.
  async reveal(index) {
    this.focused = index;
    const top = index * RowHeight;
    const height = this.element.clientHeight;
    if (top < this.offset || top + RowHeight > this.offset + height) {
      this.scrollTo(Math.min(this.lastOffset(),
          Math.max(0, top - Math.floor((height - RowHeight) / 2))));
    }
    await this.render();
  }
}

// A finding or change as the list shows it: its line, its key, its message.
function findingParts(text) {
  const item = finding(text);
  return [{name: 'line', text: item.line}, {name: 'key', text: item.key},
    {name: 'message', text: item.message}];
}

// A record's line from the engine, tab-separated: its line, key, Need,
// NeedLevel, kind, low half and meaning, high half and meaning, finding.
const RecordFields = ['line', 'key', 'need', 'level', 'kind', 'low', 'low-meaning', 'high',
  'high-meaning', 'finding'];

function recordParts(text) {
  return editedParts(shownParts(text));
}

function shownParts(text) {
  const fields = Object.fromEntries(text.split('\t').map((field, i) => [RecordFields[i], field]));
  const half = (half) => [
    {name: half + '-meaning', text: fields[half + '-meaning'] ?? ''},
    {name: half, text: fields[half] ?? '', label: fields[half + '-meaning'] ? '=' : ''}];
  return [{name: 'line', text: fields.line ?? ''}, {name: 'key', text: fields.key ?? ''},
    {name: 'need', text: fields.need ?? '', label: 'Need '},
    {name: 'level', text: fields.level ?? '', label: 'NeedLevel '},
    {name: 'kind', text: fields.kind ?? ''}, ...half('low'), ...half('high'),
    {name: 'finding', text: fields.finding ?? ''}];
}

// A record edited by hand shows the NeedLevel and halves it will have, and
// their meanings, as the engine read them; next to them, in sight on a long
// row, what the table has.
function editedParts(parts) {
  const edit = handEdits.get(parts[0].text);
  if (!edit) {
    return parts;
  }
  const was = ['NeedLevel ' + edit.start.level, ...Halves.filter((half) => half in edit.halves)
      .map((half) => format(half === 'low' ? texts.lowWas : texts.highWas, edit.start[half]))];
  const note = {name: 'edited', text: format(texts.edited, was.join(texts.separator))};
  const shown = edit.shown;
  // A half is shown where a kind gives it a meaning, as the engine's lines
  // show them, and where it was edited.
  const halfText = (half) => (shown.kind || half in edit.halves ? shown[half] : '');
  const will = {level: shown.level, kind: shown.kind, low: halfText('low'),
    high: halfText('high'), 'low-meaning': shown.lowMeaning, 'high-meaning': shown.highMeaning};
  return parts.flatMap((part) => {
    if (!(part.name in will)) {
      return [part];
    }
    const meaning = will[part.name + '-meaning'];
    const edited = {...part, text: will[part.name],
      label: meaning === undefined ? part.label : meaning ? '=' : ''};
    return part.name === 'level' ? [edited, note] : [edited];
  });
}

let findingsList;
let previewList;
let recordsList;

async function check() {
  const mine = ++generation.check;
  announce(format(texts.reading, opened.name));
  const result = await ask({args: commandLine('check'), kind: 'findings'}, showProgress);
  if (mine !== generation.check) {
    return;
  }
  byId('summary').textContent = result.messages;
  findingsList.show(result.lines);
  announce(result.status === 2 ? result.messages : format(texts.read, opened.name, result.lines));
  const {detected} = result.status === 2 ? {detected: null} :
      await ask({describe: commandLine('check')});
  if (mine === generation.check) {
    showDetected(detected);
  }
}

// What needlevel decided when it read the table, as the reading settings
// name it: the choice "As detected" says what it found, an empty column box
// which column it took, and one line says it all.
function delimiterName(delimiter) {
  return {',': texts.comma, ';': texts.semicolon, 'tab': texts.tab}[delimiter] ?? delimiter;
}

function encodingName({encoding, mark, guessed}) {
  const option = byId('encoding').querySelector(`option[value="${encoding}"]`);
  const name = option ? option.textContent : encoding;
  return format(mark === 'yes' ? texts.withMark : guessed === 'yes' ? texts.notUtf8 : '{0}', name);
}

function columnName(detected, column) {
  return detected.header === 'no' ? column.name : format(texts.column, column.name, column.number);
}

function detectedLine(detected) {
  const headers = {yes: texts.header, no: texts.noHeaderRow, columns: texts.namedColumns};
  const parts = [byId('format').querySelector(`option[value="${detected.format}"]`).textContent,
    delimiterName(detected.delimiter), encodingName(detected), headers[detected.header],
    format(texts.needIs, columnName(detected, detected.need)),
    format(texts.levelIs, columnName(detected, detected.level))];
  if (detected.key) {
    parts.push(format(texts.keyIs, columnName(detected, detected.key)));
  }
  return texts.detectedTitle + parts.join(texts.separator);
}

function showDetected(detected) {
  const auto = (id, name) => {
    byId(id).querySelector('option[value=""]').textContent =
        detected && !byId(id).value ? format(texts.detectedAs, name) : texts.detected;
  };
  auto('delimiter', detected && delimiterName(detected.delimiter));
  auto('encoding', detected && encodingName(detected));
  for (const id of ['need', 'level', 'key']) {
    const column = detected && detected[id];
    byId(id).placeholder = column ? format(texts.detectedAs, columnName(detected, column)) : '';
  }
  byId('detected').textContent = detected ? detectedLine(detected) : '';
}

// Whether the last preview had rules to run: once the last of them is gone,
// the page says so.
let previewedRules = false;

// No rules and no edits by hand are no mistake but a table not yet
// changed: set's own complaint of them speaks of options that the page's
// user never sees.
async function preview() {
  const mine = ++generation.preview;
  const rules = ruleOptions();
  const result = rules.length === 0 ? {status: 0, messages: '', lines: 0}
      : await ask({args: commandLine('set', '--list', ...rules), kind: 'preview'});
  if (mine !== generation.preview) {
    return;
  }
  const problem = result.status === 2 ? result.messages : '';
  byId('rules-problem').textContent = problem;
  byId('no-rules').hidden = rules.length > 0;
  previewList.show(problem ? 0 : result.lines);
  if (rules.length > 0 && !problem) {
    announce(format(texts.changes, result.lines));
  } else if (rules.length === 0 && previewedRules) {
    announce(texts.noRules);
  }
  previewedRules = rules.length > 0;
}

async function records() {
  const mine = ++generation.records;
  const result = await recordsEngine.ask({records: commandLine('annotate')});
  if (mine !== generation.records) {
    return;
  }
  recordsList.show(result.status === 2 ? 0 : result.lines);
}

// The record a finding names, shown and focused in the records view.
async function openRecord(item) {
  const line = item.find((part) => part.name === 'line').text;
  if (!line) {
    return;
  }
  const {row} = await recordsEngine.ask({find: 'records', line: Number(line)});
  if (row >= 0) {
    byId('records').scrollIntoView({block: 'nearest'});
    await recordsList.reveal(row);
  }
}

// The record's halves edited in two boxes under the records view, outside
// the list, whose rows are made anew as it scrolls. Each box is checked as
// it is typed in, by the engine, with the message a rule setting the half
// to that text would get; Enter keeps both halves, Escape drops them, and
// either gives the focus back to the record's row.
const Halves = ['low', 'high'];
let editor = null;

function closeEditor() {
  if (editor) {
    editor.element.remove();
    editor = null;
  }
}

// Enter on a record's row, or a double click: a click alone only picks it.
function editsRecords(list) {
  const edit = (row) => {
    if (row?.parentElement === list) {
      editRecord(row.querySelector('.line').textContent);
    }
  };
  list.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.altKey && !event.ctrlKey && !event.metaKey) {
      edit(document.activeElement.closest('.row'));
    }
  });
  list.addEventListener('dblclick', (event) => edit(event.target.closest('.row')));
}

async function editRecord(line) {
  if (!line) {
    return;
  }
  const {row} = await recordsEngine.ask({find: 'records', line: Number(line)});
  if (row < 0) {
    return;
  }
  const {lines: [text]} = await recordsEngine.ask({rows: 'records', from: row, count: 1});
  const fields = text.split('\t');
  if (fields.length < RecordFields.length + Halves.length) {
    announce(format(texts.notEditable, line));
    return;
  }
  const start = Object.fromEntries(Halves.map((half, i) =>
    [half, fields[RecordFields.length + i]]));
  openEditor(line, row, {...start, need: fields[RecordFields.indexOf('need')],
    level: fields[RecordFields.indexOf('level')]});
}

function halfBox(half, line, start) {
  const id = 'edit-' + half;
  const label = document.createElement('label');
  label.htmlFor = id;
  label.textContent = half === 'low' ? texts.editLow : texts.editHigh;
  const box = document.createElement('input');
  box.type = 'text';
  box.id = id;
  box.spellcheck = false;
  box.autocomplete = 'off';
  box.setAttribute('aria-describedby', 'edit-problem');
  box.value = handEdits.get(line)?.halves[half] ?? start[half];
  return [label, box];
}

function openEditor(line, row, start) {
  closeEditor();
  const element = document.createElement('div');
  element.id = 'record-editor';
  element.setAttribute('role', 'group');
  element.setAttribute('aria-labelledby', 'record-editor-title');
  const title = document.createElement('p');
  title.id = 'record-editor-title';
  title.textContent = format(texts.editTitle, line);
  const fields = document.createElement('div');
  fields.className = 'fields';
  const boxes = {};
  for (const half of Halves) {
    const [label, box] = halfBox(half, line, start);
    boxes[half] = box;
    fields.append(label, box);
  }
  const problem = document.createElement('pre');
  problem.id = 'edit-problem';
  problem.setAttribute('aria-live', 'polite');
  element.append(title, fields, problem);
  editor = {line, row, start, element, boxes, problem, problems: {}, checks: {}};
  for (const half of Halves) {
    boxes[half].addEventListener('input', () => checkHalf(editor, half));
    boxes[half].addEventListener('keydown', (event) => editorKey(editor, event));
  }
  byId('records-list').after(element);
  boxes.low.focus();
  boxes.low.select();
}

// The engine's reading of a box: {value} or {problem}; the last reading
// of a box is the one shown.
async function checkHalf(open, half) {
  const mine = open.checks[half] = (open.checks[half] ?? 0) + 1;
  const {status, value, messages} = await ask({half, text: open.boxes[half].value});
  const reading = status === 0 ? {value} : {problem: messages};
  if (open === editor && mine === open.checks[half]) {
    open.problems[half] = reading.problem ?? '';
    open.boxes[half].setAttribute('aria-invalid', reading.problem ? 'true' : 'false');
    open.problem.textContent = Halves.map((each) => open.problems[each]).filter((p) => p)
        .join('\n');
  }
  return reading;
}

async function editorKey(open, event) {
  if (event.key !== 'Enter' && event.key !== 'Escape') {
    return;
  }
  event.preventDefault();
  if (event.key === 'Enter') {
    const readings = await Promise.all(Halves.map((half) => checkHalf(open, half)));
    if (open !== editor || readings.some((reading) => reading.problem !== undefined)) {
      return;
    }
    const halves = {};
    Halves.forEach((half, i) => {
      if (readings[i].value !== open.start[half]) {
        halves[half] = readings[i].value;
      }
    });
    keepHandEdit(open.line, open.start, halves);
  }
  closeEditor();
  await recordsList.reveal(open.row);
}

// start: the record's Need, NeedLevel and halves as the table has them.
async function keepHandEdit(line, start, halves) {
  const had = handEdits.has(line);
  if (Object.keys(halves).length > 0) {
    handEdits.set(line, {start, halves, shown: await editedLevel(start, halves)});
  } else {
    handEdits.delete(line);
  }
  showHandEdits();
  if (handEdits.has(line) || had) {
    await preview();
    announce(format(handEdits.has(line) ? texts.editKept : texts.editUndone, line));
  }
}

// What the record will have once edited: its NeedLevel, halves, kinds and
// their meanings, as the engine reads them.
async function editedLevel(start, halves) {
  const low = halves.low ?? start.low;
  const high = halves.high ?? start.high;
  const {fields: [level = '', kind = '', lowMeaning = '', highMeaning = '']} =
      await ask({edited: [start.need, low, high]});
  return {level, kind, low, high, lowMeaning, highMeaning};
}

// The edits by hand as the rules they are, each with a button that undoes it.
function showHandEdits() {
  const items = handEditsInOrder().map(([line, edit]) => {
    const item = document.createElement('li');
    const rule = document.createElement('code');
    rule.textContent = handEditRule(line, edit.halves);
    const undo = document.createElement('button');
    undo.type = 'button';
    undo.id = 'undo-line-' + line;
    undo.textContent = texts.undo;
    undo.setAttribute('aria-label', format(texts.undoLabel, line));
    undo.addEventListener('click', () => undoHandEdit(line));
    item.append(rule, ' ', undo);
    return item;
  });
  byId('hand-edits').replaceChildren(...items);
  byId('no-hand-edits').hidden = items.length > 0;
  recordsList.render();
}

// The focus goes to the next edit's button, or to the records view.
async function undoHandEdit(line) {
  const buttons = [...byId('hand-edits').querySelectorAll('button')];
  const next = buttons[buttons.indexOf(byId('undo-line-' + line)) + 1]?.id;
  await keepHandEdit(line, null, {});
  (next ? byId(next) : byId('records-list')).focus();
}

function refresh() {
  closeEditor();
  if (opened) {
    check();
    preview();
    records();
  }
}

// items.csv as items.edited.csv, or as items.sql.
function savedName(extension) {
  const dot = opened.name.lastIndexOf('.');
  const stem = dot > 0 ? opened.name.slice(0, dot) : opened.name;
  const own = dot > 0 ? opened.name.slice(dot) : '';
  return extension === null ? stem + '.edited' + own : stem + extension;
}

async function save(options, name, type) {
  if (!opened) {
    byId('save-problem').textContent = texts.noTable;
    return;
  }
  const rules = ruleOptions();
  if (rules.length === 0) {
    byId('save-problem').textContent = texts.nothingToSave;
    announce(texts.notSaved);
    return;
  }
  const result = await ask({args: commandLine('set', ...rules, ...options)});
  if (result.status === 2) {
    byId('save-problem').textContent = result.messages;
    announce(texts.notSaved);
    return;
  }
  byId('save-problem').textContent = '';
  const address = URL.createObjectURL(new Blob([result.output], {type}));
  const link = document.createElement('a');
  link.href = address;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), 60000);
  announce(format(texts.saved, name));
}

async function open(file) {
  if (!file) {
    return;
  }
  await ready;
  await Promise.all([engine.ask({file}), recordsEngine.ask({file})]);
  opened = file;
  handEdits.clear(); // they name lines of the table they were made on
  showHandEdits();
  refresh();
}

function debounced(action) {
  let timer = 0;
  return () => {
    clearTimeout(timer);
    timer = setTimeout(action, 250);
  };
}

function start() {
  findingsList = new TLines(byId('findings'), engine, 'findings', findingParts);
  previewList = new TLines(byId('preview'), engine, 'preview', findingParts);
  recordsList = new TLines(byId('records-list'), recordsEngine, 'records', recordParts);
  findingsList.onActivate = openRecord;
  editsRecords(byId('records-list'));
  document.documentElement.lang = language === 'zh' ? 'zh-CN' : 'en';
  for (const element of document.querySelectorAll('[data-text]')) {
    element.textContent = texts[element.dataset.text];
  }
  announce(texts.starting);
  ready.then(() => announce(texts.ready));
  byId('open').addEventListener('change', () => open(byId('open').files[0]));
  const drop = byId('drop');
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  document.addEventListener('dragleave', () => drop.classList.remove('over'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    open(event.dataTransfer.files[0]);
  });
  for (const id of ['format', 'delimiter', 'encoding', 'no-header']) {
    byId(id).addEventListener('change', refresh);
  }
  const typed = debounced(refresh);
  for (const id of ['columns', 'key', 'need', 'level']) {
    byId(id).addEventListener('input', typed);
  }
  byId('rules').addEventListener('input', debounced(() => opened && preview()));
  byId('save-table').addEventListener('click', () =>
    save([], savedName(null), 'application/octet-stream'));
  byId('save-sql').addEventListener('click', () => save(
      ['--sql', byId('sql-table').value, '--dialect', byId('dialect').value],
      savedName('.sql'), 'application/sql'));
}

start();
