// The browser side of the web backend: the windows and controls as DOM elements, and the
// listeners that record what the user did. A listener never calls into the program: it
// queues the event and wakes the message loop (WebWidgetSet::HandleMessage), which takes it
// from the queue once the listener has returned. Elements are known to the program by number.
mergeInto(LibraryManager.library, {
  $PD__deps: ['$callUserCallback', '$Asyncify', '$PDWin', '$PDBuild'],
  $PD: {
    // The numbers shared with the program (events kClick..., keys kKeyEnter..., kinds of
    // control kLabel..., colours kColorBtnFace..., font styles kBold...) are its enumerators'
    // own, added from PDNames as the script starts (ui/web/page_names.py writes it).

    nodes: [null],
    free: [],
    queue: [],
    // What timers queue waits until nothing else is queued, as a desktop's WM_TIMER does, so
    // input that came first is handled first.
    timerQueue: [],
    focusing: false,
    focusEvents: [],
    waiter: null,
    wakeRequested: false,
    started: false,
    zTop: 1,
    activeForm: 0,
    pointerTarget: null,
    boxes: [],
    cascade: 0,
    // Fonts are shared through classes, one rule for each font in use.
    sheet: null,
    fontClasses: {},
    fontCount: 0,
    // Preferred sizes measured, by what decides them.
    sizes: {},

    // Moves the first event of `events` into the program's out[0..2]; 0 when there is none.
    takeEvent: function(events, out) {
      var event = events.shift();
      if (!event) return 0;
      HEAP32.set(event, out >> 2);
      return 1;
    },

    // The page's first window, as the build wrote it into index.html, until the program's main
    // form takes it over; what the user did in it meanwhile (index.html keeps it: pdEarly).
    first: null,
    // The control that the page focused in the first window before the program ran: the
    // program's to give, and to report, when it first focuses it (pd_focus).
    pageFocus: null,
    firstForm: 0,
    firstControls: null,
    firstShown: false,
    early: null,

    // The layouts' named colours (the program's TColor) as CSS system colours, which follow
    // the system's light or dark: PDBuild's table, by the enumerator's name (kColorBtnFace is
    // clBtnFace's).
    cssColor: function(color) {
      for (var name in PDBuild.systemColors)
        if (PD['kColor' + name.slice(2)] === color) return PDBuild.systemColors[name];
      return PDBuild.systemColors.clWindowText;
    },


    // The windows' rules come with the page (WebWindows.css, which the build writes into
    // index.html, with the first window's fonts): the fonts in use are added to that sheet.
    init: function() {
      if (PD.started) return;
      PD.started = true;
      var style = document.getElementById('pd-style');
      if (!style) {
        style = document.createElement('style');
        document.head.appendChild(style);
      }
      PD.sheet = style.sheet;
      style.textContent.replace(/\.pd-window \.(pd-font\d+)\{([^}]*)\}/g, function(all, name, rule) {
        PD.fontClasses[rule] = name;
        PD.fontCount++;
      });
      PD.first = document.getElementById('pd-first');
      PD.early = window.pdEarly || null;
      document.addEventListener('pointerdown', PD.onPointerDown, true);
      document.addEventListener('pointerup', function() { PD.pointerTarget = null; }, true);
      document.addEventListener('keydown', PD.onDocumentKey);
      document.addEventListener('keydown', PD.onSelectAll);
    },

    add: function(element) {
      var id = PD.free.length ? PD.free.pop() : PD.nodes.length;
      PD.nodes[id] = element;
      element.pdId = id;
      return id;
    },

    push: function(kind, id, a) {
      PD.queue.push([kind, id, a | 0]);
      PD.wake();
    },

    wake: function() {
      var resume = PD.waiter;
      PD.waiter = null;
      if (resume) PD.later(resume);
    },

    // Once main has slept, nothing calls exit when it returns at last: do it then, so that
    // the program ends as it does on the desktop (exit handlers run, onExit is told).
    exitWhenMainReturns: function() {
      if (Asyncify.asyncPromiseHandlers) return;
      Asyncify.asyncPromiseHandlers = {
        resolve: function(code) { exit(code); },
        reject: function(reason) {
          if (PD.escaped(reason)) PD.report(reason);
          else if (!(reason instanceof ExitStatus)) setTimeout(function() { throw reason; });
        },
      };
    },

    // A C++ exception that escapes main arrives here as a WebAssembly.Exception, never at
    // std::terminate. The program reports it as the desktop program does
    // (pd_report_unhandled); whatever else ends main goes on as before.
    reportUnhandledExceptions: function() {
      var quit = quit_;
      quit_ = function(status, toThrow) {
        if (PD.escaped(toThrow)) PD.report(toThrow);
        // main has slept and returned to the page, which ends nothing: there is nothing of the
        // program on the stack for the throw to unwind, and in Chromium the throw alone took
        // the first window a millisecond.
        else if (!(toThrow instanceof ExitStatus && keepRuntimeAlive() && !Asyncify.exportCallStack.length)) quit(status, toThrow);
      };
    },

    // A C++ exception: the one that escaped is thrown again into the program, whose
    // catch takes it as its own (pd_throw_escaped).
    escaped: function(reason) {
      return reason instanceof WebAssembly.Exception;
    },
    report: function(reason) {
      PD.escapedException = reason;
      _pd_report_unhandled();
    },

    // Runs `resume` (an Asyncify wake-up) as a microtask: once the listener that queued the
    // event has returned, and before the browser renders or dispatches the next input event,
    // so that each key reaches the control that has the focus when its turn comes (a task
    // would wait behind a whole frame, and a fast key would go to the control before).
    later: function(resume) {
      queueMicrotask(function() { callUserCallback(resume); });
    },

    text: function(ptr, length) {
      var start = ptr >> 1;
      var parts = [];
      for (var i = 0; i < length; i += 8192)
        parts.push(String.fromCharCode.apply(null, HEAPU16.subarray(start + i, start + Math.min(length, i + 8192))));
      return parts.join('');
    },

    // A window goes into the page when it shows (or is first measured), built whole, and
    // leaves it as one node when it hides.
    attach: function(win) {
      if (win.isConnected) return;
      if (PD.boxes.length && !win.inert) {
        win.inert = true;
        PD.nodes[PD.boxes[PD.boxes.length - 1].id].pdInerted.push(win);
      }
      document.body.appendChild(win);
    },

    // The class of a font, its rule added the first time the font is used. The rule has the
    // weight that the element's own style attribute would have over the base rules above.
    fontClass: function(rule) {
      var name = PD.fontClasses[rule];
      if (!name) {
        name = PD.fontClasses[rule] = 'pd-font' + ++PD.fontCount;
        PD.sheet.insertRule('.pd-window .' + name + '{' + rule + '}', PD.sheet.cssRules.length);
      }
      return name;
    },

    // A text for the program: at most `capacity` code units of it go to `out` (UTF-16, as the
    // program's String); the text's whole length is returned.
    copyText: function(text, out, capacity) {
      var count = Math.min(text.length, capacity);
      for (var i = 0; i < count; i++) HEAPU16[(out >> 1) + i] = text.charCodeAt(i);
      return text.length;
    },

    windowOf: function(element) {
      return element && element.closest ? element.closest('.pd-window') : null;
    },

    keyOf: function(event) {
      switch (event.key) {
        case 'Enter': return PD.kKeyEnter;
        case 'Escape': return PD.kKeyEscape;
        case ' ': case 'Spacebar': return PD.kKeySpace;
        case 'Tab': return PD.kKeyTab;
        default: return PD.kKeyOther;
      }
    },

    // A press in a window brings it to the front, as on a desktop; a press on no control
    // leaves the focus where it was, as a window's empty area does. The active window whose
    // focus the page took (a press beside the windows, the page left) gets it back the same
    // way; a press on a window that a modal one blocks (inert: the press reaches what lies
    // under it) brings the modal one back, as a desktop does for a disabled owner.
    onPointerDown: function(event) {
      PD.pointerTarget = event.target;
      if (PD.boxes.length) return;
      var win = PD.windowOf(event.target);
      if (!win) {
        var blocked = false;
        document.querySelectorAll('.pd-window:not(.pd-hidden)').forEach(function(other) {
          var r = other.getBoundingClientRect();
          if (other.inert && event.clientX >= r.left && event.clientX < r.right &&
              event.clientY >= r.top && event.clientY < r.bottom) blocked = true;
        });
        win = blocked ? document.querySelector('.pd-window[aria-modal]:not([inert]):not(.pd-hidden)') : null;
        if (win) PD.flash(win);
      }
      if (!win) return;
      if (win.pdId !== PD.activeForm || !win.contains(document.activeElement))
        PD.push(PD.kActivateRequest, win.pdId, 0);
      if (!event.target.closest('.pd-control'))
        event.preventDefault();
    },

    // The modal window's title bar flashes (WebWindows.js draws it), from the start on each press.
    flash: function(win) {
      win.classList.remove('pd-flash');
      void win.offsetWidth;
      win.classList.add('pd-flash');
      win.addEventListener('animationend', function() { win.classList.remove('pd-flash'); }, { once: true });
    },

    // Ctrl+A selects what the focused edit or memo holds, and nothing of the page elsewhere.
    onSelectAll: function(event) {
      if ((event.ctrlKey || event.metaKey) && !event.altKey && (event.key === 'a' || event.key === 'A') &&
          !event.target.closest('input,textarea'))
        event.preventDefault();
    },

    // Tab goes round the controls of the active window (or of the error box), never out of it.
    onDocumentKey: function(event) {
      if (event.key !== 'Tab' || event.defaultPrevented || event.isComposing) return;
      event.preventDefault();
      if (PD.boxes.length) {
        PD.boxes[PD.boxes.length - 1].ok.focus();
        return;
      }
      var win = PD.windowOf(event.target);
      var id = win ? win.pdId : PD.activeForm;
      if (id) PD.push(PD.kTab, id, event.shiftKey ? 1 : 0);
    },

    // The font class that an element of the first window came with.
    fontOf: function(element) {
      return (element.className.match(/pd-font\d+/) || [])[0];
    },

    createForm: function(ownerId) {
      PD.init();
      var owner = ownerId ? PD.nodes[ownerId] : null;
      // Where a window system would put a new window: the main one near the corner, an
      // owned one over its owner.
      var left, top;
      if (owner) {
        left = owner.pdLeft + 40;
        top = owner.pdTop + 40;
      } else {
        left = top = 16 + (PD.cascade++ % 8) * 24;
      }
      // The first window without an owner is the one in the page: it is taken over as it is,
      // its controls one by one as the program makes them.
      var win = owner ? null : PD.first;
      var id;
      if (win) {
        PD.first = null;
        PD.firstControls = [].slice.call(win.querySelector('.pd-client').children);
        win.removeAttribute('id');
        id = PD.firstForm = PD.add(win);
        win.setAttribute('aria-labelledby', 'pd-caption-' + id);
        win.querySelector('.pd-caption').id = 'pd-caption-' + id;
        PDBuild.nameButtons(win.querySelector('.pd-titlebar'), PDWin.wordsFor());
        // The focus that the page gave its first control is the program's to give, and to
        // report, as for a window it makes: it stays where it is until the program gives it
        // (pd_focus), or goes once the program has started without giving it (replayEarly).
        // The window changes only where the program's differs from the page's: what is the
        // same is not laid out, nor its text shaped, again.
        if (win.contains(document.activeElement)) PD.pageFocus = document.activeElement;
        if (win.style.left !== left + 'px' || win.style.top !== top + 'px' || win.style.length !== 2)
          win.style.cssText = 'left:' + left + 'px;top:' + top + 'px';
      } else {
        id = PD.nextId();
        win = PDBuild.window(document, { id: id, left: left, top: top, words: PDWin.wordsFor() });
        PD.add(win);
      }
      win.pdLeft = left;
      win.pdTop = top;
      win.pdOwner = owner;
      var bar = win.querySelector('.pd-titlebar');
      var client = win.pdClient = win.querySelector('.pd-client');
      client.pdFont = PD.fontOf(client);
      win.pdCaption = bar.querySelector('.pd-caption');
      var close = win.pdClose = bar.querySelector('.pd-close');
      close.addEventListener('mousedown', function(event) { event.preventDefault(); });
      close.addEventListener('click', function() { PD.push(PD.kClose, id, 0); });
      // Moving, sizing, maximising and the window menu: WebWindows.js.
      PDWin.decorate(win);
      return id;
    },

    // The number that PD.add gives next.
    nextId: function() {
      return PD.free.length ? PD.free[PD.free.length - 1] : PD.nodes.length;
    },

    // The first window's next control, when it is of that kind: as the program makes it, but
    // for what the page showed before the program ran (its text, the focus it took first).
    takeFirstControl: function(formId, kind) {
      var controls = PD.firstControls;
      if (formId !== PD.firstForm || !controls || !controls.length) return null;
      if (controls[0].tagName.toLowerCase() !== PDBuild.tag(kind)) {
        // Not what the build wrote: the program's own controls stand in for all of them.
        controls.forEach(function(element) { element.remove(); });
        PD.firstControls = null;
        return null;
      }
      var element = controls.shift();
      // The text that shows stays: written once as the value, the default that the page gave
      // can go without the field taking it back. The caret goes to its end, as the program's
      // own text would put it.
      if (kind === PD.kEdit || kind === PD.kMemo) {
        element.value = element.value;
        element.setSelectionRange(element.value.length, element.value.length);
      }
      ['value', 'data-pd-focus', 'aria-labelledby'].forEach(function(name) { element.removeAttribute(name); });
      if (kind === PD.kMemo) element.textContent = '';
      element.pdFont = PD.fontOf(element);
      return element;
    },

    // kind: PD.kLabel, kEdit, kButton or kMemo. The keys that the control handles itself
    // (pd_handle_key) are kept from the browser and queued.
    createControl: function(formId, kind) {
      var element = PD.takeFirstControl(formId, kind);
      var id = PD.nextId();
      if (element && kind === PD.kLabel && element.id !== 'pd-label-' + id) element.id = 'pd-label-' + id;
      if (!element) {
        element = PDBuild.control(document, { kind: kind, id: id });
        PD.nodes[formId].pdClient.appendChild(element);
      }
      PD.add(element);
      element.pdKeys = {};
      if (kind !== PD.kLabel) {
        element.addEventListener('focus', function() {
          var target = PD.pointerTarget;
          var mouse = target && (target === element || element.contains(target));
          // Focus that the program gives is reported before pd_focus returns, as a desktop
          // toolkit reports it inside its SetFocus; the user's is queued.
          if (PD.focusing) PD.focusEvents.push([PD.kFocus, id, mouse ? 1 : 0]);
          else PD.push(PD.kFocus, id, mouse ? 1 : 0);
        });
        element.addEventListener('keydown', function(event) {
          if (event.isComposing || event.keyCode === 229) return;
          var key = PD.keyOf(event);
          if (element.pdKeys[key]) {
            event.preventDefault();
            PD.push(PD.kKey, id, key);
          }
        });
      }
      if (kind === PD.kButton)
        element.addEventListener('click', function() { PD.push(PD.kClick, id, 0); });
      return id;
    },

    // Once the program has shown the first window and handled its own start-up, what the user
    // did before it ran is handed on, a step at a time, each only once what the one before
    // queued is handled: a Tab then reaches the control that the click before it focused.
    replayEarly: function() {
      var early = PD.early;
      if (!early.taken) {
        early.taken = true;
        early.stop();
        // The program started without focusing the control that the page had focused.
        if (PD.pageFocus && document.activeElement === PD.pageFocus) PD.pageFocus.blur();
        PD.pageFocus = null;
        // The window works from here on: it is no longer busy, and the page's word that the
        // program is starting goes.
        PD.nodes[PD.firstForm].removeAttribute('aria-busy');
        var starting = document.getElementById('pd-starting');
        if (starting) starting.remove();
      }
      while (!PD.queue.length && early.actions.length) PD.replay(early.actions.shift());
      if (!early.actions.length) PD.early = null;
    },

    usable: function(element) {
      return element.isConnected && !element.disabled && !element.closest('[inert]');
    },

    // One step as index.html recorded it, given as the user's own would have been: a press
    // focuses, a click clicks, a key goes to the focused element's listeners (and where none
    // takes it, does what the browser does with it), text is typed where the focus is.
    replay: function(action) {
      var what = action[0], detail = action[1], focused = document.activeElement;
      if (what === 'press') {
        if (!PD.usable(detail)) return;
        PD.pointerTarget = detail;
        detail.focus({ preventScroll: true });
        PD.pointerTarget = null;
      } else if (what === 'click') {
        if (PD.usable(detail)) detail.click();
      } else if (what === 'key') {
        var key = new KeyboardEvent('keydown', { key: detail, shiftKey: action[2], bubbles: true, cancelable: true });
        if (!focused.dispatchEvent(key)) return;
        if (focused.tagName === 'BUTTON' && (detail === ' ' || detail === 'Enter')) focused.click();
        else if (detail === 'Enter') PD.edit(focused, '\n', 0);
      } else {
        PD.edit(focused, detail, action[2]);
      }
    },

    // Types text into the focused edit or memo in place of its selection; with no text, deletes
    // the selection, or the character before it (direction -1) or after it (1).
    edit: function(element, text, direction) {
      if (!element.pdId || element.readOnly || element.disabled || element.selectionStart == null) return;
      var start = element.selectionStart, end = element.selectionEnd;
      if (!text && start === end) {
        if (direction < 0) start = Math.max(0, start - 1);
        else end = Math.min(element.value.length, end + 1);
      }
      element.setRangeText(text, start, end, 'end');
    },
  },

  pd_create_form__deps: ['$PD'],
  pd_create_form: function(ownerId) { return PD.createForm(ownerId); },

  pd_create_control__deps: ['$PD'],
  pd_create_control: function(formId, kind) { return PD.createControl(formId, kind); },

  pd_handle_key__deps: ['$PD'],
  pd_handle_key: function(id, key) { PD.nodes[id].pdKeys[key] = true; },

  pd_destroy__deps: ['$PD'],
  pd_destroy: function(id) {
    var element = PD.nodes[id];
    if (!element) return;
    // A hidden window leaves the page whole before its controls go: one change, not one each.
    var win = element.pdClient ? element : PD.windowOf(element);
    if (win && (win === element || win.classList.contains('pd-hidden'))) win.remove();
    if (win !== element) element.remove();
    PD.nodes[id] = null;
    PD.free.push(id);
    if (PD.activeForm === id) PD.activeForm = 0;
  },

  pd_set_bounds__deps: ['$PD'],
  pd_set_bounds: function(id, left, top, width, height) {
    var element = PD.nodes[id];
    var style = (element.pdClient || element).style;
    if (style.width === width + 'px' && style.height === height + 'px' &&
        (element.pdClient || (style.left === left + 'px' && style.top === top + 'px'))) return;
    // In one write, with the background that pd_set_color gave.
    var size = 'width:' + width + 'px;height:' + height + 'px' +
        (element.pdBackground ? ';background-color:' + element.pdBackground : '');
    if (element.pdClient) element.pdClient.style.cssText = size;
    else element.style.cssText = 'left:' + left + 'px;top:' + top + 'px;' + size;
  },

  pd_set_text__deps: ['$PD'],
  pd_set_text: function(id, ptr, length) {
    var element = PD.nodes[id];
    var text = PD.text(ptr, length);
    // Text set again as it was is not shaped again.
    if (element.pdCaption) {
      if (element.pdCaption.textContent !== text) element.pdCaption.textContent = text;
      // The page's tab stands for the main window's taskbar button.
      if (!element.pdOwner && document.title !== text) document.title = text;
    } else if ('value' in element && element.tagName !== 'BUTTON') {
      if (element.value !== text) element.value = text;
    } else if (element.textContent !== text) {
      element.textContent = text;
    }
  },

  // Copies at most `capacity` code units of the element's text to `out`; returns the text's
  // whole length (WebString.h's FromWeb reads a longer one again).
  pd_text__deps: ['$PD'],
  pd_text: function(id, out, capacity) {
    var element = PD.nodes[id];
    var text = element.pdCaption ? element.pdCaption.textContent :
        ('value' in element && element.tagName !== 'BUTTON') ? element.value : element.textContent;
    return PD.copyText(text, out, capacity);
  },

  pd_set_font__deps: ['$PD'],
  pd_set_font: function(id, namePtr, nameLength, height, styles, color) {
    var element = PD.nodes[id];
    var target = element.pdClient || element;
    // A window's text colour is its labels'; an edit keeps the field's own unless it has
    // another, and a button always keeps the system's.
    var colored = element.classList.contains('pd-label') || element.pdClient ||
        (color !== PD.kColorWindowText && !element.classList.contains('pd-button'));
    var fontClass = PD.fontClass(PDBuild.fontRule(PD.text(namePtr, nameLength), height, styles,
        colored && PD.cssColor(color)));
    if (target.pdFont !== fontClass) {
      if (target.pdFont) target.classList.remove(target.pdFont);
      target.classList.add(fontClass);
      target.pdFont = fontClass;
    }
  },

  // The background of a control or of a window's client area: a TColor, or -1 for the
  // one the page's style gives that kind of element.
  pd_set_color__deps: ['$PD'],
  pd_set_color: function(id, color) {
    var element = PD.nodes[id];
    var target = element.pdClient || element;
    element.pdBackground = color < 0 ? '' : PD.cssColor(color);
    target.style.backgroundColor = element.pdBackground;
  },

  pd_set_visible__deps: ['$PD'],
  pd_set_visible: function(id, visible) { PD.nodes[id].hidden = !visible; },

  pd_set_enabled__deps: ['$PD'],
  pd_set_enabled: function(id, enabled) {
    var element = PD.nodes[id];
    if (element.pdClient) element.inert = !enabled;
    else if (element.tagName === 'SPAN') element.classList.toggle('pd-disabled', !enabled);
    else element.disabled = !enabled;
  },

  pd_set_tab_stop__deps: ['$PD'],
  pd_set_tab_stop: function(id, tabStop) {
    var element = PD.nodes[id];
    element.pdTabStop = !!tabStop;
    if (tabStop) element.removeAttribute('tabindex');
    else element.tabIndex = -1;
  },

  // Whether Tab may stop at the control now.
  pd_can_tab__deps: ['$PD'],
  pd_can_tab: function(id) {
    var element = PD.nodes[id];
    return element && element.pdTabStop !== false && !element.disabled && !element.hidden &&
        element.getClientRects().length > 0 ? 1 : 0;
  },

  pd_focus__deps: ['$PD'],
  pd_focus: function(id) {
    var element = PD.nodes[id];
    if (!element) return;
    // The page's focus, given now by the program: reported as if focus() had moved it.
    if (element === PD.pageFocus) {
      PD.pageFocus = null;
      if (document.activeElement === element) {
        PD.focusEvents.push([PD.kFocus, id, 0]);
        return;
      }
    }
    PD.focusing = true;
    try {
      element.focus({ preventScroll: true });
    } finally {
      PD.focusing = false;
    }
  },

  // Takes the next focus event that pd_focus caused into out[0..2]; 0 when there is none.
  pd_take_focus_event__deps: ['$PD'],
  pd_take_focus_event: function(out) {
    return PD.takeEvent(PD.focusEvents, out);
  },

  pd_focused__deps: ['$PD'],
  pd_focused: function(id) {
    var element = PD.nodes[id];
    return element && element !== PD.pageFocus && document.activeElement === element && document.hasFocus() ? 1 : 0;
  },

  pd_select_all__deps: ['$PD'],
  pd_select_all: function(id) {
    var element = PD.nodes[id];
    if (element && element.select) element.select();
  },

  pd_set_labelled_by__deps: ['$PD'],
  pd_set_labelled_by: function(id, labelId) {
    var element = PD.nodes[id], label = PD.nodes[labelId].id;
    if (element.getAttribute('aria-labelledby') !== label) element.setAttribute('aria-labelledby', label);
  },

  pd_preferred_size__deps: ['$PD'],
  pd_preferred_size: function(id, out) {
    // Measured once for each text, font and place, in the window itself without its width and
    // height: the window goes into the page for it (hidden), and a form built again later
    // finds the size known.
    var element = PD.nodes[id];
    var client = element.parentNode;
    var place = 'left:' + element.style.left + ';top:' + element.style.top;
    var key = [client.className, client.style.cssText, element.tagName, element.className, place,
               element.textContent, element.value].join('\n');
    var size = PD.sizes[key];
    if (!size) {
      var win = PD.windowOf(element);
      if (win) PD.attach(win);
      var width = element.style.width;
      var height = element.style.height;
      element.style.width = '';
      element.style.height = '';
      var box = element.getBoundingClientRect();
      if (win) PDWin.learnSizes(win);
      element.style.width = width;
      element.style.height = height;
      size = PD.sizes[key] = [Math.ceil(box.width), Math.ceil(box.height)];
    }
    HEAP32[out >> 2] = size[0];
    HEAP32[(out >> 2) + 1] = size[1];
  },

  pd_show__deps: ['$PD'],
  pd_show: function(id, shown) {
    var win = PD.nodes[id];
    if (shown) PD.attach(win);
    else win.remove();
    if (shown && id === PD.firstForm && !PD.firstShown) {
      PD.firstShown = true;
      (PD.firstControls || []).forEach(function(element) { element.remove(); });
      PD.firstControls = null;
    }
    win.classList.toggle('pd-hidden', !shown);
    PDWin.shown(win, !!shown);
    if (!shown) {
      win.classList.remove('pd-active');
      if (PD.activeForm === id) PD.activeForm = 0;
    }
  },

  // Makes the window the active one: in front, with its owned windows in front of it.
  pd_activate__deps: ['$PD'],
  pd_activate: function(id) {
    var win = PD.nodes[id];
    if (PD.activeForm && PD.nodes[PD.activeForm]) PD.nodes[PD.activeForm].classList.remove('pd-active');
    PD.activeForm = id;
    win.classList.add('pd-active');
    win.style.zIndex = ++PD.zTop;
    document.querySelectorAll('.pd-window').forEach(function(other) {
      if (other.pdOwner === win) other.style.zIndex = ++PD.zTop;
    });
  },

  pd_set_modal__deps: ['$PD'],
  pd_set_modal: function(id, modal) {
    var win = PD.nodes[id];
    if (modal) win.setAttribute('aria-modal', 'true');
    else win.removeAttribute('aria-modal');
  },

  pd_set_inert__deps: ['$PD'],
  pd_set_inert: function(id, inert) { PD.nodes[id].inert = !!inert; },

  // Queues an event of the program's own (a timer's call, the activation it reports).
  pd_queue__deps: ['$PD'],
  pd_queue: function(kind, id, a, delayMs) {
    if (delayMs <= 0) return PD.push(kind, id, a);
    setTimeout(function() {
      PD.timerQueue.push([kind, id, a | 0]);
      PD.wake();
    }, delayMs);
  },

  pd_wake__deps: ['$PD'],
  pd_wake: function() {
    PD.wakeRequested = true;
    PD.wake();
  },

  // Takes the next event into out[0..2]; 0 when there is none.
  pd_next_event__deps: ['$PD'],
  pd_next_event: function(out) {
    if (PD.early && PD.firstShown && !PD.queue.length) PD.replayEarly();
    return PD.takeEvent(PD.queue.length ? PD.queue : PD.timerQueue, out);
  },

  // Waits until an event is queued or pd_wake is called; the program sleeps meanwhile and
  // the browser runs.
  pd_wait__deps: ['$PD'],
  pd_wait: function() {
    PD.exitWhenMainReturns();
    return Asyncify.handleSleep(function(wakeUp) {
      if (PD.queue.length || PD.timerQueue.length || PD.wakeRequested || (PD.early && PD.firstShown)) wakeUp();
      else PD.waiter = wakeUp;
    });
  },

  pd_take_wake__deps: ['$PD'],
  pd_take_wake: function() {
    var requested = PD.wakeRequested;
    PD.wakeRequested = false;
    return requested ? 1 : 0;
  },

  // The blocking error box: all windows inert while it shows, focus on OK. The focus goes back
  // with the activation that the program reports once the box has gone (ShowErrorBox).
  // Returns the box's number; OK (or Esc) queues kBoxOk with it.
  pd_error_box_show__deps: ['$PD'],
  pd_error_box_show: function(titlePtr, titleLength, textPtr, textLength) {
    PD.init();
    var box = document.createElement('div');
    box.className = 'pd-errorbox';
    box.setAttribute('role', 'alertdialog');
    box.setAttribute('aria-modal', 'true');
    var id = PD.add(box);
    var bar = PDBuild.titleBar(document, 'pd-box-title-' + id, null);
    var title = bar.firstChild;
    title.textContent = PD.text(titlePtr, titleLength);
    var body = document.createElement('div');
    body.className = 'pd-errorbody';
    var icon = document.createElement('span');
    icon.className = 'pd-erroricon';
    icon.setAttribute('role', 'img');
    icon.setAttribute('aria-label', 'Error');
    icon.textContent = '\u00d7';
    var text = document.createElement('div');
    text.className = 'pd-errortext';
    text.id = 'pd-box-text-' + id;
    text.textContent = PD.text(textPtr, textLength);
    body.appendChild(icon);
    body.appendChild(text);
    var buttons = document.createElement('div');
    buttons.className = 'pd-errorbuttons';
    var ok = document.createElement('button');
    ok.type = 'button';
    ok.textContent = 'OK';
    ok.addEventListener('click', function() { PD.push(PD.kBoxOk, id, 0); });
    buttons.appendChild(ok);
    box.appendChild(bar);
    box.appendChild(body);
    box.appendChild(buttons);
    box.setAttribute('aria-labelledby', title.id);
    box.setAttribute('aria-describedby', text.id);
    box.addEventListener('keydown', function(event) {
      if (event.key === 'Escape') {
        event.preventDefault();
        PD.push(PD.kBoxOk, id, 0);
      }
    });
    box.pdOk = ok;
    box.pdInerted = [];
    document.querySelectorAll('.pd-window, .pd-errorbox').forEach(function(other) {
      if (!other.inert) {
        other.inert = true;
        box.pdInerted.push(other);
      }
    });
    PD.boxes.push({ id: id, ok: ok });
    document.body.appendChild(box);
    ok.focus();
    return id;
  },

  pd_error_box_close__deps: ['$PD'],
  pd_error_box_close: function(id) {
    var box = PD.nodes[id];
    if (!box) return;
    box.pdInerted.forEach(function(other) { other.inert = false; });
    PD.boxes = PD.boxes.filter(function(entry) { return entry.id !== id; });
    box.remove();
    PD.nodes[id] = null;
    PD.free.push(id);
  },

  pd_throw_escaped__deps: ['$PD'],
  pd_throw_escaped: function() { throw PD.escapedException; },

  // Set up as the program's script loads, before main runs.
  $PD__postset: 'Object.assign(PD, PDNames); PD.reportUnhandledExceptions();',
});
