// The explainer page's script. Everything the page says about a path (its text, each node's
// text, its fault and the fault's words) comes from the WebAssembly module, which is the device
// path library itself (web/PageExports.cpp is its interface); this script reads the input, moves
// bytes and text in and out of the module, and builds the page from what the module returns.
'use strict';

const DisplayOnlyFlag = 1;
const AllowShortcutsFlag = 2;
const BytesPerRow = 16;
const BandColours = 8;

const input = document.getElementById('input');
const displayOnly = document.getElementById('display-only');
const shortcuts = document.getElementById('shortcuts');
const summary = document.getElementById('summary');
const byteView = document.getElementById('bytes');
const nodeView = document.getElementById('nodes');
const view = document.getElementById('view');

let lib = null;  // the module's exports
let result = 0;  // the module's PageResult, filled by every call

// --- the module -------------------------------------------------------------------------------

function moduleBytes() {
  const text = document.getElementById('module').textContent.trim();
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) {
    bytes[i] = raw.charCodeAt(i);
  }
  return bytes;
}

// A block of module memory for Size bytes, freed after Use ran.
function withBlock(size, fill, use) {
  const at = lib.PageAllocate(size);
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

function withPathBytes(bytes, use) {
  return withBlock(Math.max(bytes.length, 1), (block) => block.set(bytes), use);
}

// The text as CHAR16 with its terminator.
function withWideText(text, use) {
  return withBlock((text.length + 1) * 2, (block) => {
    const units = new Uint16Array(block.buffer, block.byteOffset, text.length + 1);
    for (let i = 0; i < text.length; i++) {
      units[i] = text.charCodeAt(i);
    }
    units[text.length] = 0;
  }, use);
}

// CHAR16 text as a string. The module writes a node whose text holds a lone surrogate in its
// generic form, as the devpath tool prints it; one met anywhere else is written as its escape
// (\uD800), since no string of Unicode characters holds it.
function wideText(at, count) {
  const units = new Uint16Array(lib.memory.buffer, at, count);
  let text = '';
  for (let i = 0; i < count; i++) {
    const unit = units[i];
    const next = i + 1 < count ? units[i + 1] : 0;
    if (unit >= 0xD800 && unit < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
      text += String.fromCharCode(unit, next);
      i++;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      text += '\\u' + unit.toString(16).toUpperCase().padStart(4, '0');
    } else {
      text += String.fromCharCode(unit);
    }
  }
  return text;
}

// Calls the export Name with Args and the result block; returns the result, its block read as
// 'text' or 'bytes' and freed.
function call(name, kind, ...args) {
  lib[name](...args, result);
  const [code, position, data, count, span, missing] =
    new Uint32Array(lib.memory.buffer, result, 6);
  let value = kind === 'text' ? '' : new Uint8Array(0);
  if (data !== 0) {
    value = kind === 'text' ? wideText(data, count)
                            : new Uint8Array(lib.memory.buffer, data, count).slice();
    lib.PageFree(data);
  }
  return { code, position, value, span, missing };
}

// --- reading the input ------------------------------------------------------------------------

const Blank = /[ \t\r\n]/;

// What the input holds: hex (only hex digits and blanks), text, or nothing; or why it cannot be
// read. Surrounding blanks are trimmed, as the tools trim a line.
function readInput(raw) {
  let start = 0;
  let end = raw.length;
  while (start < end && Blank.test(raw[start])) start++;
  while (end > start && Blank.test(raw[end - 1])) end--;
  const text = raw.slice(start, end);
  if (text === '') {
    return { kind: 'empty' };
  }
  if (/^[0-9A-Fa-f \t\r\n]+$/.test(text)) {
    const digits = text.replace(/[ \t\r\n]/g, '');
    if (digits.length % 2 !== 0) {
      return { kind: 'hex', fault: `malformed hex: an odd number of digits (${digits.length})` };
    }
    const bytes = new Uint8Array(digits.length / 2);
    for (let i = 0; i < bytes.length; i++) {
      bytes[i] = parseInt(digits.substr(2 * i, 2), 16);
    }
    return { kind: 'hex', bytes };
  }
  const nul = text.indexOf('\0');
  if (nul >= 0) {
    return { kind: 'text', fault: `a NUL character at column ${start + columnOf(text, nul)}` };
  }
  return { kind: 'text', text, leading: start };
}

// Columns count characters from 1, a surrogate pair being one.
function columnOf(text, index) {
  let column = 1;
  for (let i = 0; i < index; i++) {
    const unit = text.charCodeAt(i);
    if (unit < 0xDC00 || unit > 0xDFFF) column++;
  }
  return column;
}

function flags() {
  return (displayOnly.checked ? DisplayOnlyFlag : 0) | (shortcuts.checked ? AllowShortcutsFlag : 0);
}

// --- the path, from the module ----------------------------------------------------------------

// The path's text, its nodes (each whole, with its text) and its fault, if any.
function explain(bytes, options) {
  return withPathBytes(bytes, (at) => {
    const whole = call('PagePathToText', 'text', at, bytes.length, options);
    const nodes = [];
    // The walk held every node before its end (or its fault) whole.
    for (let offset = 0; offset < whole.position;) {
      const length = bytes[offset + 2] | (bytes[offset + 3] << 8);
      if (length < 4) break;
      const type = bytes[offset];
      const subType = bytes[offset + 1];
      const endOfPath = type === 0x7F && subType === 0xFF;
      const text = endOfPath ? null : call('PageNodeToText', 'text', at + offset, options).value;
      nodes.push({ offset, length, type, subType, text });
      offset += length;
    }
    let fault = null;
    if (whole.code !== 0 || whole.position !== bytes.length) {
      fault = call('PageDescribePathFault', 'text', at, bytes.length, whole.code, whole.position);
      fault.status = whole.code === 0 ? null : call('PageStatusText', 'text', whole.code).value;
    }
    return { text: whole.value, code: whole.code, nodes, fault };
  });
}

function textToPath(text, leading) {
  return withWideText(text, (at) => {
    const built = call('PageTextToPath', 'bytes', at);
    if (built.code === 0) {
      return { bytes: built.value };
    }
    const fault = call('PageDescribeTextFault', 'text', at, leading, built.code, built.position);
    fault.index = built.position;
    fault.status = call('PageStatusText', 'text', built.code).value;
    return { fault };
  });
}

// --- drawing ----------------------------------------------------------------------------------

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

function hex(value, digits) {
  return value.toString(16).toUpperCase().padStart(digits, '0');
}

function byteHex(bytes) {
  return Array.from(bytes, (b) => hex(b, 2).toLowerCase()).join('');
}

function spacedHex(bytes) {
  return Array.from(bytes, (b) => hex(b, 2).toLowerCase()).join(' ');
}

function line(label, content, className) {
  const paragraph = element('p');
  paragraph.append(element('span', 'label', label));
  paragraph.append(typeof content === 'string' ? element('code', className, content) : content);
  return paragraph;
}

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

// One cell a byte, sixteen a row, each cell marked with the node or fault it belongs to; the
// bytes a short node lacks follow as empty cells.
function drawBytes(bytes, owners, missing) {
  const rows = document.createDocumentFragment();
  const cells = [];
  const total = bytes.length + missing;
  for (let at = 0; at < total; at++) {
    if (at % BytesPerRow === 0) {
      const row = element('div', 'row');
      row.append(element('span', 'offset', hex(at, 4).toLowerCase()));
      rows.append(row);
    }
    let cell;
    if (at < bytes.length) {
      cell = element('span', 'byte', hex(bytes[at], 2).toLowerCase());
      const owner = owners[at];
      if (owner && owner.band !== undefined) {
        cell.classList.add('banded');
        cell.style.setProperty('--band', `var(--band-${owner.band})`);
      } else if (owner) {
        cell.classList.add('fault');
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

// Marks an element as describing the bytes [From, To): pointing at it lights them.
function covers(made, from, to) {
  made.dataset.from = from;
  made.dataset.to = to;
  return made;
}

function nodeCard(node, index) {
  const card = covers(element('article', 'node'), node.offset, node.offset + node.length);
  card.style.setProperty('--band', `var(--band-${index % BandColours})`);
  const header = element('header');
  header.append(element('span', 'index', `node ${index}`),
                element('span', '', `byte ${node.offset}, Length ${node.length}`),
                element('span', '', `Type 0x${hex(node.type, 2)}, SubType 0x${hex(node.subType, 2)}`));
  card.append(header);
  card.append(node.text === null ? element('span', 'node-text no-text', 'end of the path')
                                 : element('code', 'node-text', node.text));
  // One row a part of the node, in the columns devpath explain uses: its byte in the input, its
  // offset in the node, its width, its name, its bytes, and what they hold.
  const fields = element('table', 'fields');
  const body = element('tbody');
  const headerBytes = node.offset;
  const row = covers(element('tr'), headerBytes, headerBytes + 4);
  row.append(element('td', 'at', `byte ${headerBytes}`), element('td', 'at', '+0'),
             element('td', 'at', '4'), element('td', '', 'header'),
             element('td', 'raw', spacedHex(currentBytes.slice(headerBytes, headerBytes + 4))),
             element('td', '', `Type 0x${hex(node.type, 2)}, SubType 0x${hex(node.subType, 2)}, Length ${node.length}`));
  body.append(row);
  fields.append(body);
  card.append(fields);
  return card;
}

function faultCard(fault) {
  const card = covers(element('article', 'node fault'), fault.position, fault.position + fault.span);
  const header = element('header');
  header.append(element('span', 'index', `fault at byte ${fault.position}`));
  if (fault.span || fault.missing) {
    header.append(element('span', '', `${fault.span} ${fault.span === 1 ? 'byte' : 'bytes'} held, ${fault.missing} missing`));
  }
  card.append(header, element('p', 'message', fault.value));
  if (fault.status) {
    card.append(element('p', 'status', `PathToText: ${fault.status}, position ${fault.position}`));
  }
  return card;
}

let currentBytes = new Uint8Array(0);
let byteCells = [];

function clearView() {
  byteView.replaceChildren();
  nodeView.replaceChildren();
  byteCells = [];
}

function drawPath(bytes, path) {
  currentBytes = bytes;
  const owners = new Array(bytes.length).fill(null);
  path.nodes.forEach((node, index) => {
    for (let at = node.offset; at < node.offset + node.length; at++) {
      owners[at] = { band: index % BandColours };
    }
  });
  if (path.fault) {
    for (let at = path.fault.position; at < path.fault.position + path.fault.span; at++) {
      owners[at] = { fault: true };
    }
  }
  byteCells = drawBytes(bytes, owners, path.fault ? path.fault.missing : 0);
  const cards = document.createDocumentFragment();
  path.nodes.forEach((node, index) => cards.append(nodeCard(node, index)));
  if (path.fault) cards.append(faultCard(path.fault));
  nodeView.replaceChildren(cards);
}

function render() {
  saveFragment();
  clearView();
  const raw = input.value;
  const given = readInput(raw);
  const parts = document.createDocumentFragment();
  if (given.kind === 'empty') {
    parts.append(element('p', 'hint', 'Type or paste a device path: hex bytes, or its text.'));
    summary.replaceChildren(parts);
    return;
  }
  if (given.fault) {
    parts.append(faultBox(given.fault));
    summary.replaceChildren(parts);
    return;
  }
  let bytes = given.bytes;
  if (given.kind === 'text') {
    const built = textToPath(given.text, given.leading);
    if (built.fault) {
      parts.append(line('read as', 'text'));
      parts.append(faultBox(built.fault.value, `TextToPath: ${built.fault.status}, position ${built.fault.index}`));
      parts.append(line('input', echo(raw, given.leading + built.fault.index)));
      summary.replaceChildren(parts);
      return;
    }
    bytes = built.bytes;
    parts.append(line('read as', `text, built into ${bytes.length} bytes`));
    parts.append(line('bytes', byteHex(bytes), 'hexline'));
  } else {
    parts.append(line('read as', `hex, ${bytes.length} bytes`));
  }
  const path = explain(bytes, flags());
  parts.append(line(path.fault ? 'text before the fault' : 'text', path.text, 'path-text'));
  if (path.fault) {
    parts.append(faultBox(path.fault.value));
  }
  summary.replaceChildren(parts);
  drawPath(bytes, path);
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

// --- the address: the input and the switches live in the fragment -----------------------------

function fragmentOf() {
  const fields = new URLSearchParams();
  fields.set('input', input.value);
  if (displayOnly.checked) fields.set('display-only', '1');
  if (shortcuts.checked) fields.set('shortcuts', '1');
  return '#' + fields.toString();
}

function saveFragment() {
  const fragment = fragmentOf();
  if (location.hash !== fragment) {
    history.replaceState(null, '', fragment);
  }
}

function loadFragment() {
  const fields = new URLSearchParams(location.hash.slice(1));
  input.value = fields.get('input') ?? '';
  displayOnly.checked = fields.get('display-only') === '1';
  shortcuts.checked = fields.get('shortcuts') === '1';
}

// --- start ------------------------------------------------------------------------------------

const ready = WebAssembly.instantiate(moduleBytes(), {}).then(({ instance }) => {
  lib = instance.exports;
  result = lib.PageResultBlock();
  loadFragment();
  render();
  input.addEventListener('input', render);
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

// For scripts driving the page (its browser test): resolves once the module is in place.
window.explainer = { ready, module: () => lib };
