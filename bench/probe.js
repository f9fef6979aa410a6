// What the web benchmark sees of a page, put first in its head by the benchmark's server, the
// same for ours and for the reference, so that both are timed by one rule: when the main window
// is in the page and shown, when it is painted, and when the product window shows and goes.
// The driver calls window.pdBench's functions (bench/web_bench.mjs).
(function () {
  'use strict';
  var NOW = function () { return performance.now(); };

  // Shown: in the document, rendered, not hidden by visibility or opacity, and of some size.
  function shown(e) {
    if (e.checkVisibility) {
      var options = { visibilityProperty: true, opacityProperty: true, checkVisibilityCSS: true, checkOpacity: true };
      if (!e.checkVisibility(options)) return false;
    } else if (getComputedStyle(e).visibility !== 'visible') {
      return false;
    }
    var r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0;
  }

  // The shown window (role dialog) named `caption`, by its caption or its own label.
  function windowNamed(caption) {
    var all = document.querySelectorAll('[role=dialog]');
    for (var i = 0; i < all.length; i++) {
      var id = all[i].getAttribute('aria-labelledby');
      var title = id && document.getElementById(id);
      var name = title ? title.textContent : all[i].getAttribute('aria-label');
      if (name && name.trim() === caption && shown(all[i])) return all[i];
    }
    return null;
  }

  var bench = {
    mainAt: null,      // the main window first in the page and shown
    frameAfter: null,  // the end of the first frame rendered after that
    fcp: null,         // first-contentful-paint, as the engine reports it
    paintTimed: typeof PerformanceObserver === 'function' &&
      (PerformanceObserver.supportedEntryTypes || []).indexOf('paint') >= 0,
    watching: false,   // the product window is watched: log takes its changes and the clicks
    product: false,
    log: [],
  };
  window.pdBench = bench;

  var waiters = [];
  function changed() {
    waiters.slice().forEach(function (w) { w(); });
  }
  // Resolves with done() once it gives something other than undefined, or with onTimeout()
  // after ms.
  function when(done, ms, onTimeout) {
    return new Promise(function (resolve) {
      var timer;
      function check() {
        var value = done();
        if (value === undefined) return;
        clearTimeout(timer);
        waiters.splice(waiters.indexOf(check), 1);
        resolve(value);
      }
      waiters.push(check);
      timer = setTimeout(function () {
        waiters.splice(waiters.indexOf(check), 1);
        resolve(onTimeout());
      }, ms);
      check();
    });
  }

  var observer = new MutationObserver(look);
  var observing = false;
  function observe() {
    if (observing) return;
    observer.observe(document, { childList: true, subtree: true, attributes: true });
    observing = true;
  }
  function look() {
    var now = NOW();
    if (bench.mainAt === null && windowNamed('FrmMain')) {
      bench.mainAt = now;
      // The end of the frame that follows: a message posted from its animation frame callback
      // arrives once that frame is rendered.
      requestAnimationFrame(function () {
        var channel = new MessageChannel();
        channel.port1.onmessage = function () {
          bench.frameAfter = NOW();
          changed();
        };
        channel.port2.postMessage(0);
      });
      changed();
    }
    if (bench.watching) {
      var product = !!windowNamed('FrmProduct');
      if (product !== bench.product) {
        bench.product = product;
        bench.log.push([product ? 'shown' : 'gone', now]);
        changed();
      }
    }
    // Nothing more to see: the rest of the page's work goes unwatched.
    if (bench.mainAt !== null && !bench.watching) {
      observer.disconnect();
      observing = false;
    }
  }
  observe();

  if (bench.paintTimed) {
    new PerformanceObserver(function (list) {
      var paint = list.getEntriesByName('first-contentful-paint')[0];
      if (paint && bench.fcp === null) {
        bench.fcp = paint.startTime;
        changed();
      }
    }).observe({ type: 'paint', buffered: true });
  }

  addEventListener('click', function (e) {
    if (e.isTrusted && bench.watching) bench.log.push(['click', e.timeStamp]);
  }, true);

  // The first window: { inPage, painted, by } in ms from navigation. Painted is the engine's
  // first-contentful-paint where that came once the window was in the page (the window's text
  // is then what it painted); else, where the engine reports none or painted something before
  // the window, the end of the first frame rendered after the window came.
  bench.firstWindow = function (ms) {
    var paintWait = 2000;
    return when(function () {
      if (bench.mainAt === null || bench.frameAfter === null) return undefined;
      if (bench.fcp !== null && bench.fcp >= bench.mainAt) {
        return { inPage: bench.mainAt, painted: bench.fcp, by: 'fcp' };
      }
      if (bench.fcp !== null || !bench.paintTimed || NOW() - bench.frameAfter > paintWait) {
        return { inPage: bench.mainAt, painted: bench.frameAfter,
                 by: bench.fcp === null ? 'frame, no fcp' : 'frame, fcp before the window' };
      }
      setTimeout(changed, paintWait + 1);
      return undefined;
    }, ms, function () { return { failure: 'the main window did not show within ' + ms + ' ms' }; });
  };

  // Starts watching the product window and the clicks (log).
  bench.watch = function () {
    bench.watching = true;
    bench.product = !!windowNamed('FrmProduct');
    bench.log.length = 0;
    observe();
  };

  // Once the main window shows: starts watching, and gives the middle of its button
  // 获取产品名称, in CSS pixels of the viewport, to click.
  bench.mainButton = function (ms) {
    return when(function () {
      if (bench.mainAt === null) return undefined;
      bench.watch();
      var main = windowNamed('FrmMain');
      var buttons = main ? main.querySelectorAll('button, [role=button], input[type=button]') : [];
      for (var i = 0; i < buttons.length; i++) {
        var b = buttons[i];
        var name = (b.getAttribute('aria-label') || b.value || b.textContent || '').trim();
        if (name === '获取产品名称' && shown(b)) {
          var r = b.getBoundingClientRect();
          return { x: r.x + r.width / 2, y: r.y + r.height / 2, at: bench.mainAt };
        }
      }
      return { failure: 'the main window shows no button 获取产品名称' };
    }, ms, function () { return { failure: 'the main window did not show within ' + ms + ' ms' }; });
  };

  // The first time the product window showed since watch(), and the first trusted click since:
  // { shown, click } in ms from navigation, or { failure } after ms.
  bench.productShown = function (ms) {
    return when(function () {
      for (var i = 0; i < bench.log.length; i++) {
        if (bench.log[i][0] === 'shown') {
          var click = bench.log.filter(function (e) { return e[0] === 'click'; })[0];
          return { shown: bench.log[i][1], click: click ? click[1] : null };
        }
      }
      return undefined;
    }, ms, function () {
      return { failure: 'the click on 获取产品名称 was dropped: no product window within ' + ms + ' ms' +
               (bench.log.length ? ' (the page had the click)' : ' (the page never had the click)') };
    });
  };

  // For the cycles: arm(what) before a click, then wait for pending, which resolves once the
  // product window is `what` ('shown' or 'gone').
  bench.arm = function (what) {
    var from = bench.log.length;
    bench.pending = when(function () {
      for (var i = from; i < bench.log.length; i++) if (bench.log[i][0] === what) return true;
      return undefined;
    }, 10000, function () { return { failure: 'the product window was not ' + what + ' within 10 s of the click' }; });
  };

  if (window.pdBenchReady) window.pdBenchReady();
})();
