// A window inside the page: a title bar to move it by, its menu bar and a client area of a fixed
// size in pixels, as the desktop's windows are. Where the screen is narrow, one window shows at a
// time, scaled to fit.

const desktop = () => document.getElementById('desktop');
const narrow = window.matchMedia('(max-width: 640px)');
let frontLayer = 1;
let placed = 0;
const frames = new Set();

export class WindowFrame {
  // `client`: { width, height } in pixels; `centred`: otherwise placed as new windows cascade.
  constructor({ id, title, icon, client, background, minimizeBox = false, centred = true, onClose }) {
    this.element = document.createElement('section');
    this.element.className = 'window';
    this.element.dataset.window = id;
    this.element.setAttribute('role', 'dialog');
    this.element.setAttribute('aria-modal', 'false');
    this.element.setAttribute('aria-labelledby', `${id}-title`);
    this.centred = centred;
    this.client = { ...client };

    const bar = document.createElement('div');
    bar.className = 'title-bar';
    if (icon) {
      const picture = document.createElement('img');
      picture.className = 'window-icon';
      picture.src = icon;
      picture.alt = '';
      bar.append(picture);
    }
    const caption = document.createElement('h2');
    caption.className = 'window-title';
    caption.id = `${id}-title`;
    caption.textContent = title;
    bar.append(caption);
    if (minimizeBox) bar.append(this.titleButton('Minimise', '–', () => this.hide()));
    bar.append(this.titleButton('Close', '×', () => onClose ? onClose() : this.hide()));
    this.titleBar = bar;

    this.menuSlot = document.createElement('div');
    this.menuSlot.className = 'menu-slot';
    this.clientArea = document.createElement('div');
    this.clientArea.className = 'client';
    this.clientArea.style.width = `${client.width}px`;
    this.clientArea.style.height = `${client.height}px`;
    if (background) this.clientArea.style.backgroundColor = background;
    this.scaler = document.createElement('div');
    this.scaler.className = 'client-scaler';
    this.scaler.append(this.clientArea);
    this.element.append(bar, this.menuSlot, this.scaler);

    this.movable(bar);
    this.element.addEventListener('pointerdown', () => this.raise());
    this.element.addEventListener('focusin', () => this.raise());
    this.element.addEventListener('keydown', (event) => this.keepTabInside(event));
    frames.add(this);
  }

  titleButton(label, glyph, action) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'title-button';
    button.setAttribute('aria-label', label);
    button.tabIndex = -1;
    button.textContent = glyph;
    button.addEventListener('click', action);
    button.addEventListener('pointerdown', (event) => event.stopPropagation());
    return button;
  }

  get shown() { return this.element.isConnected && !this.element.hidden; }

  show() {
    if (!this.element.isConnected) {
      desktop().append(this.element);
      this.place();
    }
    this.element.hidden = false;
    this.raise();
    fitAll();
  }

  hide() {
    this.element.hidden = true;
    focusFrontmost();
  }

  close() {
    this.element.remove();
    frames.delete(this);
    focusFrontmost();
  }

  // Brings the window in front of the others; with `focus`, gives it the focus too.
  raise(focus = false) {
    this.layer = ++frontLayer;
    this.element.style.zIndex = String(this.layer);
    for (const frame of frames) frame.element.classList.toggle('front', frame === this);
    if (focus) this.focusInside();
  }

  focusInside() {
    const target = this.lastFocused && this.element.contains(this.lastFocused) ? this.lastFocused : this.tabbable()[0];
    if (target) target.focus();
  }

  place() {
    const area = desktop().getBoundingClientRect();
    const size = this.element.getBoundingClientRect();
    let left;
    let top;
    if (this.centred) {
      left = (area.width - size.width) / 2;
      top = (area.height - size.height) / 2;
    } else {
      left = 24 + 24 * (placed % 8);
      top = 24 + 24 * (placed % 8);
      placed += 1;
    }
    this.moveTo(Math.max(0, left), Math.max(0, top));
  }

  moveTo(left, top) {
    this.element.style.left = `${Math.round(left)}px`;
    this.element.style.top = `${Math.round(top)}px`;
  }

  movable(handle) {
    handle.addEventListener('pointerdown', (event) => {
      if (narrow.matches || event.button !== 0) return;
      const start = { x: event.clientX, y: event.clientY, left: this.element.offsetLeft, top: this.element.offsetTop };
      handle.setPointerCapture(event.pointerId);
      const move = (e) => this.moveTo(Math.max(0, start.left + e.clientX - start.x), Math.max(0, start.top + e.clientY - start.y));
      const stop = () => {
        handle.removeEventListener('pointermove', move);
        handle.removeEventListener('pointerup', stop);
        handle.removeEventListener('pointercancel', stop);
      };
      handle.addEventListener('pointermove', move);
      handle.addEventListener('pointerup', stop);
      handle.addEventListener('pointercancel', stop);
    });
  }

  // The client area's controls that take the focus, in their order.
  tabbable() {
    return [...this.clientArea.querySelectorAll('input, button, select')].filter((c) => !c.disabled && c.tabIndex >= 0);
  }

  // Tab goes round the window's own controls, as in a desktop window. (WebKitGTK names the key
  // of Shift+Tab, GTK's ISO_Left_Tab, "Unidentified": its code still says Tab.)
  keepTabInside(event) {
    if ((event.key !== 'Tab' && event.code !== 'Tab') || event.ctrlKey || event.altKey || event.metaKey) return;
    if (!this.clientArea.contains(document.activeElement)) return;
    const controls = this.tabbable();
    if (!controls.length) return;
    const index = controls.indexOf(document.activeElement);
    const next = controls[(index + (event.shiftKey ? -1 : 1) + controls.length) % controls.length];
    event.preventDefault();
    next.focus();
  }

  // On a narrow screen the client area is scaled to the page's width.
  fit() {
    const scale = narrow.matches ? Math.min(3, (document.documentElement.clientWidth - 8) / this.client.width) : 1;
    this.clientArea.style.transform = scale === 1 ? '' : `scale(${scale})`;
    this.scaler.style.width = `${this.client.width * scale}px`;
    this.scaler.style.height = `${this.client.height * scale}px`;
  }
}

// The window in front of the shown ones takes the focus, as a desktop's next window does.
function focusFrontmost() {
  const next = [...frames].filter((f) => f.shown).sort((a, b) => b.layer - a.layer)[0];
  if (next) next.raise(true);
}

function fitAll() {
  for (const frame of frames) frame.fit();
}
narrow.addEventListener('change', fitAll);
window.addEventListener('resize', fitAll);
document.addEventListener('focusin', (event) => {
  for (const frame of frames) if (frame.clientArea.contains(event.target)) frame.lastFocused = event.target;
});
