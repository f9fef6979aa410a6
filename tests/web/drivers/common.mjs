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

// The W3C WebDriver values of the named keys (a character is its own value).
export const WEBDRIVER_KEYS = {
  Tab: '\uE004', Enter: '\uE007', Space: ' ', Escape: '\uE00C', Delete: '\uE017', End: '\uE010',
  Shift: '\uE008', Control: '\uE009', Alt: '\uE00A', Minus: '-', Home: '\uE011',
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
};

// The keys of a burst one by one: a key's name stays, any other string falls into its characters.
export function burstKeys(keys) {
  return keys.flatMap((k) => ([...k].length > 1 && k in WEBDRIVER_KEYS ? [k] : [...k]));
}

// A burst as the actions of one WebDriver key source: each key down and up in turn, no pause.
export function burstActions(keys) {
  return burstKeys(keys).map((k) => WEBDRIVER_KEYS[k] ?? k)
    .flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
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
