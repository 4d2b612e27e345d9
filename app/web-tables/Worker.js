// The tables page's worker: needlevel itself (the glue after this script,
// whose own names, such as run, this script's must not take),
// run a command line at a time on the opened file, which WORKERFS reads a
// block at a time as the program asks, so a big table is never copied whole.
// Each run's output and messages are files in memory, sent back as bytes.
'use strict';

const InputFolder = '/input';
const OutputPath = '/output';
const MessagesPath = '/messages';

var Module = {
  noInitialRun: true,
  print() {},
  printErr() {},
  onRuntimeInitialized() {
    Module.FS.mkdir(InputFolder);
    postMessage({ready: true});
  },
};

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
// entry runs the command line, describes how it reads the table, or writes
// a line for each of its records.
function runNeedLevel(entry, language, args) {
  const block = new TextEncoder().encode(
      [OutputPath, MessagesPath, language, ...args].join('\0') + '\0');
  const address = Module._malloc(block.length);
  Module.HEAPU8.set(block, address);
  const status = entry(address, block.length);
  Module._free(address);
  const fs = Module.FS;
  const output = fs.readFile(OutputPath);
  const messages = new TextDecoder().decode(fs.readFile(MessagesPath));
  fs.writeFile(OutputPath, new Uint8Array(0));
  fs.writeFile(MessagesPath, new Uint8Array(0));
  return {status, output, messages};
}

// The lines of the last output of each kind (the findings, the changes, the records),
// kept here: the page asks for the few it shows, so that a million of them
// never cross to it, nor are decoded there.
const kept = new Map();

function lineStarts(bytes) {
  let count = 0;
  for (let at = bytes.indexOf(10); at !== -1; at = bytes.indexOf(10, at + 1)) {
    ++count;
  }
  const starts = new Uint32Array(count + 1);
  let line = 0;
  for (let at = bytes.indexOf(10); at !== -1; at = bytes.indexOf(10, at + 1)) {
    starts[++line] = at + 1;
  }
  return starts;
}

function keep(kind, bytes) {
  kept.set(kind, {bytes, starts: lineStarts(bytes)});
  return kept.get(kind).starts.length - 1;
}

function linesOf(kind, from, count) {
  const {bytes, starts} = kept.get(kind);
  const decoder = new TextDecoder();
  const lines = [];
  for (let line = from; line < Math.min(from + count, starts.length - 1); ++line) {
    lines.push(decoder.decode(bytes.subarray(starts[line], starts[line + 1] - 1)));
  }
  return lines;
}

// The row whose line, a record's line number before its first tab, is the
// last at or before a line of the table: the records are in its order.
function lineOfRow(bytes, start) {
  let number = 0;
  for (let at = start; bytes[at] >= 48 && bytes[at] <= 57; ++at) {
    number = number * 10 + bytes[at] - 48;
  }
  return number;
}

function rowAt(kind, line) {
  const {bytes, starts} = kept.get(kind);
  let low = 0;
  let high = starts.length - 2;
  if (high < 0) {
    return -1;
  }
  while (low < high) {
    const middle = Math.ceil((low + high) / 2);
    if (lineOfRow(bytes, starts[middle]) <= line) {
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
  const {file, args, describe, records, language, kind, rows, from, count, find, line} = message;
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
        runNeedLevel(Module._NeedLevelRecordsToFiles, language, records);
    return {status, messages, lines: keep('records', output)};
  }
  if (describe) {
    const {status, output} = runNeedLevel(Module._NeedLevelDescribeToFile, language, describe);
    return {status, detected: status === 0 ? decisions(output) : null};
  }
  const {status, output, messages} = runNeedLevel(Module._NeedLevelRunToFiles, language, args);
  if (kind) {
    return {status, messages, lines: keep(kind, output)};
  }
  // A blob crosses to the page as a handle: the bytes are never copied there.
  return {status, messages, output: new Blob([output])};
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
