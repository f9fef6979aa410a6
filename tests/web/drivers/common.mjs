// What the drivers share: how a function goes into the page, and the recorder that stands in for
// a console-log command where an engine has none.

// fn(...args) as an expression that the page evaluates; args and result travel as JSON.
export function pageScript(fn, args) {
  return `(${fn})(...${JSON.stringify(args)})`;
}

// Notes what a Playwright or Puppeteer page reports (the two have the same events) in
// reported: console errors and warnings, script errors, failed requests, HTTP errors.
export function listen(page, reported) {
  page.on('console', (m) => {
    const kind = m.type() === 'warn' ? 'warning' : m.type();
    if (kind === 'error' || kind === 'warning') reported.push(`console ${kind}: ${m.text()}`);
  });
  page.on('pageerror', (e) => reported.push(`script error: ${e.message}`));
  page.on('requestfailed', (r) => reported.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));
  page.on('response', (r) => {
    if (r.status() >= 400) reported.push(`HTTP ${r.status()}: ${r.url()}`);
  });
}

// What locate tells of an element found, run on it in the page.
export function located(e) {
  const r = e.getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height, focused: document.activeElement === e, value: e.value };
}

// Splits 'Shift+Tab' into the keys held ('Shift') and the key pressed ('Tab').
export function chord(key) {
  const parts = key.split('+');
  return { held: parts.slice(0, -1), key: parts[parts.length - 1] };
}

// Put first in every page (before the program's scripts): keeps console errors and warnings,
// uncaught errors and rejections and failed loads of scripts, images and links in
// sessionStorage, which a reload of the tab keeps.
export const RECORDER = `(function () {
  var KEY = 'pd-problems';
  function note(text) {
    try {
      var seen = JSON.parse(sessionStorage.getItem(KEY) || '[]');
      seen.push(text);
      sessionStorage.setItem(KEY, JSON.stringify(seen));
    } catch (e) {}
  }
  function show(v) {
    if (v instanceof Error) return v.message;
    try { return typeof v === 'string' ? v : JSON.stringify(v); } catch (e) { return String(v); }
  }
  ['error', 'warn'].forEach(function (kind) {
    var own = console[kind];
    console[kind] = function () {
      note('console ' + (kind === 'warn' ? 'warning' : kind) + ': ' + [].map.call(arguments, show).join(' '));
      return own.apply(console, arguments);
    };
  });
  addEventListener('error', function (e) {
    if (e.target === window || !e.target) note('script error: ' + e.message);
    else note('request failed: ' + (e.target.src || e.target.href || e.target.tagName));
  }, true);
  addEventListener('unhandledrejection', function (e) { note('script error: unhandled rejection: ' + show(e.reason)); });
})();`;

export function recorded() {
  return JSON.parse(sessionStorage.getItem('pd-problems') || '[]');
}
