// The browser side of the web backend: the windows and controls as DOM elements, and the
// listeners that record what the user did. A listener never calls into the program: it
// queues the event and wakes the message loop (WebWidgetSet::HandleMessage), which takes it
// from the queue once the listener has returned. Elements are known to the program by number.
mergeInto(LibraryManager.library, {
  $PD__deps: ['$callUserCallback', '$Asyncify', '$PDWin'],
  $PD: {
    // Event kinds; the same numbers as TWebEvent in WebWidgetSet.h.
    kClick: 1, kClose: 2, kActivated: 3, kFocus: 4, kKey: 5, kTab: 6, kCall: 7, kBoxOk: 8,
    kActivateRequest: 9,
    // The other numbers shared with the program, by the names it gives them in WebWidgetSet.h:
    // keys (TWebKey), kinds of control (TWebControl), colours (TWebColor); font styles are the
    // core's TFontStyle bits.
    kKeyEnter: 0, kKeyEscape: 1, kKeySpace: 2, kKeyTab: 3, kKeyOther: 4,
    kLabel: 0, kEdit: 1, kButton: 2, kMemo: 3,
    kColorBtnFace: 0, kColorWindow: 1, kColorWindowText: 2, kColorBtnText: 3,
    kBold: 1, kItalic: 2, kUnderline: 4, kStrikeOut: 8,

    nodes: [null],
    free: [],
    queue: [],
    // What timers queue waits until nothing else is queued, as a desktop's WM_TIMER does, so
    // input that came first is handled first.
    timerQueue: [],
    focusing: false,
    focusEvents: [],
    waiter: null,
    promises: {},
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

    css:
      '.pd-window{position:absolute;display:flex;flex-direction:column;' +
      'background:ButtonFace;color:ButtonText;border:1px solid #6d7b8d;' +
      'box-shadow:0 6px 24px rgba(0,0,0,.3);font:12px system-ui,sans-serif}' +
      '.pd-window.pd-hidden{visibility:hidden}' +
      '.pd-titlebar{display:flex;align-items:center;height:26px;padding:0 0 0 8px;' +
      'background:#dbe3ee;user-select:none;cursor:default}' +
      '.pd-window.pd-active>.pd-titlebar{background:#2b5797;color:#fff}' +
      '.pd-caption{flex:1;overflow:hidden;white-space:pre;text-overflow:ellipsis}' +
      '.pd-close{width:34px;height:26px;border:0;background:transparent;color:inherit;' +
      'font-size:16px;line-height:26px;padding:0}' +
      '.pd-close:hover{background:#e81123;color:#fff}' +
      '.pd-client{position:relative;overflow:hidden}' +
      '.pd-client>*{position:absolute;box-sizing:border-box;margin:0}' +
      '.pd-label{white-space:pre;line-height:normal;padding:0}' +
      '.pd-label.pd-disabled{color:GrayText}' +
      '.pd-edit,.pd-memo{padding:1px 3px;border:1px solid #7a7a7a;background:Field;color:FieldText}' +
      '.pd-memo{resize:none;overflow:hidden;white-space:pre-wrap;overflow-wrap:break-word}' +
      '.pd-button{padding:0 4px}' +
      '.pd-errorbox{position:fixed;left:50%;top:40%;transform:translate(-50%,-50%);' +
      'min-width:260px;max-width:min(560px,90vw);background:ButtonFace;color:ButtonText;' +
      'border:1px solid #6d7b8d;box-shadow:0 8px 32px rgba(0,0,0,.35);' +
      'font:12px system-ui,sans-serif;z-index:2147483647}' +
      '.pd-errorbox .pd-titlebar{background:#2b5797;color:#fff}' +
      '.pd-errorbody{display:flex;gap:12px;padding:16px;align-items:flex-start}' +
      '.pd-erroricon{flex:none;width:32px;height:32px;border-radius:50%;background:#d32f2f;' +
      'color:#fff;font:bold 22px/32px sans-serif;text-align:center}' +
      '.pd-errortext{white-space:pre-wrap;overflow-wrap:anywhere;max-height:50vh;overflow:auto}' +
      '.pd-errorbuttons{display:flex;justify-content:flex-end;padding:0 16px 12px}' +
      '.pd-errorbuttons button{min-width:75px;height:23px}',

    init: function() {
      if (PD.started) return;
      PD.started = true;
      var style = document.createElement('style');
      style.textContent = PD.css;
      document.head.appendChild(style);
      PD.sheet = style.sheet;
      document.addEventListener('pointerdown', PD.onPointerDown, true);
      document.addEventListener('pointerup', function() { PD.pointerTarget = null; }, true);
      document.addEventListener('keydown', PD.onDocumentKey);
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
        else quit(status, toThrow);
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
      }
      if (!win) return;
      if (win.pdId !== PD.activeForm || !win.contains(document.activeElement))
        PD.push(PD.kActivateRequest, win.pdId, 0);
      if (!event.target.closest('.pd-control'))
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

    createForm: function(ownerId) {
      PD.init();
      var win = document.createElement('section');
      win.className = 'pd-window pd-hidden';
      win.setAttribute('role', 'dialog');
      var id = PD.add(win);
      var bar = document.createElement('div');
      bar.className = 'pd-titlebar';
      var caption = document.createElement('span');
      caption.className = 'pd-caption';
      caption.id = 'pd-caption-' + id;
      win.setAttribute('aria-labelledby', caption.id);
      var close = document.createElement('button');
      close.type = 'button';
      close.className = 'pd-close';
      close.tabIndex = -1;
      close.textContent = '\u00d7';
      // A title bar's button: it takes no focus from the window's controls.
      close.addEventListener('mousedown', function(event) { event.preventDefault(); });
      close.addEventListener('click', function() { PD.push(PD.kClose, id, 0); });
      bar.appendChild(caption);
      bar.appendChild(close);
      var client = document.createElement('div');
      client.className = client.pdBase = 'pd-client';
      win.appendChild(bar);
      win.appendChild(client);
      win.pdCaption = caption;
      win.pdClient = client;
      win.pdClose = close;
      win.pdOwner = ownerId ? PD.nodes[ownerId] : null;
      // Moving, sizing, maximising, the window menu and the buttons' names: WebWindows.js.
      PDWin.decorate(win, bar, close);
      // Where a window system would put a new window: the main one near the corner, an
      // owned one over its owner.
      var left, top;
      if (win.pdOwner) {
        left = win.pdOwner.pdLeft + 40;
        top = win.pdOwner.pdTop + 40;
      } else {
        left = top = 16 + (PD.cascade++ % 8) * 24;
      }
      win.pdLeft = left;
      win.pdTop = top;
      win.style.cssText = 'left:' + left + 'px;top:' + top + 'px';
      return id;
    },

    // kind: PD.kLabel, kEdit, kButton or kMemo; keys: the bits (1 << PD.kKey...) of the keys
    // that the control handles itself, kept from the browser and queued.
    createControl: function(formId, kind, keys) {
      var tags = {[PD.kLabel]: 'span', [PD.kEdit]: 'input', [PD.kButton]: 'button', [PD.kMemo]: 'textarea'};
      var classes = {[PD.kLabel]: 'pd-label', [PD.kEdit]: 'pd-edit', [PD.kButton]: 'pd-button', [PD.kMemo]: 'pd-memo'};
      var element = document.createElement(tags[kind]);
      element.className = classes[kind] + (kind !== PD.kLabel ? ' pd-control' : '');
      if (kind === PD.kEdit) {
        element.type = 'text';
        element.autocomplete = 'off';
      }
      if (kind === PD.kButton) element.type = 'button';
      if (kind === PD.kEdit || kind === PD.kMemo) element.spellcheck = false;
      var id = PD.add(element);
      if (kind === PD.kLabel) element.id = 'pd-label-' + id;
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
          if (keys & (1 << key)) {
            event.preventDefault();
            PD.push(PD.kKey, id, key);
          }
        });
      }
      if (kind === PD.kButton)
        element.addEventListener('click', function() { PD.push(PD.kClick, id, 0); });
      element.pdBase = element.className;
      PD.nodes[formId].pdClient.appendChild(element);
      return id;
    },
  },

  pd_create_form__deps: ['$PD'],
  pd_create_form: function(ownerId) { return PD.createForm(ownerId); },

  pd_create_control__deps: ['$PD'],
  pd_create_control: function(formId, kind, keys) { return PD.createControl(formId, kind, keys); },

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
    var size = 'width:' + width + 'px;height:' + height + 'px';
    if (element.pdClient) element.pdClient.style.cssText = size;
    else element.style.cssText = 'left:' + left + 'px;top:' + top + 'px;' + size;
  },

  pd_set_text__deps: ['$PD'],
  pd_set_text: function(id, ptr, length) {
    var element = PD.nodes[id];
    var text = PD.text(ptr, length);
    if (element.pdCaption) {
      element.pdCaption.textContent = text;
      // The page's tab stands for the main window's taskbar button.
      if (!element.pdOwner) document.title = text;
    } else if ('value' in element && element.tagName !== 'BUTTON') {
      if (element.value !== text) element.value = text;
    } else {
      element.textContent = text;
    }
  },

  pd_text_length__deps: ['$PD'],
  pd_text_length: function(id) {
    var element = PD.nodes[id];
    PD.lastText = element.pdCaption ? element.pdCaption.textContent :
        ('value' in element && element.tagName !== 'BUTTON') ? element.value : element.textContent;
    return PD.lastText.length;
  },

  // Right after pd_text_length: the text it measured.
  pd_text_copy__deps: ['$PD'],
  pd_text_copy: function(ptr) {
    var text = PD.lastText;
    var start = ptr >> 1;
    for (var i = 0; i < text.length; i++) HEAPU16[start + i] = text.charCodeAt(i);
    PD.lastText = '';
  },

  pd_set_font__deps: ['$PD'],
  pd_set_font: function(id, namePtr, nameLength, height, styles, color) {
    var element = PD.nodes[id];
    var target = element.pdClient || element;
    var name = PD.text(namePtr, nameLength).replace(/["\\]/g, '');
    // A negative height is the characters' own height, a positive one the whole line's.
    var size = height < 0 ? -height : height > 0 ? Math.max(1, Math.round(height * 0.8)) : 11;
    var rule = 'font-family:"' + name + '",sans-serif;font-size:' + size + 'px;font-weight:' +
        (styles & PD.kBold ? 'bold' : 'normal') + ';font-style:' + (styles & PD.kItalic ? 'italic' : 'normal') +
        ';text-decoration:' + ([styles & PD.kUnderline ? 'underline' : '', styles & PD.kStrikeOut ? 'line-through' : ''].join(' ').trim() || 'none');
    var colors = {[PD.kColorBtnFace]: 'ButtonFace', [PD.kColorWindow]: 'Canvas',
                  [PD.kColorWindowText]: 'CanvasText', [PD.kColorBtnText]: 'ButtonText'};
    if (element.classList.contains('pd-label') || element.pdClient)
      rule += ';color:' + (colors[color] || 'CanvasText');
    var fontClass = PD.fontClass(rule);
    if (target.pdFont !== fontClass) {
      if (target.pdFont) target.classList.remove(target.pdFont);
      target.classList.add(fontClass);
      target.pdFont = fontClass;
    }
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
    return element && document.activeElement === element && document.hasFocus() ? 1 : 0;
  },

  pd_select_all__deps: ['$PD'],
  pd_select_all: function(id) {
    var element = PD.nodes[id];
    if (element && element.select) element.select();
  },

  pd_set_labelled_by__deps: ['$PD'],
  pd_set_labelled_by: function(id, labelId) {
    PD.nodes[id].setAttribute('aria-labelledby', PD.nodes[labelId].id);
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
    return PD.takeEvent(PD.queue.length ? PD.queue : PD.timerQueue, out);
  },

  // Waits until an event is queued or pd_wake is called; the program sleeps meanwhile and
  // the browser runs.
  pd_wait__deps: ['$PD'],
  pd_wait: function() {
    PD.exitWhenMainReturns();
    return Asyncify.handleSleep(function(wakeUp) {
      if (PD.queue.length || PD.timerQueue.length || PD.wakeRequested) wakeUp();
      else PD.waiter = wakeUp;
    });
  },

  // Waits for the promise stored as PD.promises[token] to settle; returns 1 when it was
  // fulfilled, 0 when it was rejected (the reason is logged).
  pd_await_promise__deps: ['$PD'],
  pd_await_promise: function(token) {
    PD.exitWhenMainReturns();
    return Asyncify.handleSleep(function(wakeUp) {
      var promise = PD.promises[token];
      delete PD.promises[token];
      promise.then(function() { PD.later(function() { wakeUp(1); }); },
                   function(reason) {
                     err(String(reason && reason.stack || reason));
                     PD.later(function() { wakeUp(0); });
                   });
    });
  },

  pd_take_wake__deps: ['$PD'],
  pd_take_wake: function() {
    var requested = PD.wakeRequested;
    PD.wakeRequested = false;
    return requested ? 1 : 0;
  },

  // The blocking error box: all windows inert while it shows, focus on OK, and back where it
  // was afterwards. Returns the box's number; OK (or Esc) queues kBoxOk with it.
  pd_error_box_show__deps: ['$PD'],
  pd_error_box_show: function(titlePtr, titleLength, textPtr, textLength) {
    PD.init();
    var box = document.createElement('div');
    box.className = 'pd-errorbox';
    box.setAttribute('role', 'alertdialog');
    box.setAttribute('aria-modal', 'true');
    var id = PD.add(box);
    var bar = document.createElement('div');
    bar.className = 'pd-titlebar';
    var title = document.createElement('span');
    title.className = 'pd-caption';
    title.id = 'pd-box-title-' + id;
    title.textContent = PD.text(titlePtr, titleLength);
    bar.appendChild(title);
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
    box.pdFocus = document.activeElement;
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
  $PD__postset: 'PD.reportUnhandledExceptions();',

  pd_device_pixel_ratio: function() { return window.devicePixelRatio || 1; },
});
