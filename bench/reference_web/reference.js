// The same two windows written straight on the DOM, for bench/run-web.sh to measure ours against.
'use strict';

const MEMO_LINES = [
  'Zephrel入门004  by Morvane', '', '1.FrmMain 单向引用 FrmProduct', '',
  '2.FrmProduct 不准引用 FrmMain', '', '3.用事件把“结果”传到 FrmMain 来', '',
  '4.此为面向对象之基础', '', '5.需要请私M',
];

let nextId = 0;
const windows = [];  // shown windows, the active (topmost) one last

function place(element, [left, top, width, height]) {
  Object.assign(element.style, { left: left + 'px', top: top + 'px' });
  if (width !== undefined) Object.assign(element.style, { width: width + 'px', height: height + 'px' });
  return element;
}

// A window: title bar with caption and close box, client area of the stored size. Returns the
// window element and its client area; tabStops lists the controls in tab order.
function makeWindow(caption, clientWidth, clientHeight, left, top, onClose) {
  const win = document.createElement('div');
  win.className = 'pd-window';
  win.setAttribute('role', 'dialog');
  const bar = win.appendChild(document.createElement('div'));
  bar.className = 'pd-titlebar';
  const title = bar.appendChild(document.createElement('span'));
  title.id = 'pd-caption-' + (++nextId);
  title.textContent = caption;
  win.setAttribute('aria-labelledby', title.id);
  // The title bar's boxes, named in the page's language: maximise fills the page and gives the
  // window back its place and size; close.
  const maximize = bar.appendChild(document.createElement('button'));
  maximize.type = 'button';
  maximize.tabIndex = -1;
  maximize.setAttribute('aria-label', '最大化');
  maximize.textContent = '□';
  let normal = null;  // the place and client size to restore, while maximised
  maximize.addEventListener('click', () => {
    if (normal) {
      place(win, normal.at);
      place(client, [0, 0, ...normal.size]);
      normal = null;
    } else {
      const page = document.documentElement;
      normal = { at: [win.offsetLeft, win.offsetTop], size: [client.offsetWidth, client.offsetHeight] };
      place(win, [0, 0]);
      place(client, [0, 0, page.clientWidth - win.offsetWidth + normal.size[0],
        page.clientHeight - win.offsetHeight + normal.size[1]]);
    }
    maximize.setAttribute('aria-label', normal ? '还原' : '最大化');
  });
  const close = bar.appendChild(document.createElement('button'));
  close.type = 'button';
  close.tabIndex = -1;
  close.setAttribute('aria-label', '关闭');
  close.textContent = '×';
  close.addEventListener('click', onClose);
  const client = win.appendChild(document.createElement('div'));
  client.className = 'pd-client';
  place(client, [0, 0, clientWidth, clientHeight]).style.position = 'relative';
  place(win, [left, top]);
  // Clicks on the window's bare surface keep the focus where it was, as on the desktop.
  win.addEventListener('mousedown', (e) => {
    if (e.target === win || e.target === bar || e.target === title || e.target === client) e.preventDefault();
  });
  return { win, client, tabStops: [] };
}

function label(w, text, box) {
  const span = place(document.createElement('span'), box);
  span.id = 'pd-label-' + (++nextId);
  span.textContent = text;
  w.client.appendChild(span);
  return span;
}

// An edit selects its whole text when focused by any means but a click.
function edit(w, text, box, labelSpan) {
  const input = place(document.createElement('input'), box);
  input.type = 'text';
  input.value = text;
  input.setAttribute('aria-labelledby', labelSpan.id);
  let byMouse = false;
  input.addEventListener('mousedown', () => { byMouse = document.activeElement !== input; });
  input.addEventListener('focus', () => { if (!byMouse) input.select(); byMouse = false; });
  w.client.appendChild(input);
  return input;
}

function button(w, caption, box, onClick) {
  const b = place(document.createElement('button'), box);
  b.type = 'button';
  b.textContent = caption;
  b.addEventListener('click', onClick);
  w.client.appendChild(b);
  return b;
}

function memo(w, lines, box) {
  const t = place(document.createElement('textarea'), box);
  t.value = lines.join('\n');
  w.client.appendChild(t);
  return t;
}

// Tab and Shift+Tab go round the active window's controls only.
document.addEventListener('keydown', (e) => {
  if (e.key !== 'Tab' || e.ctrlKey || e.altKey || e.metaKey || !windows.length) return;
  e.preventDefault();
  const stops = windows[windows.length - 1].tabStops;
  const at = stops.indexOf(document.activeElement);
  const step = e.shiftKey ? -1 : 1;
  const next = at < 0 ? (e.shiftKey ? stops.length - 1 : 0) : (at + step + stops.length) % stops.length;
  stops[next].focus();
});

// Once the page has taken the focus, a press on the top window, or on a window that it blocks,
// gives the focus back to the top window's control that had it, as a desktop does.
document.addEventListener('focusin', (e) => {
  const top = windows[windows.length - 1];
  if (top && top.win.contains(e.target)) top.lastFocus = e.target;
});
document.addEventListener('pointerdown', (e) => {
  const top = windows[windows.length - 1];
  if (!top || top.win.contains(document.activeElement)) return;
  const on = windows.some(({ win }) => {
    const r = win.getBoundingClientRect();
    return e.clientX >= r.left && e.clientX < r.right && e.clientY >= r.top && e.clientY < r.bottom;
  });
  if (!on || (top.win.contains(e.target) && e.target.matches('input, button, textarea'))) return;
  e.preventDefault();
  (top.lastFocus || top.tabStops[0]).focus();
}, true);

function show(w) {
  windows.push(w);
  document.body.appendChild(w.win);
}

function showModal(w, focusFirst) {
  const opener = windows[windows.length - 1];
  const restore = document.activeElement;
  for (const other of windows) other.win.inert = true;
  w.win.setAttribute('aria-modal', 'true');
  show(w);
  focusFirst.focus();
  return () => {
    w.win.remove();
    windows.pop();
    opener.win.inert = false;
    if (restore && restore.isConnected) restore.focus();
  };
}

function openProduct(mainEdit) {
  let end;
  const w = makeWindow('FrmProduct', 307, 264, 200, 110, () => end());
  const prompt = label(w, '请输入产品名称：', [56, 56]);
  const name = edit(w, '数控车床001', [56, 75, 121, 21], prompt);
  const done = button(w, '确定', [77, 131, 75, 25], () => {
    mainEdit.value = name.value;
    end();
  });
  w.tabStops = [name, done];
  end = showModal(w, name);
}

function ended() {
  for (const w of windows.splice(0)) w.win.remove();
  const box = document.body.appendChild(document.createElement('div'));
  box.className = 'pd-ended';
  box.lang = 'zh-Hans';
  document.title = 'ProductDemo（已结束）';
  const status = box.appendChild(document.createElement('p'));
  status.setAttribute('role', 'status');
  status.textContent = 'ProductDemo 已结束。';
  const again = box.appendChild(document.createElement('button'));
  again.type = 'button';
  again.textContent = '重新启动';
  again.addEventListener('click', () => location.reload());
}

function openMain() {
  const w = makeWindow('FrmMain', 278, 390, 24, 24, ended);
  const prompt = label(w, '产品名称：', [32, 56]);
  const info = memo(w, MEMO_LINES, [32, 160, 201, 201]);
  const get = button(w, '获取产品名称', [64, 94, 121, 35], () => openProduct(product));
  const product = edit(w, 'edtProduct', [98, 53, 121, 21], prompt);
  w.tabStops = [info, get, product];
  show(w);
  info.focus();
  performance.mark('first-window');
}

openMain();
