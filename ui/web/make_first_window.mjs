// Writes the main form's window as the web backend makes it, for index.html: the same functions
// (WebBuild.js) on a small DOM that serialises to HTML, from the form's stored layout as the
// layout compiler gives it in JSON. The mapping from the layout's properties follows the core's
// rules (ui/Controls.cpp, ui/StdCtrls.cpp): defaults, a control's font from its parent's unless
// it sets its own, TabOrder as SetTabOrder moves a control, the label that names an edit.
//
//   node make_first_window.mjs LAYOUT.json PDNames.js OUTPUT.json
//
// PDNames.js: the numbers the page shares with the program, as the build writes them
// (page_names.py).
//
// OUTPUT.json: { "head": the windows' style element, "body": the window's section }.
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

const HERE = path.dirname(new URL(import.meta.url).pathname);

// The backend's page tables (PD, PDWin, PDBuild), read from its library files as Emscripten
// reads them, with the shared numbers from `names` (PDNames.js) as the page has them.
export function libraries(names) {
  const library = {};
  const context = vm.createContext({ LibraryManager: { library }, mergeInto: (into, add) => Object.assign(into, add) });
  if (names) vm.runInContext(readFileSync(names, 'utf8'), context, { filename: names });
  for (const file of ['WebBuild.js', 'WebDom.js', 'WebWindows.js'])
    vm.runInContext(readFileSync(path.join(HERE, file), 'utf8'), context, { filename: file });
  Object.assign(context, { PD: library.$PD, PDWin: library.$PDWin, PDBuild: library.$PDBuild });
  if (names) Object.assign(context.PD, vm.runInContext('PDNames', context));
  return context;
}

// --- A document that builds elements and writes them as HTML

const VOID = new Set(['input']);
// A line break as a reference, so that the page is one line for it (make_page.py takes each
// line's indentation away).
const escapeText = (text) => String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;')
  .replace(/\r?\n|\r/g, '&#10;');
const escapeAttribute = (text) => escapeText(text).replace(/"/g, '&quot;');

class Element {
  constructor(tag) {
    this.tagName = tag.toUpperCase();
    this.attributes = new Map();
    this.children = [];
    const element = this;
    this.style = { set cssText(text) { element.setAttribute('style', text); } };
  }
  setAttribute(name, value) { this.attributes.set(name, String(value)); }
  removeAttribute(name) { this.attributes.delete(name); }
  appendChild(child) { this.children.push(child); return child; }
  get firstChild() { return this.children[0]; }
  get lastChild() { return this.children[this.children.length - 1]; }
  set textContent(text) { this.children = [{ text: String(text) }]; }
  set className(name) { this.setAttribute('class', name); }
  set id(id) { this.setAttribute('id', id); }
  set type(type) { this.setAttribute('type', type); }
  set tabIndex(index) { this.setAttribute('tabindex', index); }
  set autocomplete(value) { this.setAttribute('autocomplete', value); }
  set spellcheck(on) { this.setAttribute('spellcheck', on ? 'true' : 'false'); }
  get outerHTML() {
    const tag = this.tagName.toLowerCase();
    const attributes = [...this.attributes].map(([name, value]) => value === '' ? ` ${name}` : ` ${name}="${escapeAttribute(value)}"`).join('');
    if (VOID.has(tag)) return `<${tag}${attributes}>`;
    let inner = this.children.map((child) => 'text' in child ? escapeText(child.text) : child.outerHTML).join('');
    // The parser drops a newline right after <textarea>.
    if (tag === 'textarea' && inner.startsWith('&#10;')) inner = `&#10;${inner}`;
    return `<${tag}${attributes}>${inner}</${tag}>`;
  }
}

const document = { createElement: (tag) => new Element(tag) };

// --- The layout's properties as the core reads them

// A property's value as its JSON gives it.
function value(property) {
  const [[kind, v]] = Object.entries(property.value);
  return { kind, v };
}

function props(node) {
  return new Map(node.properties.map((p) => [p.name, value(p)]));
}

const fail = (node, what) => { throw new Error(`the layout's line ${node.line} (${node.name}): ${what}`); };
const integer = (p, node) => (p.kind === 'integer' ? p.v : fail(node, 'expected an integer'));
const string = (p, node) => (p.kind === 'string' ? p.v : fail(node, 'expected a string'));
const boolean = (p, node) => (p.kind === 'identifier' && /^(true|false)$/i.test(p.v) ? /^true$/i.test(p.v) : fail(node, 'expected True or False'));

// The font of a control: its parent's, with what it sets itself (TControl::FontForWrite).
function font(p, parent, node) {
  const f = { ...parent };
  if (p.has('Font.Name')) f.name = string(p.get('Font.Name'), node);
  if (p.has('Font.Height')) f.height = integer(p.get('Font.Height'), node);
  if (p.has('Font.Color')) f.color = p.get('Font.Color').v;
  if (p.has('Font.Style')) {
    const bits = { fsBold: 'kBold', fsItalic: 'kItalic', fsUnderline: 'kUnderline', fsStrikeOut: 'kStrikeOut' };
    f.styles = p.get('Font.Style').v.reduce((sum, name) => sum | (bits[name] ? PD[bits[name]] : fail(node, `unknown font style '${name}'`)), 0);
  }
  return f;
}

let PD;
let PDBuild;
let PDWin;

// The window's description: the form's and each control's, as the backend's calls would leave
// them once the program has made the form, and what the page shows before it runs.
export function describe(layout) {
  if (PD?.kLabel === undefined) throw new Error('describe() needs the shared numbers: call it through the command');
  const kinds = { TLabel: PD.kLabel, TEdit: PD.kEdit, TButton: PD.kButton, TMemo: PD.kMemo };
  const p = props(layout);
  const formFont = font(p, { name: 'Tahoma', height: -11, color: 'clWindowText', styles: 0 }, layout);
  // The form is the page's first element (1), its controls the next, in the layout's order.
  const controls = layout.children.map((child, index) => {
    const c = props(child);
    const kind = kinds[child.class] ?? fail(child, `unknown class '${child.class}'`);
    const get = (name, read, otherwise) => (c.has(name) ? read(c.get(name), child) : otherwise);
    const text = kind === PD.kMemo ? get('Lines', (l) => l.v.map((line) => line.string).join('\n'), '')
      : get(kind === PD.kEdit ? 'Text' : 'Caption', string, '');
    return {
      name: child.name, kind, id: index + 2, text,
      left: get('Left', integer, 0), top: get('Top', integer, 0),
      width: get('Width', integer, 0), height: get('Height', integer, 0),
      autoSize: kind === PD.kLabel && get('AutoSize', boolean, true),
      visible: get('Visible', boolean, true), enabled: get('Enabled', boolean, true),
      tabStop: kind === PD.kLabel ? undefined : get('TabStop', boolean, true),
      tabOrder: kind === PD.kLabel ? undefined : get('TabOrder', integer, undefined),
      font: font(c, formFont, child),
    };
  });
  // TWinControl::InsertControl, then SetTabOrder as the layout reaches each TabOrder.
  const order = [];
  for (const control of controls) {
    if (control.kind === PD.kLabel) continue;
    order.push(control);
    if (control.tabOrder !== undefined) {
      order.splice(order.indexOf(control), 1);
      order.splice(Math.min(Math.max(control.tabOrder, 0), order.length), 0, control);
    }
  }
  for (const control of controls) if (control.kind === PD.kEdit) control.labelledBy = focusLabel(control, controls)?.id;
  return {
    caption: p.has('Caption') ? string(p.get('Caption'), layout) : layout.name,
    width: integer(p.get('ClientWidth') ?? { kind: 'integer', v: 0 }, layout),
    height: integer(p.get('ClientHeight') ?? { kind: 'integer', v: 0 }, layout),
    font: formFont, controls,
    tabOrder: order.filter((c) => c.tabStop && c.visible && c.enabled).map((c) => c.name),
  };
}

// TEdit::FocusLabel: the nearest label beside the edit on its left, else the one above it with
// nothing between.
function focusLabel(edit, controls) {
  const overlaps = (a, aLength, b, bLength) => a < b + bLength && b < a + aLength;
  let beside = null;
  let above = null;
  for (const label of controls.filter((c) => c.kind === PD.kLabel)) {
    const right = label.left + label.width;
    const bottom = label.top + label.height;
    if (overlaps(label.top, label.height, edit.top, edit.height) && right <= edit.left) {
      if (!beside || right > beside.left + beside.width) beside = label;
    } else if (overlaps(label.left, label.width, edit.left, edit.width) && bottom <= edit.top) {
      if (!above || bottom > above.top + above.height) above = label;
    }
  }
  if (beside || !above) return beside;
  const between = controls.some((o) => o !== edit && o !== above && o.top >= above.top + above.height &&
    o.top + o.height <= edit.top && overlaps(o.left, o.width, edit.left, edit.width));
  return between ? null : above;
}

// The band of the frame that sizes a window (WebWindows.js: bands) as a clip-path: a ring whose
// inside, with the corners cut out of it, takes no presses.
function ring(b) {
  const x = (n) => `${n}px`;
  const far = (n) => `calc(100% - ${n}px)`;
  const hole = [[x(b.nw), x(b.band)], [far(b.ne), x(b.band)], [far(b.ne), x(b.ne)],
    [far(b.band), x(b.ne)], [far(b.band), far(b.se)], [far(b.se), far(b.se)],
    [far(b.se), far(b.band)], [x(b.sw), far(b.band)], [x(b.sw), far(b.sw)],
    [x(b.band), far(b.sw)], [x(b.band), x(b.nw)], [x(b.nw), x(b.nw)], [x(b.nw), x(b.band)]];
  return `polygon(evenodd,0 0,100% 0,100% 100%,0 100%,0 0,${hole.map((p) => p.join(' ')).join(',')})`;
}

// The page's parts: the style (the windows' rules, the frame's band, the fonts) and the window.
export function render(d) {
  const fonts = {};
  const fontClass = (f, colored) => {
    const rule = PDBuild.fontRule(f.name, f.height, f.styles, colored && PDBuild.systemColors[f.color]);
    if (!fonts[rule]) fonts[rule] = `pd-font${Object.keys(fonts).length + 1}`;
    return fonts[rule];
  };
  const words = PDBuild.wordsFor('zh-Hans');
  const win = PDBuild.window(document, {
    id: 1, left: 16, top: 16, words, caption: d.caption, width: d.width, height: d.height,
    font: fontClass(d.font, true), active: true,
  });
  // Busy until the program runs, and inert where no script takes that away (index.html).
  win.setAttribute('id', 'pd-first');
  win.setAttribute('aria-busy', 'true');
  win.setAttribute('inert', '');
  const client = win.children[1];
  for (const c of d.controls) {
    const element = PDBuild.control(document, {
      kind: c.kind, id: c.id, text: c.text, left: c.left, top: c.top,
      width: c.autoSize ? undefined : c.width, height: c.height,
      font: fontClass(c.font, c.kind === PD.kLabel), tabStop: c.tabStop, labelledBy: c.labelledBy,
    });
    if (!c.visible) element.setAttribute('hidden', '');
    if (!c.enabled && c.kind === PD.kLabel) element.className = `${element.attributes.get('class')} pd-disabled`;
    else if (!c.enabled) element.setAttribute('disabled', '');
    // The control that the page focuses once the window has painted (index.html): not autofocus,
    // which the browser would give before the first paint, and scrolling.
    if (c.name === d.tabOrder[0]) element.setAttribute('data-pd-focus', '');
    client.appendChild(element);
  }
  const rules = Object.entries(fonts).map(([rule, name]) => `.pd-window .${name}{${rule}}`).join('');
  // The fonts last, each rule as WebDom.js's fontClass adds it, which reads them back from here.
  const style = `<style id="pd-style">${windowRules()}${rules}</style>`;
  return { head: style, body: win.outerHTML };
}

// The rules of every page that the backend's windows are in (the test programs' pages too):
// WebWindows.css and the frame's band.
export function windowRules() {
  if (!PDWin) ({ PD, PDBuild, PDWin } = libraries());
  const css = readFileSync(path.join(HERE, 'WebWindows.css'), 'utf8').replace(/\/\*[\s\S]*?\*\/\n?/g, '');
  return `${css}.pd-frame{clip-path:${ring(PDWin.bands.fine)}}` +
    `@media (pointer:coarse){.pd-frame{clip-path:${ring(PDWin.bands.coarse)}}}`;
}

if (process.argv[1] === new URL(import.meta.url).pathname) {
  const [input, names, output] = process.argv.slice(2);
  if (!input || !names || !output) {
    console.error('usage: node make_first_window.mjs LAYOUT.json PDNames.js OUTPUT.json');
    process.exit(2);
  }
  try {
    ({ PD, PDBuild, PDWin } = libraries(names));
    writeFileSync(output, JSON.stringify(render(describe(JSON.parse(readFileSync(input, 'utf8'))))));
  } catch (e) {
    console.error(`make_first_window.mjs: ${e.message}`);
    process.exit(1);
  }
}
