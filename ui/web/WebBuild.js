// How the page's windows and controls are built, from a plain description: by the web backend
// as the program runs (WebDom.js adds the listeners), and by the build, which writes the main
// form's window into index.html with these same functions (make_first_window.mjs, on a small
// DOM of its own). Only what a document's createElement, attributes and text offer is used here.
mergeInto(LibraryManager.library, {
  $PDBuild: {
    // The words of the title bar and the window menu, by the page's language; the letter
    // is the command's access key, as the system menu has it.
    words: {
      en: { close: 'Close', maximize: 'Maximize', restore: 'Restore', move: 'Move', size: 'Size' },
      'zh-Hans': { close: '关闭', maximize: '最大化', restore: '还原', move: '移动', size: '大小' },
      'zh-Hant': { close: '關閉', maximize: '最大化', restore: '還原', move: '移動', size: '大小' },
    },

    wordsFor: function(lang) {
      lang = (lang || 'en').toLowerCase();
      if (lang.indexOf('zh') !== 0) return PDBuild.words.en;
      return /^zh-(hant|tw|hk|mo)/.test(lang) ? PDBuild.words['zh-Hant'] : PDBuild.words['zh-Hans'];
    },

    // The CSS system colour of each of the core's named colours.
    systemColors: { clBtnFace: 'ButtonFace', clWindow: 'Canvas', clWindowText: 'CanvasText', clBtnText: 'ButtonText',
                    clGrayText: 'GrayText', clHighlight: 'Highlight', clHighlightText: 'HighlightText' },

    // The rule of a font as the layouts store it: a negative height is the characters' own
    // height, a positive one the whole line's. color: a CSS colour for the elements that take
    // the font's colour (labels and the client area), or none.
    fontRule: function(name, height, styles, color) {
      var size = height < 0 ? -height : height > 0 ? Math.max(1, Math.round(height * 0.8)) : 11;
      var rule = 'font-family:"' + name.replace(/["\\{}<>;]/g, '') + '",sans-serif;font-size:' + size +
          'px;font-weight:' + (styles & PD.kBold ? 'bold' : 'normal') + ';font-style:' +
          (styles & PD.kItalic ? 'italic' : 'normal') + ';text-decoration:' +
          ([styles & PD.kUnderline ? 'underline' : '', styles & PD.kStrikeOut ? 'line-through' : ''].join(' ').trim() || 'none');
      return color ? rule + ';color:' + color : rule;
    },

    // A title bar: the caption (its element's id given) and, for a window, its buttons.
    titleBar: function(doc, captionId, words) {
      var bar = doc.createElement('div');
      bar.className = 'pd-titlebar';
      var caption = doc.createElement('span');
      caption.className = 'pd-caption';
      caption.id = captionId;
      bar.appendChild(caption);
      if (words) {
        // A title bar's buttons take no focus from the window's controls.
        ['pd-maximize', 'pd-close'].forEach(function(name) {
          var button = doc.createElement('button');
          button.type = 'button';
          button.className = name;
          button.tabIndex = -1;
          bar.appendChild(button);
        });
        bar.lastChild.textContent = '\u00d7';
        PDBuild.nameButtons(bar, words);
      }
      return bar;
    },

    // The title bar's buttons named in the page's language.
    nameButtons: function(bar, words) {
      bar.children[1].setAttribute('aria-label', words.maximize);
      bar.children[2].setAttribute('aria-label', words.close);
    },

    // A window: { id, left, top, words }, and where known { caption, width, height, font
    // (a class), active }. Its title bar, client area and the band of its frame.
    window: function(doc, d) {
      var win = doc.createElement('section');
      win.className = 'pd-window' + (d.active ? ' pd-active' : ' pd-hidden');
      win.setAttribute('role', 'dialog');
      win.setAttribute('aria-labelledby', 'pd-caption-' + d.id);
      var bar = PDBuild.titleBar(doc, 'pd-caption-' + d.id, d.words);
      if (d.caption !== undefined) bar.firstChild.textContent = d.caption;
      var client = doc.createElement('div');
      client.className = 'pd-client' + (d.font ? ' ' + d.font : '');
      if (d.width !== undefined) client.style.cssText = 'width:' + d.width + 'px;height:' + d.height + 'px';
      var frame = doc.createElement('div');
      frame.className = 'pd-frame';
      win.appendChild(bar);
      win.appendChild(client);
      win.appendChild(frame);
      win.style.cssText = 'left:' + d.left + 'px;top:' + d.top + 'px';
      return win;
    },

    // The element and class of a kind of control, by the kind's name (PD.kLabel ...).
    tag: function(kind) {
      return {[PD.kLabel]: 'span', [PD.kEdit]: 'input', [PD.kButton]: 'button', [PD.kMemo]: 'textarea'}[kind];
    },
    className: function(kind) {
      return {[PD.kLabel]: 'pd-label', [PD.kEdit]: 'pd-edit', [PD.kButton]: 'pd-button', [PD.kMemo]: 'pd-memo'}[kind];
    },

    // A control of kind PD.kLabel, kEdit, kButton or kMemo: { kind, id }, and where known
    // { text, left, top, width, height (none: its own size), font (a class), tabStop,
    // labelledBy (a label's id) }.
    control: function(doc, d) {
      var kind = d.kind;
      var element = doc.createElement(PDBuild.tag(kind));
      element.className = PDBuild.className(kind) + (kind !== PD.kLabel ? ' pd-control' : '') + (d.font ? ' ' + d.font : '');
      if (kind === PD.kEdit) {
        element.type = 'text';
        element.autocomplete = 'off';
      }
      if (kind === PD.kButton) element.type = 'button';
      if (kind === PD.kEdit || kind === PD.kMemo) element.spellcheck = false;
      if (kind === PD.kLabel) element.id = 'pd-label-' + d.id;
      if (d.tabStop === false) element.tabIndex = -1;
      if (d.labelledBy) element.setAttribute('aria-labelledby', 'pd-label-' + d.labelledBy);
      if (d.text !== undefined) {
        if (kind === PD.kEdit) element.setAttribute('value', d.text);
        else element.textContent = d.text;
      }
      if (d.left !== undefined) {
        element.style.cssText = 'left:' + d.left + 'px;top:' + d.top + 'px' +
            (d.width !== undefined ? ';width:' + d.width + 'px;height:' + d.height + 'px' : '');
      }
      return element;
    },
  },
});
