// A window's menu bar, driven by mouse, touch and keyboard as the desktop's is: Alt and an
// entry's underlined letter open it, arrows move, Enter chooses, Escape closes.

// Splits "&Load" into its text with the letter after "&" underlined, and that letter.
function labelled(element, text) {
  const at = text.indexOf('&');
  if (at < 0 || at === text.length - 1) {
    element.textContent = text;
    return '';
  }
  const letter = text[at + 1];
  const underlined = document.createElement('span');
  underlined.className = 'mnemonic';
  underlined.textContent = letter;
  element.replaceChildren(text.slice(0, at), underlined, text.slice(at + 2));
  return letter.toLowerCase();
}

// A menu entry's button, reached by arrows rather than Tab; `name` is the layout's name for it.
function entryButton(className, name) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = className;
  button.setAttribute('role', 'menuitem');
  button.tabIndex = -1;
  button.dataset.name = name;
  return button;
}

// `entries`: [{ text, name, items }] for a menu, [{ text, name, action }] for an entry of the bar
// itself; an item is { text, name, action, shortcut, enabled() } or a submenu { text, name, items }.
export class MenuBar {
  constructor(entries, { label }) {
    this.element = document.createElement('div');
    this.element.className = 'menu-bar';
    this.element.setAttribute('role', 'menubar');
    this.element.setAttribute('aria-label', label);
    this.tops = entries.map((entry) => this.addTop(entry));
    this.open = [];  // the menus open now, outermost first
    this.returnTo = null;
    document.addEventListener('pointerdown', (event) => {
      if (this.open.length && !this.element.contains(event.target)) this.closeAll(false);
    });
  }

  addTop(entry) {
    const button = entryButton('menu-top', entry.name);
    const mnemonic = labelled(button, entry.text);
    const top = { entry, button, mnemonic };
    if (entry.items) {
      button.setAttribute('aria-haspopup', 'menu');
      button.setAttribute('aria-expanded', 'false');
      button.addEventListener('click', () => (this.isOpen(top) ? this.closeAll(true) : this.openTop(top)));
    } else {
      button.addEventListener('click', () => this.choose(entry));
    }
    button.addEventListener('keydown', (event) => this.onTopKey(event, top));
    this.element.append(button);
    return top;
  }

  isOpen(top) { return this.open.length > 0 && this.open[0].owner === top.button; }

  // Opens the menu bar's entry for the key `letter` pressed with Alt; true if there was one.
  openByLetter(letter) {
    const top = this.tops.find((t) => t.mnemonic === letter.toLowerCase());
    if (!top) return false;
    if (!top.entry.items) {
      this.choose(top.entry);
      return true;
    }
    this.openTop(top);
    return true;
  }

  openTop(top) {
    const focused = document.activeElement;
    const keepReturn = this.open.length > 0;
    this.closeAll(false);
    if (!keepReturn) this.returnTo = this.element.contains(focused) ? null : focused;
    const menu = this.buildMenu(top.entry.items, top.button, 0);
    top.button.setAttribute('aria-expanded', 'true');
    menu.style.left = `${top.button.offsetLeft}px`;
    menu.style.top = `${top.button.offsetTop + top.button.offsetHeight}px`;
    this.element.append(menu);
    this.focusItem(menu, 0);
  }

  buildMenu(items, owner, depth) {
    const menu = document.createElement('div');
    menu.className = 'menu';
    menu.setAttribute('role', 'menu');
    menu.setAttribute('aria-label', owner.textContent);
    const record = { menu, owner, items: [] };
    for (const item of items) {
      const button = entryButton('menu-item', item.name);
      const text = document.createElement('span');
      const mnemonic = labelled(text, item.text);
      button.append(text);
      if (item.shortcut) {
        const keys = document.createElement('span');
        keys.className = 'shortcut';
        keys.textContent = item.shortcut;
        button.append(keys);
        button.setAttribute('aria-keyshortcuts', item.shortcut.replace('Ctrl', 'Control'));
      }
      if (item.items) {
        button.setAttribute('aria-haspopup', 'menu');
        button.setAttribute('aria-expanded', 'false');
        button.classList.add('submenu');
      }
      if (item.enabled && !item.enabled()) button.setAttribute('aria-disabled', 'true');
      button.addEventListener('click', () => this.activate(item, button, depth));
      button.addEventListener('pointerenter', () => button.focus());
      button.addEventListener('keydown', (event) => this.onItemKey(event, item, button, depth));
      menu.append(button);
      record.items.push({ item, button, mnemonic });
    }
    this.open.push(record);
    return menu;
  }

  focusItem(menu, index) {
    const buttons = [...menu.querySelectorAll(':scope > .menu-item')];
    if (buttons.length) buttons[(index + buttons.length) % buttons.length].focus();
  }

  activate(item, button, depth) {
    if (item.items) {
      this.openSubmenu(item, button, depth);
      return;
    }
    if (button.getAttribute('aria-disabled') === 'true') return;
    this.choose(item);
  }

  openSubmenu(item, button, depth) {
    this.closeFrom(depth + 1);
    const menu = this.buildMenu(item.items, button, depth + 1);
    button.setAttribute('aria-expanded', 'true');
    menu.style.left = `${button.offsetLeft + button.offsetWidth - 2}px`;
    menu.style.top = `${button.offsetTop}px`;
    button.parentElement.append(menu);
    this.focusItem(menu, 0);
  }

  // Runs an entry's action once the menus have closed and the focus is back where it was.
  choose(entry) {
    this.closeAll(true);
    queueMicrotask(() => entry.action());
  }

  closeFrom(depth) {
    for (const record of this.open.splice(depth)) {
      record.owner.setAttribute('aria-expanded', 'false');
      record.menu.remove();
    }
  }

  closeAll(giveFocusBack) {
    const returnTo = this.returnTo;
    this.closeFrom(0);
    this.returnTo = null;
    if (giveFocusBack && returnTo && returnTo.isConnected) returnTo.focus();
  }

  onTopKey(event, top) {
    if (['ArrowDown', 'Enter', ' '].includes(event.key) && top.entry.items) {
      event.preventDefault();
      this.openTop(top);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      this.closeAll(true);
    }
  }

  onItemKey(event, item, button, depth) {
    const record = this.open[depth];
    const buttons = record.items.map((i) => i.button);
    const index = buttons.indexOf(button);
    const step = (delta) => buttons[(index + delta + buttons.length) % buttons.length].focus();
    const topIndex = this.tops.findIndex((t) => t.button === this.open[0].owner);
    const moveTop = (delta) => {
      const next = this.tops[(topIndex + delta + this.tops.length) % this.tops.length];
      if (next.entry.items) this.openTop(next);
      else {
        this.closeFrom(0);
        next.button.focus();
      }
    };
    let handled = true;
    switch (event.key) {
      case 'ArrowDown': step(1); break;
      case 'ArrowUp': step(-1); break;
      case 'Home': buttons[0].focus(); break;
      case 'End': buttons[buttons.length - 1].focus(); break;
      case 'ArrowRight':
        if (item.items) this.openSubmenu(item, button, depth);
        else moveTop(1);
        break;
      case 'ArrowLeft':
        if (depth > 0) {
          this.closeFrom(depth);
          record.owner.focus();
        } else moveTop(-1);
        break;
      case 'Escape':
        if (depth > 0) {
          this.closeFrom(depth);
          record.owner.focus();
        } else this.closeAll(true);
        break;
      case 'Enter':
      case ' ':
        this.activate(item, button, depth);
        break;
      case 'Tab':
        this.closeAll(true);
        break;
      default: {
        const match = record.items.find((i) => i.mnemonic && i.mnemonic === event.key.toLowerCase());
        if (match && !event.ctrlKey && !event.metaKey) this.activate(match.item, match.button, depth);
        else handled = false;
      }
    }
    if (handled) {
      event.preventDefault();
      event.stopPropagation();
    }
  }
}
