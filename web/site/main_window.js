// The main window: its pictures, its label and the menus that open the editors.
import { showBox } from './boxes.js';
import { MenuBar } from './menus.js';
import { WindowFrame } from './window_frame.js';

const programTitle = 'Korvalla Editor';

export class MainWindow {
  constructor(layout, { twipsPerPixel, openEditor, closeEditors }) {
    const pixels = (t) => Math.trunc(t / twipsPerPixel);
    this.frame = new WindowFrame({
      id: layout.name,
      title: layout.caption,
      icon: layout.icon,
      client: { width: pixels(layout.width), height: pixels(layout.height) },
      background: layout.background,
      minimizeBox: false,
      centred: true,
      onClose: closeEditors,
    });
    this.frame.element.dataset.main = '';
    const place = (element, [left, top, width, height]) =>
      Object.assign(element.style, { left: `${pixels(left)}px`, top: `${pixels(top)}px`, width: `${pixels(width)}px`, height: `${pixels(height)}px` });

    const client = this.frame.clientArea;
    client.setAttribute('aria-hidden', 'true');  // pictures and the program's name, all decoration
    for (const picture of layout.pictures) {
      const box = document.createElement('div');
      box.className = 'picture';
      box.dataset.control = picture.name;
      place(box, picture.place);
      if (picture.back) box.style.backgroundColor = picture.back;
      const image = document.createElement('img');
      image.src = picture.image;
      image.alt = '';
      box.append(image);
      client.append(box);
    }
    const label = document.createElement('div');
    label.className = 'main-label design-font';
    label.dataset.control = layout.label.name;
    label.textContent = layout.label.text;
    place(label, layout.label.place);
    Object.assign(label.style, { fontSize: `${layout.label.fontPoints}pt`, backgroundColor: layout.label.back, color: layout.label.fore });
    client.append(label);

    const notes = layout.notesText;
    this.menus = new MenuBar([
      { text: '&File', name: layout.fileMenu, items: [{ text: 'E&xit', name: layout.exitEntry, action: closeEditors }] },
      {
        text: '&Editors', name: layout.editorsMenu, items: layout.submenus.map((submenu) => ({
          text: submenu.text, name: submenu.name,
          items: submenu.entries.map((entry) => ({ text: entry.text, name: entry.name, action: () => openEditor(entry.editor) })),
        })),
      },
      { text: 'Notes', name: layout.notesEntry, action: () => showBox({ title: programTitle, text: notes }) },
    ], { label: layout.caption });
    this.frame.menuSlot.append(this.menus.element);
    // The main window has no control of its own to hold the focus: its menu bar's first entry does.
    this.menus.tops[0].button.tabIndex = 0;
    this.frame.element.addEventListener('keydown', (event) => {
      if (event.altKey && !event.ctrlKey && event.key.length === 1 && this.menus.openByLetter(event.key)) event.preventDefault();
    });
  }

  show() {
    this.frame.show();
    this.menus.tops[0].button.focus();
  }
}
