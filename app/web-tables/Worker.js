// The tables page's worker: needlevel itself (the glue after this script,
// whose own names, such as run, this script's must not take),
// run a command line at a time on the opened file, which WORKERFS reads a
// block at a time as the program asks, so a big table is never copied whole.
// Each run's output goes to blocks of memory and its messages to a file in
// memory; both are sent back as bytes.
'use strict';

const InputFolder = '/input';
const OutputPath = '/output';
const MessagesPath = '/messages';
const KindsPath = '/kinds';

var Module = {
  noInitialRun: true,
  print() {},
  printErr() {},
  onRuntimeInitialized() {
    Module.FS.mkdir(InputFolder);
    makeOutputDevice();
    postMessage({ready: true});
  },
};

// The program's output, a block of memory after another as it writes. A
// file of the memory file system grows by copies of itself, each old one
// left to the garbage collector: the output of a big table was held many
// times over for a while, and the page's memory went past a gigabyte.
const BlockSize = 16 * 1024 * 1024;
let blocks = [];
let used = 0; // of the last block

function written(bytes) {
  for (let at = 0; at < bytes.length;) {
    if (blocks.length === 0 || used === BlockSize) {
      blocks.push(new Uint8Array(BlockSize));
      used = 0;
    }
    const count = Math.min(BlockSize - used, bytes.length - at);
    blocks[blocks.length - 1].set(bytes.subarray(at, at + count), used);
    used += count;
    at += count;
  }
}

// The output's blocks, each full but the last, and none for the next run.
function takeOutput() {
  const taken = blocks;
  if (taken.length > 0) {
    taken[taken.length - 1] = taken[taken.length - 1].subarray(0, used);
  }
  blocks = [];
  used = 0;
  return taken;
}

// The output path is a device, which the program opens, truncates and
// writes as it would a file.
function makeOutputDevice() {
  const fs = Module.FS;
  const device = fs.makedev(64, 0);
  fs.registerDevice(device, {
    write(stream, buffer, offset, length) {
      written(buffer.subarray(offset, offset + length));
      return length;
    },
  });
  fs.mkdev(OutputPath, device);
}

// A small output whole, as one array.
function joined(parts) {
  const whole = new Uint8Array(parts.reduce((total, part) => total + part.length, 0));
  let at = 0;
  for (const part of parts) {
    whole.set(part, at);
    at += part.length;
  }
  return whole;
}

// How far the program has read the table, told to the page a few times a
// second: each read of the file goes through here.
const ProgressInterval = 100; // ms
let lastProgress = 0;

function watchReads(operations) {
  const read = operations.read;
  operations.read = function(stream, buffer, offset, length, position) {
    const count = read.call(this, stream, buffer, offset, length, position);
    const now = performance.now();
    if (now - lastProgress >= ProgressInterval) {
      lastProgress = now;
      postMessage({progress: {done: position + count, size: stream.node.size}});
    }
    return count;
  };
}

function mountTable(file) {
  const fs = Module.FS;
  if (fs.readdir(InputFolder).length > 2) {
    fs.unmount(InputFolder);
  } else {
    watchReads(fs.filesystems.WORKERFS.stream_ops);
  }
  fs.mount(fs.filesystems.WORKERFS, {files: [file]}, InputFolder);
  fs.chdir(InputFolder);
}

// The arguments as the program takes them: texts each ended by a NUL. The
// entry runs the command line, describes how it reads the table, writes a
// line for each of its records, or reads a half typed for a hand edit.
function runNeedLevel(entry, language, args) {
  const block = new TextEncoder().encode(
      [OutputPath, MessagesPath, language, ...args].join('\0') + '\0');
  const address = Module._malloc(block.length);
  Module.HEAPU8.set(block, address);
  let status;
  let output;
  try {
    status = entry(address, block.length);
  } finally {
    Module._free(address);
    // Even from a run that failed: the next one's output must not begin with it.
    output = takeOutput();
  }
  const messages = new TextDecoder().decode(takeFile(MessagesPath));
  return {status, output, messages};
}

function takeFile(path) {
  const bytes = Module.FS.readFile(path);
  Module.FS.writeFile(path, new Uint8Array(0));
  return bytes;
}

// The lines of the last output of each kind (the findings, the changes, the records),
// kept here: the page asks for the few it shows, so that a million of them
// never cross to it, nor are decoded there.
const kept = new Map();

// Where each line begins in the output's blocks, counted over them all,
// and where the last one ends.
function lineStarts(parts) {
  let count = 0;
  for (const part of parts) {
    for (let at = part.indexOf(10); at !== -1; at = part.indexOf(10, at + 1)) {
      ++count;
    }
  }
  const starts = new Uint32Array(count + 1);
  let line = 0;
  parts.forEach((part, index) => {
    for (let at = part.indexOf(10); at !== -1; at = part.indexOf(10, at + 1)) {
      starts[++line] = index * BlockSize + at + 1;
    }
  });
  return starts;
}

// The bytes from one place of the blocks to another: in one block most
// often, else joined from the two a line crosses.
function bytesBetween(parts, from, to) {
  const first = Math.floor(from / BlockSize);
  const last = Math.floor(Math.max(from, to - 1) / BlockSize);
  const inBlock = (index) => parts[index].subarray(
      index === first ? from - index * BlockSize : 0, Math.max(0, to - index * BlockSize));
  if (first === last) {
    return inBlock(first);
  }
  return joined(Array.from({length: last - first + 1}, (_, i) => inBlock(first + i)));
}

function byteAt(parts, at) {
  return parts[Math.floor(at / BlockSize)]?.[at % BlockSize];
}

function keep(kind, parts, shown) {
  kept.set(kind, {parts, starts: lineStarts(parts), shown});
  return kept.get(kind).starts.length - 1;
}

function linesOf(kind, from, count) {
  const {parts, starts, shown} = kept.get(kind);
  const decoder = new TextDecoder();
  const lines = [];
  for (let line = from; line < Math.min(from + count, starts.length - 1); ++line) {
    const text = decoder.decode(bytesBetween(parts, starts[line], starts[line + 1] - 1));
    lines.push(shown ? shown(text) : text);
  }
  return lines;
}

// The engine writes each set of kinds' texts once, and a record's line
// names it by its number: the few lines in sight get the texts back here.
// A record's line as the records view takes it: its line, key, Need,
// NeedLevel, kind, low half and its meaning, high half and its meaning,
// finding; then the halves an edit by hand begins with, where it can be
// edited. A half is shown only where a kind gives it a meaning.
function recordLine(kinds) {
  return (text) => {
    const [line, key, need, level, number, low, high, finding = ''] = text.split('\t');
    const [name, lowMeaning, highMeaning] = number ? kinds[Number(number)] : ['', '', ''];
    const shownHalf = (half) => (number ? half : '');
    const fields = [line, key, need, level, name, shownHalf(low), lowMeaning, shownHalf(high),
      highMeaning, finding];
    return (low ? [...fields, low, high] : fields).join('\t');
  };
}

function kindTexts(bytes) {
  return new TextDecoder().decode(bytes).split('\n').filter((line) => line)
      .map((line) => line.split('\t'));
}

// The row whose line, a record's line number before its first tab, is the
// last at or before a line of the table: the records are in its order.
function lineOfRow(parts, start) {
  let number = 0;
  for (let at = start, digit = byteAt(parts, at); digit >= 48 && digit <= 57;
    digit = byteAt(parts, ++at)) {
    number = number * 10 + digit - 48;
  }
  return number;
}

function rowAt(kind, line) {
  const {parts, starts} = kept.get(kind);
  let low = 0;
  let high = starts.length - 2;
  if (high < 0) {
    return -1;
  }
  while (low < high) {
    const middle = Math.ceil((low + high) / 2);
    if (lineOfRow(parts, starts[middle]) <= line) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

// What the reader decided, as the engine writes it: "NAME\tVALUE" lines,
// a column's value its number and its name.
function decisions(bytes) {
  const found = {};
  for (const line of new TextDecoder().decode(bytes).split('\n').filter((line) => line)) {
    const [name, ...value] = line.split('\t');
    found[name] = value.length === 1 ? value[0] : {number: value[0], name: value[1]};
  }
  return found;
}

function answer(message) {
  const {file, args, describe, records, language, kind, rows, from, count, find, line, half, text} =
      message;
  if (file) {
    mountTable(file);
    return {status: 0};
  }
  if (rows) {
    return {lines: linesOf(rows, from, count)};
  }
  if (find) {
    return {row: kept.has(find) ? rowAt(find, line) : -1};
  }
  if (records) {
    const {status, messages, output} =
        runNeedLevel(Module._NeedLevelRecordsToFiles, language, [KindsPath, ...records]);
    const kinds = kindTexts(takeFile(KindsPath));
    return {status, messages, lines: keep('records', output, recordLine(kinds))};
  }
  if (half) {
    const {status, output, messages} =
        runNeedLevel(Module._NeedLevelHalfToFiles, language, [half, text]);
    return {status, messages, value: new TextDecoder().decode(joined(output))};
  }
  if (describe) {
    const {status, output} = runNeedLevel(Module._NeedLevelDescribeToFile, language, describe);
    return {status, detected: status === 0 ? decisions(joined(output)) : null};
  }
  const {status, output, messages} = runNeedLevel(Module._NeedLevelRunToFiles, language, args);
  if (kind) {
    return {status, messages, lines: keep(kind, output)};
  }
  // A blob crosses to the page as a handle: the bytes are never copied there.
  return {status, messages, output: new Blob(output)};
}

onmessage = (event) => {
  let reply;
  try {
    reply = answer(event.data);
  } catch (error) {
    reply = {status: 2, messages: String(error) + '\n', lines: 0, output: new Blob([])};
  }
  postMessage({id: event.data.id, ...reply});
};
