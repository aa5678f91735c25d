// One editor window, built from its game's table and its window's layout as the desktop builds it,
// over the engine's editor state for that game.
import { showBox, shownText } from './boxes.js';
import { chooseFile, droppedFile } from './files.js';
import { MenuBar } from './menus.js';
import { WindowFrame } from './window_frame.js';

const programTitle = 'Korvalla Editor';

// "255" reads "25" in the narrowest boxes at their own font: a value too wide for its box is shown
// in as small a font as it needs (down to 5 pt), and one that fits gets the box's own font back.
function fitText(box) {
  box.style.fontSize = box.dataset.fontSize || '';
  if (box.scrollWidth <= box.clientWidth) return;
  let points = parseFloat(getComputedStyle(box).fontSize) * 0.75;
  while (points > 5 && box.scrollWidth > box.clientWidth) {
    points = Math.max(5, points - 0.25);
    box.style.fontSize = `${points}pt`;
  }
}

export class EditorWindow {
  constructor(engine, description, { twipsPerPixel, onExit }) {
    this.engine = engine;
    this.game = description;
    this.layout = description.layout;
    this.twips = twipsPerPixel;
    this.state = new engine.Editor(description.id);
    this.file = null;  // the ChosenFile loaded, if any
    this.busy = false;

    const layout = this.layout;
    this.frame = new WindowFrame({
      id: description.id,
      title: description.caption,
      icon: layout.icon,
      client: { width: Math.trunc(layout.width / this.twips), height: Math.trunc(layout.height / this.twips) },
      background: layout.background,
      minimizeBox: layout.minimizeBox,
      centred: layout.centred,
    });
    this.frame.element.dataset.editor = description.id;
    this.buildMenus(onExit);
    this.buildControls();
    this.bindToTable();
    this.takeDrops();
    this.frame.element.addEventListener('keydown', (event) => this.onKey(event));
  }

  get element() { return this.frame.element; }

  open() {
    const first = !this.frame.element.isConnected;
    this.frame.show();
    if (first) this.control(this.layout.tabOrder[0]).focus();
    else this.frame.focusInside();
  }

  close() {
    this.frame.close();
    this.state.delete();
  }

  buildMenus(onExit) {
    const layout = this.layout;
    const entries = [{
      text: '&File', name: layout.fileMenu, items: [
        { text: '&Load', name: layout.loadEntry, shortcut: 'Ctrl+O', action: () => this.loadFile() },
        { text: '&Undo Save', name: layout.undoEntry, enabled: () => this.state.canUndoSave(), action: () => this.undoSave() },
        { text: 'E&xit', name: layout.exitEntry, action: onExit },
      ],
    }];
    if (this.game.helpText !== null)
      entries.push({ text: 'Help!', name: layout.helpEntry, action: () => this.showHelp() });
    this.menus = new MenuBar(entries, { label: this.game.caption });
    this.frame.menuSlot.append(this.menus.element);
  }

  buildControls() {
    const client = this.frame.clientArea;
    const byName = new Map(this.layout.controls.map((c) => [c.name, c]));
    // The focusable controls in the layout's tab order, then the rest; labels beneath them all.
    const ordered = [...this.layout.tabOrder.map((n) => byName.get(n)),
      ...this.layout.controls.filter((c) => !this.layout.tabOrder.includes(c.name))];
    this.controls = new Map();
    for (const control of ordered) {
      const element = this.makeControl(control);
      this.controls.set(control.name, element);
      client.append(element);
    }
  }

  makeControl(control) {
    let element;
    switch (control.kind) {
      case 'fieldBox':
        element = document.createElement('input');
        element.type = 'text';
        element.className = 'field-box';
        element.autocomplete = 'off';
        element.spellcheck = false;
        element.setAttribute('inputmode', 'numeric');
        break;
      case 'label':
      case 'transparentLabel':
        element = document.createElement('div');
        element.className = 'label';
        element.textContent = control.text;
        element.setAttribute('aria-hidden', 'true');  // each box and list is named by its label
        break;
      case 'button':
      case 'graphicalButton':
        element = document.createElement('button');
        element.type = 'button';
        element.className = control.kind === 'button' ? 'button' : 'button graphical';
        element.textContent = control.text;
        break;
      case 'choiceList':
        element = document.createElement('select');
        element.className = 'choice-list';
        element.setAttribute('aria-label', control.text);
        break;
      default:
        throw new Error(`no such kind of control: ${control.kind}`);
    }
    element.dataset.control = control.name;
    const [left, top, width, height] = control.place.map((t) => Math.trunc(t / this.twips));
    Object.assign(element.style, { left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px` });
    if (control.fontPoints > 0) {
      element.classList.add('design-font');
      element.style.fontSize = element.dataset.fontSize = `${control.fontPoints}pt`;
    }
    const background = control.kind === 'graphicalButton' ? control.fore : control.back;
    if (background && control.kind !== 'transparentLabel') element.style.backgroundColor = background;
    if (control.fore && control.kind !== 'graphicalButton') element.style.color = control.fore;
    return element;
  }

  control(name) {
    const element = this.controls.get(name);
    if (!element) throw new Error(`the layout has no control ${name}`);
    return element;
  }

  bindToTable() {
    this.fieldBoxes = this.game.fields.map((field) => {
      const box = this.control(field.control);
      box.setAttribute('aria-label', field.label);
      let remembered = '';
      box.addEventListener('input', () => {
        if (this.engine.keepsToOneTypedCharacter(remembered, box.value)) remembered = box.value;
        else box.value = remembered;
        fitText(box);
      });
      box.remember = (text) => {
        remembered = text;
        box.value = text;
        fitText(box);
        box.scrollLeft = 0;  // a value wider than its box shows from its first digit
      };
      return box;
    });
    this.cheatButtons = this.game.cheats.map((cheat, index) => {
      const button = this.control(cheat.control);
      button.setAttribute('aria-label', cheat.name);
      button.addEventListener('click', () => {
        this.state.toggle(index);
        this.showCheatCaption(index);
      });
      this.showCheatCaption(index, button);
      return button;
    });
    if (this.game.choice) {
      const list = this.control(this.game.choice.control);
      for (const text of this.game.choice.entries) list.append(new Option(text, text));
      list.selectedIndex = -1;
      list.addEventListener('change', () => this.state.choose(list.value));
    }
    this.control(this.layout.saveButton).addEventListener('click', () => this.save());
  }

  showCheatCaption(index, button = this.cheatButtons[index]) {
    button.textContent = this.state.cheatCaption(index);
    button.setAttribute('aria-pressed', String(this.state.armed(index)));
  }

  onKey(event) {
    const key = event.key.toLowerCase();
    if ((event.ctrlKey || event.metaKey) && !event.altKey && (key === 'o' || key === 's')) {
      event.preventDefault();
      if (key === 'o') this.loadFile();
      else this.save();
    } else if (event.altKey && !event.ctrlKey && key.length === 1 && this.menus.openByLetter(key)) {
      event.preventDefault();
    }
  }

  takeDrops() {
    const element = this.frame.element;
    element.addEventListener('dragover', (event) => {
      if ([...event.dataTransfer.items].some((item) => item.kind === 'file')) {
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
      }
    });
    element.addEventListener('drop', (event) => {
      event.preventDefault();
      const taking = droppedFile(event.dataTransfer);
      this.run(async () => {
        const file = await taking;
        if (file) await this.load(file);
      });
    });
  }

  // One action at a time: a second Save! while the first writes would race it.
  async run(action) {
    if (this.busy) return;
    this.busy = true;
    try {
      await action();
    } catch (error) {
      await this.showFailure(`Could not finish: ${error.message}`);
    } finally {
      this.busy = false;
    }
  }

  loadFile() {
    return this.run(async () => {
      const file = await chooseFile();
      if (!file) {
        this.state.load('');  // the engine's cancelled Load: it forgets the file
        this.file = null;
        return;
      }
      await this.load(file);
    });
  }

  // Loads the chosen file (a ChosenFile) into the editor.
  async load(file) {
    const previous = this.file;
    this.file = null;
    let read;
    try {
      read = await file.read();
    } catch (error) {
      this.clearBoxes();
      this.state.load('');
      await this.showFailure(`Could not open "${file.name}": ${error.message}`);
      return;
    }
    if (previous && previous.name !== file.name) this.state.dropFile(previous.name);
    this.state.putFile(file.name, read.bytes, read.modified);
    const outcome = this.state.load(file.name);
    if (outcome.kind === 'failed') {
      this.state.dropFile(file.name);
      this.clearBoxes();
      await this.showFailure(outcome.message);
      return;
    }
    this.file = file;
    this.copy = read;
    this.fieldBoxes.forEach((box, i) => box.remember(this.state.fieldText(i)));
  }

  clearBoxes() {
    for (const box of this.fieldBoxes) box.remember('');
  }

  // The file as it is now, for the engine to check against before it writes: a file written in
  // place may have been changed by another program since. A downloaded one is this window's own
  // copy, as last loaded or downloaded.
  async refresh() {
    if (!this.file) return;
    const { bytes, modified } = this.file.inPlace ? await this.file.read() : this.copy;
    this.state.putFile(this.file.name, bytes, modified);
  }

  save() {
    this.fieldBoxes.forEach((box, i) => this.state.setFieldText(i, box.value));
    return this.writeAndTell(() => this.state.save(), { text: this.engine.savedHeading(), icon: 'warning' });
  }

  undoSave() {
    return this.writeAndTell(() => this.state.undoSave(), { text: this.engine.undoneHeading(), icon: 'information' });
  }

  // Runs the engine's save or undo against the file as it is now, writes the result back and says
  // so in the box `done`; a failure is shown, never told as done.
  writeAndTell(action, done) {
    return this.run(async () => {
      await this.refresh();
      const outcome = action();
      if (outcome.kind === 'failed') {
        await this.showFailure(outcome.message);
        return;
      }
      if (outcome.kind !== 'done') return;
      const how = await this.writeBack();
      if (how) await showBox({ title: this.game.caption, details: this.savedFileText(how), ...done });
    });
  }

  // Writes what the engine left in its copy back to the player's file; says how, or shows why not.
  async writeBack() {
    const name = this.file.name;
    try {
      const bytes = this.state.fileBytes(name);
      const how = await this.file.write(bytes);
      // A file written in place is read again before the next action; a download is this copy.
      if (how === 'download') this.copy = { bytes, modified: Date.now() };
      return how;
    } catch (error) {
      // The engine's copy no longer matches the file: the file as it is now stands, and the undo
      // of a save that never reached it is not offered (checked against that file, it is refused,
      // writes nothing and is forgotten).
      await this.refresh().catch(() => {});
      this.state.undoSave();
      await this.showFailure(`Could not write to "${name}": ${error.message}`);
      return null;
    }
  }

  // What the engine says was written; for a download, where it went.
  savedFileText(how) {
    const name = shownText(this.file.name);
    let text = this.state.savedText(name);
    if (how === 'download')
      text += `\nThis browser cannot write into the file itself: the result was downloaded as "${name}".`;
    return text;
  }

  showHelp() {
    return showBox({ title: programTitle, text: this.game.helpText });
  }

  showFailure(message) {
    return showBox({ title: this.game.caption, text: shownText(message), icon: 'critical' });
  }
}
