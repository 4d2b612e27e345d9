// The tables page: what a person sets and types, made into needlevel's
// command lines, run by the worker on the opened file; what the program
// writes is shown as text and saved as the bytes it wrote.
'use strict';

const Texts = {
  zh: {
    title: 'needlevel：物品表', openTitle: '打开物品表', open: '物品表文件（CSV、TSV、MySQL 或 PostgreSQL 导出）：',
    drop: '或把文件拖放到这里。', settingsTitle: '读法', format: '格式：', delimiter: '分隔符：',
    detected: '自动', encoding: '编码：', noHeader: '没有标题行：', columns: '列名（逗号分隔）：',
    key: '键列：', need: 'Need 列：', level: 'NeedLevel 列：', summaryTitle: '摘要',
    findingsTitle: '问题', rulesTitle: '规则', rules: '规则，一行一条（与 set --rule 相同）：',
    previewTitle: '将要的修改', recordsTitle: '记录',
    saveTitle: '保存', saveTable: '保存修改后的表',
    sqlTable: 'SQL 表名：', dialect: 'SQL 方言：', saveSql: '保存 UPDATE 语句',
    starting: '正在准备……', ready: '请打开一个物品表。', reading: '正在读取 {0}……',
    read: '{0}：{1} 个问题。', changes: '{0} 处修改。', saved: '已保存 {0}。', notSaved: '未保存。',
    noTable: '请先打开一个物品表。',
    detectedAs: '自动（检测为：{0}）', detectedTitle: '读作：', comma: '逗号', semicolon: '分号',
    tab: '制表符', withMark: '{0}，带 BOM', notUtf8: '{0}，因为不是 UTF-8', header: '有标题行',
    noHeaderRow: '没有标题行', namedColumns: '列名由上面给出', column: '{0}（第 {1} 列）',
    needIs: 'Need 列：{0}', levelIs: 'NeedLevel 列：{0}', keyIs: '键列：{0}', separator: '，',
  },
  en: {
    title: 'needlevel: item tables', openTitle: 'Open an item table',
    open: 'Item table file (CSV, TSV, MySQL or PostgreSQL export): ',
    drop: 'Or drop a file here.', settingsTitle: 'How it is read', format: 'Format: ',
    delimiter: 'Delimiter: ', detected: 'As detected', encoding: 'Encoding: ',
    noHeader: 'No header row: ', columns: 'Column names (comma-separated): ', key: 'Key column: ',
    need: 'Need column: ', level: 'NeedLevel column: ', summaryTitle: 'Summary',
    findingsTitle: 'Findings', rulesTitle: 'Rules', rules: 'Rules, one a line (as set --rule takes them):',
    previewTitle: 'Changes', recordsTitle: 'Records',
    saveTitle: 'Save', saveTable: 'Save the edited table',
    sqlTable: 'SQL table: ', dialect: 'SQL dialect: ', saveSql: 'Save UPDATE statements',
    starting: 'Starting…', ready: 'Open an item table.', reading: 'Reading {0}…',
    read: '{0}: {1} findings.', changes: '{0} changes.', saved: 'Saved {0}.', notSaved: 'Nothing saved.',
    noTable: 'Open an item table first.',
    detectedAs: 'As detected ({0})', detectedTitle: 'Read as: ', comma: 'comma',
    semicolon: 'semicolon', tab: 'tab', withMark: '{0} with a byte-order mark',
    notUtf8: '{0}, as it is not UTF-8', header: 'a header row', noHeaderRow: 'no header row',
    namedColumns: 'columns named above', column: '{0} (column {1})', needIs: 'Need: {0}',
    levelIs: 'NeedLevel: {0}', keyIs: 'key: {0}', separator: ', ',
  },
};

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
const texts = Texts[language];
// needlevel's messages in the page's language, whatever the browser's first.
const engineLanguage = language === 'zh' ? 'zh_CN' : 'en';

function format(pattern, ...values) {
  return pattern.replace(/\{(\d)\}/g, (field, index) => values[index] ?? field);
}

const byId = (id) => document.getElementById(id);

// A worker running needlevel, from the inert text the page holds: a page
// opened from disk has no address a worker could be started from but a
// blob: one. The records view has one of its own, so that the long run that
// lists a big table's records holds up no check, preview or save.
class TEngine {
  constructor(showsProgress) {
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
      if (event.data.progress) {
        if (showsProgress) {
          showProgress(event.data.progress);
        }
        return;
      }
      const resolve = this.pending.get(event.data.id);
      this.pending.delete(event.data.id);
      if (showsProgress && this.pending.size === 0) {
        byId('progress').hidden = true;
      }
      resolve(event.data);
    };
    this.worker.onerror = (event) => {
      event.preventDefault();
      announce(String(event.message));
    };
  }

  ask(message) {
    const id = this.nextRequest++;
    return new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.worker.postMessage({id, language: engineLanguage, ...message});
    });
  }
}

const engine = new TEngine(true);
const recordsEngine = new TEngine(false);
const ready = Promise.all([engine.ready, recordsEngine.ready]);

function showProgress({done, size}) {
  const bar = byId('progress');
  bar.max = size;
  bar.value = done;
  bar.hidden = false;
}

function ask(message) {
  return engine.ask(message);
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

function ruleOptions() {
  return byId('rules').value.split('\n').map((line) => line.trim()).filter((line) => line)
      .flatMap((rule) => ['--rule', rule]);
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

class TLines {
  constructor(element, engine, kind, parts) {
    this.element = element;
    this.engine = engine;
    this.kind = kind;
    this.parts = parts;
    this.total = 0;
    this.shown = 0;
    this.focused = -1;
    this.spacer = document.createElement('div');
    this.spacer.className = 'spacer';
    element.append(this.spacer);
    element.addEventListener('scroll', () => this.render());
    element.addEventListener('keydown', (event) => this.key(event));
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
    this.element.scrollTop = 0;
    this.spacer.style.height = total * RowHeight + 'px';
    return this.render();
  }

  async render() {
    const mine = ++this.shown;
    const from = Math.floor(this.element.scrollTop / RowHeight);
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
    this.replacing = false;
    const focused = this.rowOf(this.focused);
    if (focused) {
      focused.focus({preventScroll: true});
    } else if (hadFocus) {
      this.element.focus({preventScroll: true});
    }
    return true;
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
    row.style.top = index * RowHeight + 'px';
    row.addEventListener('focus', () => {
      this.focused = index;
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
    if (event.key === 'Enter' && this.focused >= 0) {
      this.rowOf(this.focused)?.click();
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
    const from = this.focused >= 0 ? this.focused
        : Math.floor(this.element.scrollTop / RowHeight) - (moves[event.key] > 0 ? 1 : 0);
    this.reveal(Math.min(this.total - 1, Math.max(0, from + moves[event.key])));
  }

  // Scrolls the row into view, if it is not, and gives it the focus.
  async reveal(index) {
    this.focused = index;
    const top = index * RowHeight;
    const height = this.element.clientHeight;
    if (top < this.element.scrollTop || top + RowHeight > this.element.scrollTop + height) {
      this.element.scrollTop = Math.max(0, top - Math.floor((height - RowHeight) / 2));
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

let findingsList;
let previewList;
let recordsList;

async function check() {
  const mine = ++generation.check;
  announce(format(texts.reading, opened.name));
  const result = await ask({args: commandLine('check'), kind: 'findings'});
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

async function preview() {
  const mine = ++generation.preview;
  const result = await ask({args: commandLine('set', '--list', ...ruleOptions()), kind: 'preview'});
  if (mine !== generation.preview) {
    return;
  }
  const problem = result.status === 2 ? result.messages : '';
  byId('rules-problem').textContent = problem;
  previewList.show(problem ? 0 : result.lines);
  if (!problem) {
    announce(format(texts.changes, result.lines));
  }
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

function refresh() {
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
  const result = await ask({args: commandLine('set', ...ruleOptions(), ...options)});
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
