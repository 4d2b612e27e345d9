// The page's side of the web back end: the elements of a form, the
// drop-down list's mechanics and the error box, reached from C++ through the
// functions below (declared in Page.h). Text is set with textContent and read
// as typed, never as markup; it crosses to C++ as UTF-8 with its length,
// through TextEncoder, which writes a lone surrogate as U+FFFD (Emscripten
// 3.1.6's own conversion would merge it with the next character).
//
// Events go back through four functions of the C++ side, which catch what
// their handlers throw: nothing is thrown into the browser's event loop.

mergeInto(LibraryManager.library, {
  $TessolvaPage__deps: ['malloc'],
  $TessolvaPage: {
    elements: [null], // handle 0 names no element
    queuedBoxes: [],

    add: function(element) {
      TessolvaPage.elements.push(element);
      return TessolvaPage.elements.length - 1;
    },
    get: function(handle) {
      return TessolvaPage.elements[handle];
    },
    decode: function(pointer, length) {
      return new TextDecoder().decode(HEAPU8.subarray(pointer, pointer + length));
    },
    // The text as UTF-8 in memory C++ frees, its length written to lengthOut.
    encode: function(text, lengthOut) {
      var bytes = new TextEncoder().encode(text);
      var pointer = _malloc(bytes.length + 1);
      HEAPU8.set(bytes, pointer);
      HEAPU32[lengthOut >> 2] = bytes.length;
      return pointer;
    },

    // The page's own texts, beside the form's, which are the program's and
    // stay as they are: Chinese in a browser set to any Chinese, English
    // elsewhere, marked as English on the page of a Chinese program.
    ownTexts: function() {
      if (/^zh\b/i.test(navigator.language)) {
        return {lang: null, ok: '确定', error: '错误'};
      }
      return {lang: 'en', ok: 'OK', error: 'Error'};
    },

    // The boxes and buttons Tab and Shift+Tab move through, in the form's
    // tab order, which is not the order of the page (that follows the
    // screen); the focus stays inside the form.
    moveFocus: function(panel, backwards) {
      var stops = Array.prototype.slice.call(panel.querySelectorAll('[data-tab-stop]'));
      stops.sort(function(a, b) {
        return Number(a.dataset.tabStop) - Number(b.dataset.tabStop);
      });
      if (stops.length === 0) {
        return;
      }
      var at = stops.indexOf(document.activeElement);
      var next = at < 0 ? (backwards ? stops.length - 1 : 0)
                        : (at + (backwards ? stops.length - 1 : 1)) % stops.length;
      stops[next].focus();
    },

    // The form's keys: Tab within the form, and Enter as the form's rule
    // has it (C++ presses the focused button or the default one; with
    // Shift, Ctrl, Alt or Meta it does nothing). A button's own Enter is
    // kept from pressing it a second time.
    onFormKey: function(form, panel, event) {
      if (event.key === 'Tab') {
        event.preventDefault();
        TessolvaPage.moveFocus(panel, event.shiftKey);
      } else if (event.key === 'Enter') {
        event.preventDefault();
        if (!event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey) {
          TessolvaPage.announcingResults(function() {
            _TessolvaEnterPressed(form);
          });
        }
      }
    },

    // What a button writes into the boxes is its result: a screen reader
    // says it (politely, after what it is saying), each box by its name
    // with its new value. Presets and typing are not announced.
    changedBoxes: null,
    announcingResults: function(press) {
      if (TessolvaPage.changedBoxes) {
        press(); // Enter presses a button: one announcement
        return;
      }
      TessolvaPage.changedBoxes = [];
      try {
        press();
      } finally {
        var changed = TessolvaPage.changedBoxes;
        TessolvaPage.changedBoxes = null;
        var status = document.getElementById('Results');
        if (status && changed.length > 0) {
          status.textContent = changed.map(function(box) {
            return TessolvaPage.accessibleName(box) + ' ' + box.value;
          }).join(', ');
        }
      }
    },
    accessibleName: function(element) {
      var label = document.getElementById(element.getAttribute('aria-labelledby'));
      return label ? label.textContent : '';
    },

    // Children of the form in the order a person reads the screen: by
    // line from the top, each line from the left; controls whose heights
    // overlap are on one line, as a label and the box beside it.
    insertByPlace: function(panel, element) {
      var top = parseInt(element.style.top, 10);
      var bottom = top + Math.max(1, element.tessolvaHeight);
      var left = parseInt(element.style.left, 10);
      var before = Array.prototype.find.call(panel.children, function(other) {
        if (other.tessolvaHeight === undefined) {
          return false;
        }
        var otherTop = parseInt(other.style.top, 10);
        var otherBottom = otherTop + Math.max(1, other.tessolvaHeight);
        if (bottom <= otherTop) {
          return true;
        }
        return otherBottom > top && left < parseInt(other.style.left, 10);
      });
      panel.insertBefore(element, before || null);
    },

    // A one-line box takes a pasted, dropped or committed text up to its
    // first line end, as the other back ends' boxes do, so that a cell copied
    // from a spreadsheet brings no line break along (a browser would make it
    // a blank).
    keepFirstLine: function(event) {
      var text = event.data !== null ? event.data
               : event.dataTransfer ? event.dataTransfer.getData('text/plain') : null;
      if (text === null || !/[\r\n]/.test(text) || !event.cancelable) {
        return;
      }
      event.preventDefault();
      var box = event.target;
      var first = text.split(/[\r\n]/)[0];
      box.setRangeText(first, box.selectionStart, box.selectionEnd, 'end');
      box.dispatchEvent(new InputEvent('input', {inputType: event.inputType, data: first}));
    },

    // A drop-down list that can only be chosen from, drawn by the page so
    // that every pick is seen: a click on a row (the same row again too),
    // Enter on a row of the open list, each arrow step on the closed one.
    makeList: function(box, name, control) {
      box.setAttribute('role', 'combobox');
      box.setAttribute('aria-haspopup', 'listbox');
      box.setAttribute('aria-expanded', 'false');
      var shown = document.createElement('span');
      shown.className = 'shown';
      var arrow = document.createElement('span');
      arrow.className = 'arrow';
      arrow.setAttribute('aria-hidden', 'true');
      box.append(shown, arrow);
      var popup = document.createElement('div');
      popup.className = 'popup';
      popup.id = name + '.list';
      popup.setAttribute('role', 'listbox');
      popup.hidden = true;
      box.setAttribute('aria-controls', popup.id);
      var list = {items: [], index: -1, hover: -1, popup: popup, shown: shown, box: box};
      box.tessolvaList = list;

      function rows() {
        return popup.children;
      }
      function setHover(row) {
        list.hover = row;
        for (var i = 0; i < rows().length; ++i) {
          rows()[i].classList.toggle('hover', i === row);
          rows()[i].setAttribute('aria-selected', i === row ? 'true' : 'false');
        }
        if (row >= 0) {
          box.setAttribute('aria-activedescendant', rows()[row].id);
        } else {
          box.removeAttribute('aria-activedescendant');
        }
      }
      function open() {
        popup.style.left = box.offsetLeft + 'px';
        popup.style.top = box.offsetTop + box.offsetHeight + 'px';
        popup.style.width = box.offsetWidth + 'px';
        popup.hidden = false;
        box.setAttribute('aria-expanded', 'true');
        setHover(list.index);
      }
      function close() {
        popup.hidden = true;
        box.setAttribute('aria-expanded', 'false');
        box.removeAttribute('aria-activedescendant');
      }
      function commit(row) {
        list.index = row;
        shown.textContent = row >= 0 ? list.items[row] : '';
        _TessolvaListChanged(control);
      }
      list.open = open;
      list.close = close;
      list.isOpen = function() {
        return !popup.hidden;
      };
      list.addRow = function(text) {
        var row = document.createElement('div');
        row.className = 'option';
        row.id = name + '.' + list.items.length;
        row.setAttribute('role', 'option');
        row.setAttribute('aria-selected', 'false');
        row.textContent = text;
        var index = list.items.length;
        row.addEventListener('mousemove', function() {
          if (list.hover !== index) {
            setHover(index);
          }
        });
        // The list keeps the focus while its rows are clicked.
        row.addEventListener('mousedown', function(event) {
          event.preventDefault();
        });
        row.addEventListener('click', function() {
          close();
          commit(index);
        });
        list.items.push(text);
        popup.appendChild(row);
      };
      list.clear = function() {
        list.items = [];
        list.index = -1;
        shown.textContent = '';
        popup.replaceChildren();
      };

      box.addEventListener('mousedown', function(event) {
        if (event.button !== 0) {
          return;
        }
        event.preventDefault();
        box.focus();
        list.isOpen() ? close() : open();
      });
      box.addEventListener('blur', close);
      // The row a key leads to from row `from`, as in the Windows list: a
      // row for an arrow, a page less one row for PgUp and PgDn (the open
      // list shows every row, so a page reaches the end), the first or last
      // row for Home and End; null for any other key.
      function rowAfter(key, from) {
        var last = list.items.length - 1;
        if (last < 0) {
          return null;
        }
        var page = Math.max(1, last);
        var to = {ArrowDown: from + 1, ArrowUp: from - 1, PageDown: from + page,
                  PageUp: from - page, Home: 0, End: last}[key];
        return to === undefined ? null : Math.max(0, Math.min(last, to));
      }

      box.addEventListener('keydown', function(event) {
        var arrow = event.key === 'ArrowDown' || event.key === 'ArrowUp';
        var toggles = event.key === 'F4' || (event.altKey && arrow);
        var modified = event.ctrlKey || event.metaKey || event.altKey;
        if (toggles) {
          event.preventDefault();
          list.isOpen() ? close() : open();
        } else if (list.isOpen()) {
          var hovered = modified ? null : rowAfter(event.key, list.hover);
          if (hovered !== null) {
            event.preventDefault();
            setHover(hovered);
          } else if (event.key === 'Enter') {
            event.preventDefault();
            event.stopPropagation(); // the open list's Enter is no button's
            close();
            if (list.hover >= 0) {
              commit(list.hover);
            }
          } else if (event.key === 'Escape') {
            event.preventDefault();
            close();
          } else if (event.key === 'Tab') {
            close();
          }
        } else {
          var row = modified ? null : rowAfter(event.key, list.index);
          if (row !== null) {
            event.preventDefault();
            if (row !== list.index) {
              commit(row);
            }
          }
        }
      });
      // The wheel over the closed list steps through its rows, a row a notch
      // (Chromium's notch is 100 pixels, Firefox's 3 lines), each step a
      // change as an arrow's is, and focuses it, as Qt's list does; Ctrl
      // with the wheel still zooms the page.
      var wheelTurned = 0;
      box.addEventListener('wheel', function(event) {
        if (list.isOpen() || event.ctrlKey || list.items.length === 0) {
          return;
        }
        event.preventDefault();
        box.focus();
        var notch = [100, 3, 1][event.deltaMode];
        wheelTurned += event.deltaY / notch;
        for (; wheelTurned >= 1; --wheelTurned) {
          var down = rowAfter('ArrowDown', list.index);
          if (down !== list.index) {
            commit(down);
          }
        }
        for (; wheelTurned <= -1; ++wheelTurned) {
          var up = rowAfter('ArrowUp', list.index);
          if (up !== list.index) {
            commit(up);
          }
        }
      }, {passive: false});
      return popup;
    },

    errorBox: function() {
      var box = document.getElementById('ErrorBox');
      if (box) {
        return box;
      }
      box = document.createElement('dialog');
      box.id = 'ErrorBox';
      box.className = 'error-box';
      box.setAttribute('role', 'alertdialog');
      box.setAttribute('aria-labelledby', 'ErrorBox.caption');
      box.setAttribute('aria-describedby', 'ErrorBox.text');
      var caption = document.createElement('div');
      caption.id = 'ErrorBox.caption';
      caption.className = 'caption';
      var body = document.createElement('div');
      body.className = 'body';
      var svg = 'http://www.w3.org/2000/svg';
      var icon = document.createElementNS(svg, 'svg');
      icon.setAttribute('class', 'icon');
      icon.setAttribute('viewBox', '0 0 32 32');
      icon.setAttribute('role', 'img');
      icon.id = 'ErrorBox.icon';
      var circle = document.createElementNS(svg, 'circle');
      circle.setAttribute('cx', '16');
      circle.setAttribute('cy', '16');
      circle.setAttribute('r', '15');
      var cross = document.createElementNS(svg, 'path');
      cross.setAttribute('d', 'M10 10 L22 22 M22 10 L10 22');
      icon.append(circle, cross);
      var text = document.createElement('p');
      text.id = 'ErrorBox.text';
      text.className = 'text';
      text.dir = 'ltr';
      body.append(icon, text);
      var buttons = document.createElement('div');
      buttons.className = 'buttons';
      var ok = document.createElement('button');
      ok.id = 'ErrorBox.ok';
      ok.type = 'button';
      buttons.appendChild(ok);
      box.append(caption, body, buttons);

      ok.addEventListener('click', function() {
        box.close();
      });
      // A click on the page behind it, or on the box outside its text,
      // leaves the focus on OK; the text can be selected with the mouse
      // (dragged over, double-clicked) and copied.
      var selecting = false;
      box.addEventListener('mousedown', function(event) {
        if (event.target === text) {
          selecting = true;
        } else if (event.target !== ok) {
          event.preventDefault();
        }
      });
      // A press in the text focuses the box itself; the focus goes back to
      // OK once the button is released, as moving it while the button is
      // held would end the selection the press began.
      box.addEventListener('focus', function() {
        if (!selecting) {
          ok.focus();
        }
      });
      document.addEventListener('mouseup', function() {
        if (selecting) {
          selecting = false;
          ok.focus();
        }
      }, true);
      // Enter, Space and Escape close it wherever the focus is, a click into
      // its text included; Tab keeps to its one button.
      document.addEventListener('keydown', function(event) {
        if (!box.open) {
          return;
        }
        if (event.key === 'Enter' || event.key === ' ' || event.key === 'Escape') {
          event.preventDefault();
          box.close();
        } else if ((event.ctrlKey || event.metaKey) && (event.key === 'c' || event.key === 'C')) {
          // The browser's copy runs only with something selected.
          if (getSelection().isCollapsed) {
            getSelection().selectAllChildren(text);
          }
        } else if (event.key === 'Tab') {
          event.preventDefault();
          ok.focus();
        }
      }, true);
      // Ctrl+C copies the caption, the text and the button as C++ lays
      // them out, whatever part of the text is selected.
      document.addEventListener('copy', function(event) {
        if (!box.open) {
          return;
        }
        event.clipboardData.setData('text/plain', box.tessolvaCopied);
        event.preventDefault();
      });
      box.addEventListener('cancel', function(event) {
        event.preventDefault();
        box.close();
      });
      box.addEventListener('close', function() {
        var back = box.tessolvaFocusBefore;
        box.tessolvaFocusBefore = null;
        if (TessolvaPage.queuedBoxes.length > 0) {
          TessolvaPage.showBox(TessolvaPage.queuedBoxes.shift(), back);
        } else if (back && back.isConnected) {
          back.focus();
        }
      });
      document.body.appendChild(box);
      return box;
    },

    // The texts are set at each showing, in the language the browser has
    // then; the button's is the one C++ laid the copied text out with.
    showBox: function(message, focusBefore) {
      var box = TessolvaPage.errorBox();
      var own = TessolvaPage.ownTexts();
      var icon = document.getElementById('ErrorBox.icon');
      icon.setAttribute('aria-label', own.error);
      var ok = document.getElementById('ErrorBox.ok');
      [icon, ok].forEach(function(element) {
        if (own.lang) {
          element.setAttribute('lang', own.lang);
        } else {
          element.removeAttribute('lang');
        }
      });
      document.getElementById('ErrorBox.caption').textContent = message.caption;
      document.getElementById('ErrorBox.text').textContent = message.text;
      ok.textContent = message.button;
      box.tessolvaCopied = message.copied;
      box.tessolvaFocusBefore = focusBefore;
      box.showModal();
      ok.focus();
    },

    fit: function(panel) {
      // On a screen narrower than the form, the form is scaled to fit.
      var scale = Math.min(1, document.documentElement.clientWidth / panel.offsetWidth);
      panel.style.transform = scale < 1 ? 'scale(' + scale + ')' : '';
      panel.parentElement.style.height = panel.offsetHeight * scale + 'px';
    },
  },

  tessolva_page_form__deps: ['$TessolvaPage'],
  tessolva_page_form: function(form, width, height) {
    var frame = document.createElement('div');
    frame.className = 'frame';
    var panel = document.createElement('main');
    panel.className = 'form';
    panel.style.width = width + 'px';
    panel.style.height = height + 'px';
    panel.addEventListener('keydown', function(event) {
      TessolvaPage.onFormKey(form, panel, event);
    });
    panel.addEventListener('focusin', function() {
      _TessolvaFocusMoved(form);
    });
    // Where the results are announced; seen by screen readers only.
    var results = document.createElement('div');
    results.id = 'Results';
    results.className = 'results';
    results.setAttribute('role', 'status');
    results.setAttribute('aria-live', 'polite');
    frame.append(panel, results);
    document.body.appendChild(frame);
    return TessolvaPage.add(panel);
  },

  tessolva_page_control__deps: ['$TessolvaPage'],
  // A control by its kind's name ('label', 'edit', 'button', 'combobox'),
  // which is also its element's class.
  tessolva_page_control: function(panelHandle, kindName, kindLength, name, nameLength, left, top,
                                  width, height, tabOrder, control) {
    var panel = TessolvaPage.get(panelHandle);
    var kind = TessolvaPage.decode(kindName, kindLength);
    var id = TessolvaPage.decode(name, nameLength);
    var element;
    switch (kind) {
      case 'label':
        element = document.createElement('span');
        break;
      case 'edit':
        element = document.createElement('input');
        element.type = 'text';
        element.autocomplete = 'off';
        element.spellcheck = false;
        element.addEventListener('beforeinput', TessolvaPage.keepFirstLine);
        break;
      case 'button':
        element = document.createElement('button');
        element.type = 'button';
        element.addEventListener('click', function() {
          TessolvaPage.announcingResults(function() {
            _TessolvaButtonClicked(control);
          });
        });
        break;
      case 'combobox':
        element = document.createElement('div');
        break;
    }
    element.id = id;
    element.className = kind;
    element.style.left = left + 'px';
    element.style.top = top + 'px';
    // A label's size is its caption's.
    if (kind !== 'label') {
      element.style.width = width + 'px';
      element.style.height = height + 'px';
    }
    if (tabOrder >= 0) {
      element.tabIndex = 0;
      element.dataset.tabStop = tabOrder;
    } else {
      element.tabIndex = -1;
    }
    element.tessolvaHeight = height;
    TessolvaPage.insertByPlace(panel, element);
    if (kind === 'combobox') {
      // The open list reads right after its box.
      panel.insertBefore(TessolvaPage.makeList(element, id, control), element.nextSibling);
    }
    return TessolvaPage.add(element);
  },

  tessolva_page_set_text__deps: ['$TessolvaPage'],
  tessolva_page_set_text: function(handle, text, length) {
    var element = TessolvaPage.get(handle);
    var value = TessolvaPage.decode(text, length);
    if (element.classList.contains('form')) {
      document.title = value;
      element.setAttribute('aria-label', value);
    } else if (element.tagName === 'INPUT') {
      if (TessolvaPage.changedBoxes && element.value !== value) {
        TessolvaPage.changedBoxes.push(element);
      }
      element.value = value;
    } else if (element.tessolvaList) {
      // A list shows its chosen row, and has no text of its own.
    } else {
      element.textContent = value;
    }
  },

  tessolva_page_text__deps: ['$TessolvaPage'],
  tessolva_page_text: function(handle, lengthOut) {
    var element = TessolvaPage.get(handle);
    var value = element.classList.contains('form') ? document.title
              : element.tagName === 'INPUT' ? element.value : element.textContent;
    return TessolvaPage.encode(value, lengthOut);
  },

  tessolva_page_set_font__deps: ['$TessolvaPage'],
  tessolva_page_set_font: function(handle, families, length, pixels) {
    var element = TessolvaPage.get(handle);
    // An open list's rows are in the list's font, and as high as it.
    var styled = element.tessolvaList ? [element, element.tessolvaList.popup] : [element];
    styled.forEach(function(e) {
      e.style.fontFamily = TessolvaPage.decode(families, length);
      e.style.fontSize = pixels + 'px';
      e.style.lineHeight = pixels + 'px';
    });
  },

  tessolva_page_bounds__deps: ['$TessolvaPage'],
  tessolva_page_bounds: function(handle, bounds) {
    var element = TessolvaPage.get(handle);
    HEAP32[bounds >> 2] = element.offsetLeft;
    HEAP32[(bounds >> 2) + 1] = element.offsetTop;
    HEAP32[(bounds >> 2) + 2] = element.offsetWidth;
    HEAP32[(bounds >> 2) + 3] = element.offsetHeight;
  },

  tessolva_page_focus__deps: ['$TessolvaPage'],
  tessolva_page_focus: function(handle) {
    TessolvaPage.get(handle).focus();
  },

  tessolva_page_focused__deps: ['$TessolvaPage'],
  tessolva_page_focused: function(handle) {
    return document.activeElement === TessolvaPage.get(handle) ? 1 : 0;
  },

  tessolva_page_click__deps: ['$TessolvaPage'],
  tessolva_page_click: function(handle) {
    TessolvaPage.get(handle).click();
  },

  tessolva_page_set_default__deps: ['$TessolvaPage'],
  tessolva_page_set_default: function(handle, on) {
    TessolvaPage.get(handle).classList.toggle('default', on !== 0);
  },

  tessolva_page_name_by__deps: ['$TessolvaPage'],
  tessolva_page_name_by: function(handle, label) {
    var element = TessolvaPage.get(handle);
    var named = element.tessolvaList ? [element, element.tessolvaList.popup] : [element];
    named.forEach(function(e) {
      e.setAttribute('aria-labelledby', TessolvaPage.get(label).id);
    });
  },

  tessolva_page_add_item__deps: ['$TessolvaPage'],
  tessolva_page_add_item: function(handle, text, length) {
    TessolvaPage.get(handle).tessolvaList.addRow(TessolvaPage.decode(text, length));
  },

  tessolva_page_clear_items__deps: ['$TessolvaPage'],
  tessolva_page_clear_items: function(handle) {
    TessolvaPage.get(handle).tessolvaList.clear();
  },

  tessolva_page_item_count__deps: ['$TessolvaPage'],
  tessolva_page_item_count: function(handle) {
    return TessolvaPage.get(handle).tessolvaList.items.length;
  },

  tessolva_page_item_text__deps: ['$TessolvaPage'],
  tessolva_page_item_text: function(handle, row, lengthOut) {
    return TessolvaPage.encode(TessolvaPage.get(handle).tessolvaList.items[row], lengthOut);
  },

  tessolva_page_item_index__deps: ['$TessolvaPage'],
  tessolva_page_item_index: function(handle) {
    return TessolvaPage.get(handle).tessolvaList.index;
  },

  tessolva_page_show__deps: ['$TessolvaPage'],
  tessolva_page_show: function(handle) {
    var panel = TessolvaPage.get(handle);
    panel.classList.add('shown');
    TessolvaPage.fit(panel);
    window.addEventListener('resize', function() {
      TessolvaPage.fit(panel);
    });
  },

  // The error box's one button, in the language of the page's own texts.
  tessolva_page_ok_caption__deps: ['$TessolvaPage'],
  tessolva_page_ok_caption: function(lengthOut) {
    return TessolvaPage.encode(TessolvaPage.ownTexts().ok, lengthOut);
  },

  // Modal: the page behind it takes no click or key until it closes, and
  // the focus goes back where it was. A second message waits for the first.
  tessolva_page_error_box__deps: ['$TessolvaPage'],
  tessolva_page_error_box: function(caption, captionLength, text, textLength, button,
                                    buttonLength, copied, copiedLength) {
    var message = {
      caption: TessolvaPage.decode(caption, captionLength),
      text: TessolvaPage.decode(text, textLength),
      button: TessolvaPage.decode(button, buttonLength),
      copied: TessolvaPage.decode(copied, copiedLength),
    };
    var box = TessolvaPage.errorBox();
    if (box.open) {
      TessolvaPage.queuedBoxes.push(message);
    } else {
      TessolvaPage.showBox(message, document.activeElement);
    }
  },
});
