// The explainer page's script. Everything the page says about a path (how the input reads, each
// node's fields and text, the path's text, every fault and its words) comes from the WebAssembly
// module, which is the device path library itself (web/PageExports.cpp is its interface) and
// hands back one JSON text a call; this script moves the input in, and builds the page from what
// comes out.
'use strict';

const DisplayOnlyFlag = 1;
const AllowShortcutsFlag = 2;
const BytesPerRow = 16;

const input = document.getElementById('input');
const displayOnly = document.getElementById('display-only');
const shortcuts = document.getElementById('shortcuts');
const fileInput = document.getElementById('file');
const fileLabel = document.getElementById('file-name');
const summary = document.getElementById('summary');
const byteView = document.getElementById('bytes');
const nodeView = document.getElementById('nodes');
const view = document.getElementById('view');

let lib = null; // the module's exports
let result = 0; // the module's result block, filled by every call
let file = null; // a file shown instead of the box: {name, bytes}

// --- the module -------------------------------------------------------------------------------

function bytesOfBase64(text) {
  return Uint8Array.from(atob(text), (character) => character.charCodeAt(0));
}

// The characters of the code units (bytes, or UTF-16 units as they are, a lone surrogate kept),
// taken a piece at a time so that no call is given more arguments than it can take.
function textOfUnits(units) {
  let text = '';
  for (let at = 0; at < units.length; at += 8192) {
    text += String.fromCharCode(...units.subarray(at, at + 8192));
  }
  return text;
}

// A block of module memory for Size bytes, filled, given to Use, and freed after.
function withBlock(size, fill, use) {
  const at = lib.PageAllocate(Math.max(size, 1));
  if (at === 0) {
    throw new Error('the module has no memory left');
  }
  try {
    fill(new Uint8Array(lib.memory.buffer, at, size));
    return use(at);
  } finally {
    lib.PageFree(at);
  }
}

// Calls the export Name with Args and the result block, and returns the JSON it wrote.
function call(name, ...args) {
  lib[name](...args, result);
  const [code, data, count] = new Uint32Array(lib.memory.buffer, result, 3);
  let text = '';
  if (data !== 0) {
    text = textOfUnits(new Uint16Array(lib.memory.buffer, data, count));
    lib.PageFree(data);
  }
  if (code !== 0 || data === 0) {
    throw new Error('the module ran out of memory');
  }
  return JSON.parse(text);
}

function flags() {
  return (displayOnly.checked ? DisplayOnlyFlag : 0) | (shortcuts.checked ? AllowShortcutsFlag : 0);
}

// A text as CHAR16 in a block of its own, given to Use.
function withWideText(text, use) {
  return withBlock(text.length * 2, (block) => {
    const units = new Uint16Array(block.buffer, block.byteOffset, text.length);
    for (let i = 0; i < text.length; i++) units[i] = text.charCodeAt(i);
  }, use);
}

// The box's text.
function explainInput(text) {
  return withWideText(text, (at) => call('PageExplainInput', at, text.length, flags()));
}

// A file: its name, and its bytes.
function explainFile(given) {
  return withWideText(given.name, (nameAt) =>
    withBlock(given.bytes.length, (block) => block.set(given.bytes), (bytesAt) =>
      call('PageExplainFile', nameAt, given.name.length, bytesAt, given.bytes.length, flags())));
}

// --- drawing ----------------------------------------------------------------------------------

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

// The hex of the bytes [From, To) of the input, a blank between bytes.
function spaced(hex, from, to) {
  const pairs = [];
  for (let at = from; at < to; at++) pairs.push(hex.substr(2 * at, 2));
  return pairs.join(' ');
}

function line(label, content, className) {
  const paragraph = element('p');
  paragraph.append(element('span', 'label', label));
  paragraph.append(typeof content === 'string' ? element('code', className, content) : content);
  return paragraph;
}

const LineClasses = { bytes: 'hexline', text: 'path-text', 'text before the fault': 'path-text' };

function faultBox(message, detail) {
  const box = element('div', 'fault-box');
  box.append(element('p', 'message', message));
  if (detail) box.append(element('p', 'status', detail));
  return box;
}

// The input as typed, its character at fault marked.
function echo(raw, index) {
  const shown = element('code', 'echo');
  const end = index < raw.length ? index + 1 : index;
  shown.append(raw.slice(0, index), element('mark', '', raw.slice(index, end) || ' '),
               raw.slice(end));
  return shown;
}

// Marks an element as describing the bytes [From, To): pointing at it lights them.
function covers(made, from, to) {
  made.dataset.from = from;
  made.dataset.to = to;
  return made;
}

// One cell a byte, sixteen a row, each cell marked with the card or fault it belongs to; the
// bytes a short node lacks follow as empty cells.
function drawBytes(hex, cards, missing) {
  const count = hex.length / 2;
  const owners = new Array(count).fill(null);
  for (const card of cards) {
    for (let at = card.from; at < card.to && at < count; at++) {
      owners[at] = card.fault ? 'fault' : card.band;
    }
  }
  const rows = document.createDocumentFragment();
  const cells = [];
  for (let at = 0; at < count + missing; at++) {
    if (at % BytesPerRow === 0) {
      const row = element('div', 'row');
      row.append(element('span', 'offset', at.toString(16).padStart(4, '0')));
      rows.append(row);
    }
    let cell;
    if (at < count) {
      cell = element('span', 'byte', hex.substr(2 * at, 2));
      const owner = owners[at];
      if (owner === 'fault') {
        cell.classList.add('fault');
      } else if (owner !== null) {
        cell.classList.add('banded');
        cell.style.setProperty('--band', `var(--band-${owner})`);
      } else {
        cell.classList.add('unread');
      }
    } else {
      cell = element('span', 'byte missing', '··');
      cell.title = 'missing';
    }
    cell.dataset.at = at;
    cells.push(cell);
    rows.lastChild.append(cell);
  }
  byteView.replaceChildren(rows);
  return cells;
}

// A card's rows, in the columns devpath explain uses: the byte in the input, the offset in the
// part, the width, the name, the bytes, and what they hold. A row covers the bytes it shows, and
// on a fault's card the missing ones after them too.
function fieldTable(rows, hex, cellCount, fault) {
  const table = element('table', 'fields');
  const body = element('tbody');
  for (const row of rows) {
    const shown = element('tr');
    const reach = fault ? Math.max(row.held, row.width) : row.held;
    if (reach > 0) covers(shown, row.at, Math.min(row.at + reach, cellCount));
    shown.append(element('td', 'at', `byte ${row.at}`), element('td', 'at', `+${row.offset}`),
                 element('td', 'at', `${row.width}`), element('td', 'name', row.name),
                 element('td', 'raw', spaced(hex, row.at, row.at + row.held)),
                 element('td', 'value', row.value));
    body.append(shown);
  }
  table.append(body);
  return table;
}

function card(part, hex, cellCount) {
  const made = covers(element('article', part.fault ? 'node fault' : 'node'), part.from, part.to);
  if (!part.fault) made.style.setProperty('--band', `var(--band-${part.band})`);
  const header = element('header');
  header.append(element('span', 'index', part.title));
  if (part.extent) header.append(element('span', 'extent', part.extent));
  if (part.kind !== undefined) header.append(element('span', 'kind', part.kind));
  for (const piece of part.header ?? []) header.append(element('span', '', piece));
  made.append(header);
  if (part.message) made.append(element('p', 'message', part.message));
  if (part.status) made.append(element('p', 'status', part.status));
  if (part.text) {
    made.append(element('code', 'node-text', part.text));
  } else if (part.no_text) {
    made.append(element('span', 'node-text no-text', part.no_text));
  }
  for (const note of part.notes ?? []) made.append(element('p', 'note', note));
  if (part.rows) made.append(fieldTable(part.rows, hex, cellCount, part.fault));
  return made;
}

let byteCells = [];

function clearView() {
  byteView.replaceChildren();
  nodeView.replaceChildren();
  byteCells = [];
}

function render() {
  saveFragment();
  clearView();
  const raw = input.value;
  const shown = file ? explainFile(file) : explainInput(raw);
  fileLabel.textContent = file ? file.name : '';
  const parts = document.createDocumentFragment();
  if (!file && shown.read_as === 'nothing') {
    parts.append(element('p', 'hint', 'Type or paste a device path (hex, a hex dump, or its text), or drop a variable\'s file here.'));
    summary.replaceChildren(parts);
    return;
  }
  parts.append(line('read as', shown.read_as));
  for (const [label, value] of shown.lines) parts.append(line(label, value, LineClasses[label]));
  if (shown.fault) {
    parts.append(faultBox(shown.fault.message, shown.fault.detail));
    if (shown.fault.mark !== undefined) parts.append(line('input', echo(raw, shown.fault.mark)));
  }
  summary.replaceChildren(parts);
  if (shown.bytes === null) return;
  const missing = shown.fault && shown.fault.missing ? shown.fault.missing : 0;
  byteCells = drawBytes(shown.bytes, shown.cards, missing);
  const cards = document.createDocumentFragment();
  for (const part of shown.cards) cards.append(card(part, shown.bytes, byteCells.length));
  nodeView.replaceChildren(cards);
}

// --- pointing: a part lights its bytes, a byte lights the parts that hold it -------------------

let lit = [];

function unlight() {
  lit.forEach((made) => made.classList.remove('lit'));
  lit = [];
}

function light(from, to, parts) {
  unlight();
  for (let at = from; at < to && at < byteCells.length; at++) lit.push(byteCells[at]);
  lit.push(...parts);
  lit.forEach((made) => made.classList.add('lit'));
}

view.addEventListener('pointerover', (event) => {
  const byte = event.target.closest('[data-at]');
  if (byte) {
    const at = Number(byte.dataset.at);
    // Every part that holds the byte is lit, and the bytes of the smallest of them.
    const holders = Array.from(nodeView.querySelectorAll('[data-from]')).filter(
      (part) => Number(part.dataset.from) <= at && at < Number(part.dataset.to));
    if (holders.length === 0) return unlight();
    const span = (part) => Number(part.dataset.to) - Number(part.dataset.from);
    const smallest = holders.reduce((a, b) => (span(b) < span(a) ? b : a));
    return light(Number(smallest.dataset.from), Number(smallest.dataset.to), holders);
  }
  const part = event.target.closest('[data-from]');
  if (!part) return unlight();
  const holders = [part];
  for (let outer = part.parentElement.closest('[data-from]'); outer;
       outer = outer.parentElement.closest('[data-from]')) {
    holders.push(outer);
  }
  light(Number(part.dataset.from), Number(part.dataset.to), holders);
});
view.addEventListener('pointerleave', unlight);

// --- files: dropped on the page, or opened ----------------------------------------------------

function showFile(given) {
  given.arrayBuffer().then((buffer) => {
    file = { name: given.name, bytes: new Uint8Array(buffer) };
    input.value = '';
    render();
  });
}

document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  if (event.dataTransfer.files.length > 0) showFile(event.dataTransfer.files[0]);
});
fileInput.addEventListener('change', () => {
  if (fileInput.files.length > 0) showFile(fileInput.files[0]);
  fileInput.value = '';
});

// --- the address: the input (or the file) and the switches live in the fragment ---------------

function toBase64(bytes) {
  return btoa(textOfUnits(bytes));
}

function fragmentOf() {
  const fields = new URLSearchParams();
  if (file) {
    fields.set('file', file.name);
    fields.set('data', toBase64(file.bytes));
  } else {
    fields.set('input', input.value);
  }
  if (displayOnly.checked) fields.set('display-only', '1');
  if (shortcuts.checked) fields.set('shortcuts', '1');
  return '#' + fields.toString();
}

// Saved a moment after the last change, so that typing saves once rather than at every key:
// browsers stop taking address changes from a page that makes them too often.
const FragmentDelay = 150;
let fragmentTimer = 0;

function saveFragment() {
  clearTimeout(fragmentTimer);
  fragmentTimer = setTimeout(() => {
    const fragment = fragmentOf();
    if (location.hash !== fragment) {
      history.replaceState(null, '', fragment);
    }
  }, FragmentDelay);
}

function loadFragment() {
  const fields = new URLSearchParams(location.hash.slice(1));
  file = null;
  if (fields.has('file')) {
    try {
      file = { name: fields.get('file'), bytes: bytesOfBase64(fields.get('data') ?? '') };
    } catch {
      file = null;
    }
  }
  input.value = file ? '' : fields.get('input') ?? '';
  displayOnly.checked = fields.get('display-only') === '1';
  shortcuts.checked = fields.get('shortcuts') === '1';
}

// --- start ------------------------------------------------------------------------------------

const moduleText = document.getElementById('module').textContent.trim();
const ready = WebAssembly.instantiate(bytesOfBase64(moduleText), {}).then(({ instance }) => {
  lib = instance.exports;
  result = lib.PageResultBlock();
  loadFragment();
  render();
  input.addEventListener('input', () => {
    file = null;
    render();
  });
  displayOnly.addEventListener('change', render);
  shortcuts.addEventListener('change', render);
  window.addEventListener('hashchange', () => {
    if (location.hash !== fragmentOf()) {
      loadFragment();
      render();
    }
  });
}, (error) => {
  summary.replaceChildren(faultBox(`This browser cannot run the page's WebAssembly module: ${error.message}`));
  throw error;
});

// For scripts driving the page (its browser test): resolves once the module is in place; the
// module; the fragment the page's state is saved as.
window.explainer = { ready, module: () => lib, fragment: fragmentOf };
