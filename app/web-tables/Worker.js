// The tables page's worker: needlevel itself (the glue after this script,
// whose own names, such as run, this script's must not take),
// run a command line at a time on the opened file, which WORKERFS reads a
// block at a time as the program asks, so a big table is never copied whole.
// Each run's output goes to a blob and its messages to a file in memory.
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

// The program's output, as it writes it, in a block of memory that is
// copied to a blob each time it is full and then filled again. The
// browser keeps blobs outside the page's memory, and on disk once they
// outgrow what it keeps in memory: a big table's output, and the lines of it
// the lists keep, cost the page one block however long they are. Where every Stride-th
// line begins is counted on the way, for the lists to find the lines in
// sight without reading all that comes before them.
const BlockSize = 4 * 1024 * 1024;
const Stride = 64;
const block = new Uint8Array(BlockSize);
let output = newOutput();

function newOutput() {
  return {blobs: [], used: 0, size: 0, lines: 0, starts: [0]};
}

function written(bytes) {
  countLines(bytes);
  for (let at = 0; at < bytes.length;) {
    const count = Math.min(BlockSize - output.used, bytes.length - at);
    block.set(bytes.subarray(at, at + count), output.used);
    output.used += count;
    at += count;
    if (output.used === BlockSize) {
      output.blobs.push(new Blob([block]));
      output.used = 0;
    }
  }
  output.size += bytes.length;
}

function countLines(bytes) {
  for (let at = bytes.indexOf(10); at !== -1; at = bytes.indexOf(10, at + 1)) {
    if (++output.lines % Stride === 0) {
      output.starts.push(output.size + at + 1);
    }
  }
}

// The output of the run, and none for the next: its bytes as one blob, how
// many lines they are and where every Stride-th one begins.
function takeOutput() {
  const taken = output;
  output = newOutput();
  taken.blobs.push(new Blob([block.subarray(0, taken.used)]));
  return {blob: new Blob(taken.blobs), lines: taken.lines, starts: Float64Array.from(taken.starts)};
}

function bytesOf(blob, from = 0, to = blob.size) {
  return new Uint8Array(new FileReaderSync().readAsArrayBuffer(blob.slice(from, to)));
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

function keep(kind, {blob, lines, starts}, shown) {
  kept.set(kind, {blob, lines, starts, shown});
  return lines;
}

// The texts of the lines of a stride, the Stride lines from where
// starts[stride] says, each without its line break.
function strideLines({blob, lines, starts}, stride) {
  const end = stride + 1 < starts.length ? starts[stride + 1] : blob.size;
  const texts = new TextDecoder().decode(bytesOf(blob, starts[stride], end)).split('\n');
  return texts.slice(0, Math.min(Stride, lines - stride * Stride));
}

function linesOf(kind, from, count) {
  const output = kept.get(kind);
  const last = Math.min(from + count, output.lines);
  const lines = [];
  for (let stride = Math.floor(from / Stride); stride * Stride < last; ++stride) {
    const texts = strideLines(output, stride);
    const first = stride * Stride;
    lines.push(...texts.slice(Math.max(0, from - first), last - first));
  }
  return output.shown ? lines.map(output.shown) : lines;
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
// The strides are found by their first lines, a few bytes read of each.
function rowAt(kind, line) {
  const output = kept.get(kind);
  if (output.lines === 0) {
    return -1;
  }
  const firstLine = (stride) => Number.parseInt(new TextDecoder().decode(
      bytesOf(output.blob, output.starts[stride], output.starts[stride] + 16)), 10) || 0;
  let low = 0;
  let high = output.starts.length - 1;
  if (output.starts[high] === output.blob.size) {
    --high; // the lines end at the last stride's start
  }
  while (low < high) {
    const middle = Math.ceil((low + high) / 2);
    if (firstLine(middle) <= line) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  const texts = strideLines(output, low);
  let row = 0;
  while (row + 1 < texts.length && (Number.parseInt(texts[row + 1], 10) || 0) <= line) {
    ++row;
  }
  return low * Stride + row;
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
  const {file, args, describe, records, language, kind, rows, from, count, find, line, half, text,
    edited} = message;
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
    return {status, messages, value: new TextDecoder().decode(bytesOf(output.blob))};
  }
  if (edited) {
    const {status, output} = runNeedLevel(Module._NeedLevelEditedToFile, language, edited);
    return {status, fields: new TextDecoder().decode(bytesOf(output.blob)).split('\t')};
  }
  if (describe) {
    const {status, output} = runNeedLevel(Module._NeedLevelDescribeToFile, language, describe);
    return {status, detected: status === 0 ? decisions(bytesOf(output.blob)) : null};
  }
  const {status, output, messages} = runNeedLevel(Module._NeedLevelRunToFiles, language, args);
  if (kind) {
    return {status, messages, lines: keep(kind, output)};
  }
  // A blob crosses to the page as a handle: the bytes are never copied there.
  return {status, messages, output: output.blob};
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
