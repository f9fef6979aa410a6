// What a window manager does for the page's windows (WebDom.js makes them, WebBuild.js builds
// them, WebWindows.css draws them, in forced colours too): moving by the title bar and sizing
// by the border with mouse or touch (pointer events), maximising and restoring, and the window
// menu that keyboard users open with Alt+Space (or Alt+Minus, as a document window inside a
// program has it, where the desktop keeps Alt+Space for itself), in the page's language.
//
// The page is the screen: a window is placed and kept inside it, so that its title bar can
// always be reached, and one larger than the page sits at its top-left corner. The controls
// keep their stored places at the client area's top-left corner, as on the desktop; only the
// client area grows or shrinks. Closing is the program's business: the menu's Close queues
// the same event as the close box.
mergeInto(LibraryManager.library, {
  $PDWin: {
    ready: false,
    // The window menu on screen: { win, element, items, returnFocus }, or null.
    menu: null,
    // Moving or sizing with the arrow keys: { win, kind: 'move' | 'size', saved }, or null.
    keyMode: null,
    lastPress: null,
    // The arrow keys' step when moving or sizing, in CSS px.
    step: 10,
    minClientWidth: 112,
    minClientHeight: 0,

    // The access key of each command, as the system menu has it.
    keys: { restore: 'R', move: 'M', size: 'S', maximize: 'X', close: 'C' },

    // The frame's band and its corners, in CSS px from the window's outer edge: a finger
    // needs more than a mouse, and the corner that sizes takes a thumb.
    bands: {
      fine: { band: 5, nw: 8, ne: 8, sw: 8, se: 8 },
      coarse: { band: 12, nw: 12, ne: 12, sw: 12, se: 24 },
    },
    coarse: null,
    cursors: { n: 'ns-resize', s: 'ns-resize', e: 'ew-resize', w: 'ew-resize',
               nw: 'nwse-resize', se: 'nwse-resize', ne: 'nesw-resize', sw: 'nesw-resize' },

    // Which edge or corner of the window a point of its frame's band is on.
    edgeAt: function(frame, event) {
      var b = PDWin.coarse.matches ? PDWin.bands.coarse : PDWin.bands.fine;
      var r = frame.getBoundingClientRect();
      var x = event.clientX - r.left, y = event.clientY - r.top;
      var right = r.width - x, bottom = r.height - y;
      if (x < b.nw && y < b.nw) return 'nw';
      if (right <= b.ne && y < b.ne) return 'ne';
      if (x < b.sw && bottom <= b.sw) return 'sw';
      if (right <= b.se && bottom <= b.se) return 'se';
      if (y < b.band) return 'n';
      if (bottom <= b.band) return 's';
      return x < b.band ? 'w' : 'e';
    },

    init: function() {
      if (PDWin.ready) return;
      PDWin.ready = true;
      PDWin.coarse = window.matchMedia('(pointer:coarse)');
      // Capture, ahead of the controls: Alt+Space is not the Space that clicks a button.
      window.addEventListener('keydown', PDWin.onKey, true);
      document.addEventListener('pointerdown', PDWin.onAnyPointerDown, true);
      window.addEventListener('resize', PDWin.onPageResize);
    },

    wordsFor: function() {
      return PDBuild.wordsFor(document.documentElement.lang);
    },

    // Called by createForm, for a window that PDBuild.window built: the maximise box, the
    // title bar and the band of the frame that sizes the window.
    decorate: function(win) {
      PDWin.init();
      var bar = win.pdBar = win.querySelector('.pd-titlebar');
      var maximize = win.pdMaximize = bar.querySelector('.pd-maximize');
      maximize.addEventListener('mousedown', function(event) { event.preventDefault(); });
      maximize.addEventListener('click', function() { PDWin.toggleMaximized(win); });
      var frame = win.querySelector('.pd-frame');
      frame.addEventListener('pointermove', function(event) {
        if (event.buttons) return;
        var cursor = PDWin.cursors[PDWin.edgeAt(frame, event)];
        if (frame.pdCursor !== cursor) frame.style.cursor = frame.pdCursor = cursor;
      });
      frame.addEventListener('pointerdown', function(event) {
        PDWin.startDrag(event, win, PDWin.edgeAt(frame, event), frame);
      });
      bar.addEventListener('pointerdown', function(event) {
        if (event.target.closest('button')) return;
        PDWin.onBarPress(event, win, bar);
      });
      bar.addEventListener('contextmenu', function(event) {
        event.preventDefault();
        if (!win.inert && !PD.boxes.length) PDWin.openMenu(win);
      });
    },

    // Called by pd_show.
    shown: function(win, shown) {
      if (!shown) {
        if (PDWin.menu && PDWin.menu.win === win) PDWin.closeMenu(false);
        if (PDWin.keyMode && PDWin.keyMode.win === win) PDWin.endKeyMode(true);
        return;
      }
      if (win.pdNormal) PDWin.fill(win);
      else PDWin.moveTo(win, parseFloat(win.style.left) || 0, parseFloat(win.style.top) || 0);
    },

    // The page's size, kept until the page changes size (onPageResize).
    page: null,
    // The frame (border and title bar) is the same for every window: { width, height, least },
    // least being the narrowest a window gets (its title bar's buttons). Known once, it lets a
    // window be placed on show without the browser laying out the page first.
    frame: null,

    pageSize: function() {
      if (!PDWin.page) {
        var root = document.documentElement;
        PDWin.page = { width: root.clientWidth, height: root.clientHeight };
      }
      return PDWin.page;
    },

    // Called where the page's layout is up to date anyway (a window in the page just measured):
    // takes the frame's and the page's sizes from it at no cost.
    learnSizes: function(win) {
      PDWin.pageSize();
      if (PDWin.frame) return;
      var client = win.pdClient, bar = win.pdBar;
      var width = win.offsetWidth - client.offsetWidth;
      var least = width + bar.offsetWidth - bar.querySelector('.pd-caption').offsetWidth;
      PDWin.frame = { width: width, height: win.offsetHeight - client.offsetHeight, least: least };
    },

    // The window's frame (border and title bar) and its client area, in CSS px: the client's
    // size as last set, where there is one.
    geometry: function(win) {
      var client = win.pdClient;
      if (!PDWin.frame) PDWin.learnSizes(win);
      var width = client.style.width ? parseFloat(client.style.width) : client.offsetWidth;
      var height = client.style.height ? parseFloat(client.style.height) : client.offsetHeight;
      var frame = PDWin.frame;
      return {
        left: parseFloat(win.style.left) || 0, top: parseFloat(win.style.top) || 0,
        width: width, height: height,
        frameWidth: Math.max(width + frame.width, frame.least) - width,
        frameHeight: frame.height,
      };
    },

    // Puts the window at left, top, as near as it can inside the page.
    moveTo: function(win, left, top) {
      var g = PDWin.geometry(win);
      var page = PDWin.pageSize();
      var maxLeft = Math.max(0, page.width - g.width - g.frameWidth);
      var maxTop = Math.max(0, page.height - g.height - g.frameHeight);
      PDWin.place(win, Math.min(Math.max(left, 0), maxLeft), Math.min(Math.max(top, 0), maxTop));
    },

    // The window's place, kept where WebDom.js reads it too (an owned window opens over it).
    place: function(win, left, top) {
      win.pdLeft = Math.round(left);
      win.pdTop = Math.round(top);
      win.style.left = win.pdLeft + 'px';
      win.style.top = win.pdTop + 'px';
    },

    setClientSize: function(win, width, height) {
      win.pdClient.style.width = Math.round(width) + 'px';
      win.pdClient.style.height = Math.round(height) + 'px';
    },

    // Sizes the window from `from` (a geometry) by moving its edges (n, s, e, w) by dx, dy,
    // no smaller than the least size, and never past the page's edges.
    resize: function(win, from, edge, dx, dy) {
      var page = PDWin.pageSize();
      var left = from.left, top = from.top, width = from.width, height = from.height;
      if (edge.indexOf('e') >= 0) {
        var maxWidth = Math.max(from.width, page.width - from.left - from.frameWidth);
        width = Math.min(Math.max(from.width + dx, PDWin.minClientWidth), maxWidth);
      }
      if (edge.indexOf('s') >= 0) {
        var maxHeight = Math.max(from.height, page.height - from.top - from.frameHeight);
        height = Math.min(Math.max(from.height + dy, PDWin.minClientHeight), maxHeight);
      }
      if (edge.indexOf('w') >= 0) {
        left = Math.min(Math.max(from.left + dx, 0), from.left + from.width - PDWin.minClientWidth);
        width = from.width + from.left - left;
      }
      if (edge.indexOf('n') >= 0) {
        top = Math.min(Math.max(from.top + dy, 0), from.top + from.height - PDWin.minClientHeight);
        height = from.height + from.top - top;
      }
      PDWin.place(win, left, top);
      PDWin.setClientSize(win, width, height);
    },

    // A maximised window fills the page; its normal place and size are kept for Restore.
    fill: function(win) {
      var g = PDWin.geometry(win);
      var page = PDWin.pageSize();
      PDWin.place(win, 0, 0);
      PDWin.setClientSize(win, Math.max(0, page.width - g.frameWidth), Math.max(0, page.height - g.frameHeight));
    },

    toggleMaximized: function(win) {
      var words = PDWin.wordsFor();
      if (win.pdNormal) {
        var normal = win.pdNormal;
        win.pdNormal = null;
        PDWin.setClientSize(win, normal.width, normal.height);
        PDWin.moveTo(win, normal.left, normal.top);
      } else {
        win.pdNormal = PDWin.geometry(win);
        PDWin.fill(win);
      }
      win.classList.toggle('pd-maximized', !!win.pdNormal);
      win.pdMaximize.setAttribute('aria-label', win.pdNormal ? words.restore : words.maximize);
    },

    onPageResize: function() {
      // A zoom changes how borders round, so the frame is measured again too.
      PDWin.page = PDWin.frame = null;
      document.querySelectorAll('.pd-window').forEach(function(win) {
        if (win.pdNormal) PDWin.fill(win);
        else PDWin.moveTo(win, parseFloat(win.style.left) || 0, parseFloat(win.style.top) || 0);
      });
    },

    // A second press on the title bar soon after the first, near it, is a double click (or
    // a double tap): it maximises or restores. Otherwise the press starts a move.
    onBarPress: function(event, win, bar) {
      if (!event.isPrimary || event.button !== 0) return;
      var last = PDWin.lastPress;
      var near = event.pointerType === 'mouse' ? 6 : 24;
      if (last && last.win === win && event.timeStamp - last.time < 500 &&
          Math.abs(event.clientX - last.x) <= near && Math.abs(event.clientY - last.y) <= near) {
        PDWin.lastPress = null;
        PDWin.toggleMaximized(win);
        return;
      }
      PDWin.lastPress = { win: win, time: event.timeStamp, x: event.clientX, y: event.clientY };
      if (!win.pdNormal) PDWin.startDrag(event, win, '', bar);
    },

    // Follows the pointer until it is released: edge '' moves the window, n/s/e/w and their
    // corners size it.
    startDrag: function(event, win, edge, handle) {
      if (!event.isPrimary || event.button !== 0 || win.pdNormal) return;
      event.preventDefault();
      var from = PDWin.geometry(win);
      var x0 = event.clientX, y0 = event.clientY;
      var pointer = event.pointerId;
      handle.setPointerCapture(pointer);
      var move = function(e) {
        if (e.pointerId !== pointer) return;
        var dx = e.clientX - x0, dy = e.clientY - y0;
        if (edge) PDWin.resize(win, from, edge, dx, dy);
        else PDWin.moveTo(win, from.left + dx, from.top + dy);
      };
      // The capture ends with the press, with a cancelled touch, or when the window goes.
      var end = function(e) {
        if (e.pointerId !== pointer) return;
        handle.removeEventListener('pointermove', move);
        handle.removeEventListener('lostpointercapture', end);
      };
      handle.addEventListener('pointermove', move);
      handle.addEventListener('lostpointercapture', end);
    },

    // --- The window menu

    openMenu: function(win) {
      PDWin.closeMenu(false);
      if (PDWin.keyMode) PDWin.endKeyMode(false);
      var words = PDWin.wordsFor();
      var maximized = !!win.pdNormal;
      var menu = document.createElement('div');
      menu.className = 'pd-menu';
      menu.setAttribute('role', 'menu');
      menu.setAttribute('aria-labelledby', win.pdCaption.id);
      var items = [];
      var add = function(command, enabled) {
        var item = document.createElement('div');
        item.setAttribute('role', 'menuitem');
        item.tabIndex = -1;
        item.pdCommand = command;
        item.pdEnabled = enabled;
        if (!enabled) item.setAttribute('aria-disabled', 'true');
        var key = PDWin.keys[command];
        item.setAttribute('aria-keyshortcuts', key);
        item.textContent = words[command];
        // The access key as the system menu shows it; the name stays the plain word.
        var hint = document.createElement('span');
        hint.setAttribute('aria-hidden', 'true');
        hint.textContent = '(' + key + ')';
        item.appendChild(hint);
        item.addEventListener('click', function() { PDWin.run(item); });
        item.addEventListener('pointermove', function() { item.focus({ preventScroll: true }); });
        menu.appendChild(item);
        items.push(item);
      };
      add('restore', maximized);
      add('move', !maximized);
      add('size', !maximized);
      add('maximize', !maximized);
      menu.appendChild(document.createElement('hr'));
      add('close', true);
      var active = document.activeElement;
      PDWin.menu = { win: win, element: menu, items: items, returnFocus: win.contains(active) ? active : null };
      // The menu takes no focus away through a press inside it.
      menu.addEventListener('pointerdown', function(event) { event.preventDefault(); });
      win.appendChild(menu);
      var first = items.filter(function(item) { return item.pdEnabled; })[0] || items[0];
      first.focus({ preventScroll: true });
    },

    // Closes the menu; `restore` gives the focus back to the control that had it.
    closeMenu: function(restore) {
      var menu = PDWin.menu;
      if (!menu) return;
      PDWin.menu = null;
      var back = menu.returnFocus;
      menu.element.remove();
      if (restore && back && back.isConnected) back.focus({ preventScroll: true });
    },

    run: function(item) {
      if (!item.pdEnabled || !PDWin.menu) return;
      var win = PDWin.menu.win;
      PDWin.closeMenu(true);
      switch (item.pdCommand) {
        case 'restore': case 'maximize': PDWin.toggleMaximized(win); break;
        case 'move': case 'size': PDWin.startKeyMode(win, item.pdCommand); break;
        // The program decides what closing means, as for the close box.
        case 'close': PD.push(PD.kClose, win.pdId, 0); break;
      }
    },

    onMenuKey: function(event) {
      var menu = PDWin.menu;
      var items = menu.items;
      var at = items.indexOf(document.activeElement);
      var go = function(index) { items[(index + items.length) % items.length].focus({ preventScroll: true }); };
      switch (event.key) {
        case 'ArrowDown': go(at + 1); break;
        case 'ArrowUp': go(at < 0 ? -1 : at - 1); break;
        case 'Home': go(0); break;
        case 'End': go(-1); break;
        case 'Enter': case ' ': if (at >= 0) PDWin.run(items[at]); break;
        case 'Escape': case 'Tab': case 'Alt': PDWin.closeMenu(true); break;
        default: {
          var letter = event.key.length === 1 ? event.key.toUpperCase() : '';
          var match = items.filter(function(item) { return PDWin.keys[item.pdCommand] === letter; })[0];
          if (match) PDWin.run(match);
        }
      }
    },

    // --- Moving and sizing with the arrow keys, until Enter keeps it or Esc takes it back

    startKeyMode: function(win, kind) {
      PDWin.keyMode = { win: win, kind: kind, saved: PDWin.geometry(win) };
      win.classList.add('pd-keymove');
    },

    endKeyMode: function(keep) {
      var mode = PDWin.keyMode;
      PDWin.keyMode = null;
      mode.win.classList.remove('pd-keymove');
      if (keep) return;
      PDWin.setClientSize(mode.win, mode.saved.width, mode.saved.height);
      PDWin.moveTo(mode.win, mode.saved.left, mode.saved.top);
    },

    onKeyModeKey: function(event) {
      var mode = PDWin.keyMode;
      var steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] }[event.key];
      if (steps) {
        var dx = steps[0] * PDWin.step, dy = steps[1] * PDWin.step;
        var g = PDWin.geometry(mode.win);
        if (mode.kind === 'move') PDWin.moveTo(mode.win, g.left + dx, g.top + dy);
        else PDWin.resize(mode.win, g, 'se', dx, dy);
      } else if (event.key === 'Enter') {
        PDWin.endKeyMode(true);
      } else if (event.key === 'Escape') {
        PDWin.endKeyMode(false);
      }
    },

    onKey: function(event) {
      if (event.isComposing || PD.boxes.length) return;
      // A window that the program took away takes its menu and its mode with it.
      if (PDWin.menu && !PDWin.menu.win.isConnected) PDWin.closeMenu(false);
      if (PDWin.keyMode && !PDWin.keyMode.win.isConnected) PDWin.keyMode = null;
      var handler = PDWin.keyMode ? PDWin.onKeyModeKey : PDWin.menu ? PDWin.onMenuKey : null;
      if (!handler) {
        var menuKey = event.altKey && !event.ctrlKey && !event.metaKey &&
            (event.code === 'Space' || event.key === ' ' || event.code === 'Minus' || event.key === '-');
        var win = PD.activeForm && PD.nodes[PD.activeForm];
        if (!menuKey || !win || win.inert || win.classList.contains('pd-hidden')) return;
        handler = function() { PDWin.openMenu(win); };
      }
      // Whatever the menu or the mode takes reaches neither the controls nor the browser.
      event.preventDefault();
      event.stopPropagation();
      handler(event);
    },

    // A press anywhere but in the menu closes it; a press ends moving or sizing by keys.
    onAnyPointerDown: function(event) {
      if (PDWin.menu && !PDWin.menu.element.contains(event.target)) PDWin.closeMenu(true);
      if (PDWin.keyMode) PDWin.endKeyMode(true);
    },
  },
});
