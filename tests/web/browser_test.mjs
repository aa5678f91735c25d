// The browser edition in one of Debian's browsers, driven by keyboard as a player would: every
// editor loads every kind of state of its console, is edited through its controls in their tab
// order, saves, and the bytes must be those the native engine writes for the same edits; the undo
// gives the original bytes back. Also: refusals with the native engine's messages, the windows'
// geometry against their layouts, an accessibility check (axe-core), writing in place through the
// origin-private file system where the browser has it, a file chosen through a test double of the
// File System Access API (saved in place, or downloaded, or the failed write shown), and the page
// working offline.
// BROWSER "chromium-headed" runs Chromium in a window on $DISPLAY instead, for the one thing a
// headless browser cannot show: Ctrl+O through the system's own file chooser, and a save in place
// through the browser's own permission prompt, both answered by keyboard (xdotool).
// Usage: node browser_test.mjs BROWSER SITE-FOLDER SERVER EDIT-STATE FIXTURES WORK
import { spawn, spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { openBrowser } from './drivers.mjs';

const [browserName, site, serve, editState, fixtures, work] = process.argv.slice(2);
const require = createRequire(import.meta.url);
const failures = [];
let passed = 0;

function fail(name, message) {
  failures.push(`${name}: ${message}`);
  console.error(`FAIL ${browserName} ${name}: ${message}`);
}
function check(condition, message) {
  if (!condition) throw new Error(message);
}

// The site, served as `make run-web` serves it, with axe-core beside it so that the page's own
// policy (scripts of its own origin only) lets the check in.
const served = join(work, 'site');
cpSync(site, served, { recursive: true });
cpSync(require.resolve('axe-core/axe.min.js'), join(served, 'axe.min.js'));
const server = spawn('python3', [serve, served, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise((resolve, reject) => {
  server.stdout.on('data', (data) => {
    const found = /http:\/\/127\.0\.0\.1:\d+\//.exec(String(data));
    if (found) resolve(found[0]);
  });
  server.on('exit', () => reject(new Error('the server ended')));
});

const headed = browserName === 'chromium-headed';
const browser = await openBrowser(headed ? 'chromium' : browserName, { profile: join(work, 'profile'), headed });
const evaluate = (fn, ...args) => browser.evaluate(fn, ...args);

async function waitFor(what, condition, seconds = 10) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what} did not happen within ${seconds} s`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
const ready = () => evaluate(() => document.documentElement.dataset.ready === 'true');

// The box shown now: { title, text, icon } or null.
const shownBox = () => evaluate(() => {
  const box = document.querySelector('dialog.box[open]');
  if (!box) return null;
  const icon = box.querySelector('.box-icon');
  return { title: box.querySelector('.title-bar').textContent, text: [...box.querySelectorAll('.box-text p')].map((p) => p.textContent),
    icon: icon ? icon.className.replace(/.*box-icon-/, '') : 'none', focused: box.contains(document.activeElement) };
});
async function answerBox(what) {
  const box = await waitFor(`the ${what} box`, shownBox);
  check(box.focused, `the ${what} box did not have the focus`);
  await browser.keys('Enter');
  // Gone from the page once its close has been handled, and the focus given back.
  await waitFor(`the ${what} box closing`, () => evaluate(() => !document.querySelector('dialog.box')));
  return box;
}
const focusedControl = () => evaluate(() => {
  const active = document.activeElement;
  return active && active.dataset ? { control: active.dataset.control || null, editor: active.closest('[data-editor]')?.dataset.editor || null,
    tag: active.tagName.toLowerCase(), pressed: active.getAttribute('aria-pressed'), text: active.textContent } : null;
});

const base64 = (bytes) => Buffer.from(bytes).toString('base64');
const nativeEdit = (id, name, bytes, edits) => {
  const folder = join(work, 'native');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, name), bytes);
  const run = spawnSync(editState, [id, name, ...edits], { cwd: folder, encoding: 'utf8' });
  return { status: run.status, message: run.stderr.trim(), bytes: run.status === 0 ? readFileSync(join(folder, name)) : null };
};

async function openEditor(id) {
  await evaluate((editor) => window.korvalla.openEditor(editor), id);
  await waitFor(`the ${id} editor`, () => evaluate((editor) => !!document.querySelector(`[data-editor="${editor}"]:not([hidden])`), id));
}
// Drops files ([name, bytes]...) on the editor's window, as from a file manager; gives how the
// window took the drag: { taken, effect }. (A page's own DataTransfer keeps no drop effect: the one
// the window sets is kept here.) `handle`, where the browser gives the drop's handles: "folder"
// (the drop is a folder's), or "offered" (offerFile's handle).
const dropFiles = (id, files, handle = null) => evaluate((editor, list, given) => {
  const transfer = new DataTransfer();
  for (const [file, data] of list)
    transfer.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], file, { type: 'application/octet-stream' }));
  let effect = 'none';
  Object.defineProperty(transfer, 'dropEffect', { get: () => effect, set: (value) => { effect = value; } });
  const target = document.querySelector(`[data-editor="${editor}"] .client`);
  const over = new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true });
  target.dispatchEvent(over);
  const taken = { taken: over.defaultPrevented, effect };
  const browserHandle = Object.getOwnPropertyDescriptor(DataTransferItem.prototype, 'getAsFileSystemHandle');
  if (given) {
    DataTransferItem.prototype.getAsFileSystemHandle = async function handle() {
      return given === 'folder' ? { kind: 'directory', name: this.getAsFile().name } : window.offeredHandle;
    };
  }
  // The page asks for the handles while it handles the drop.
  try {
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  } finally {
    if (browserHandle) Object.defineProperty(DataTransferItem.prototype, 'getAsFileSystemHandle', browserHandle);
    else delete DataTransferItem.prototype.getAsFileSystemHandle;
  }
  return taken;
}, id, files.map(([name, bytes]) => [name, base64(bytes)]), handle);
// One file, which the window takes as a copy: a file manager told it was moved would delete it.
async function dropFile(id, name, bytes) {
  const { taken, effect } = await dropFiles(id, [[name, bytes]]);
  check(taken && effect === 'copy', `the window took the drag of ${name} ${taken ? `as "${effect}"` : 'not at all'}`);
}
const loaded = (id) => evaluate((editor) => { const e = window.korvalla.editors.get(editor); return !!e && !!e.file && !e.busy; }, id);
const engineBytes = (id) => evaluate((editor) => {
  const e = window.korvalla.editors.get(editor);
  const bytes = e.state.fileBytes(e.file.name);
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}, id).then((data) => Buffer.from(data, 'base64'));
const fieldValues = (id) => evaluate((editor) => window.korvalla.editors.get(editor).fieldBoxes.map((box) => box.value), id);
// Whether the editor's File menu, opened by Alt+F, offers "Undo Save" (or shows it greyed); the
// menu is closed again with Escape.
async function undoOffered(id) {
  await browser.keys('Alt+f');
  const disabled = await waitFor('the File menu', () => evaluate((editor) => {
    const e = window.korvalla.editors.get(editor);
    const entry = e.element.querySelector(`.menu [data-name="${e.layout.undoEntry}"]`);
    return entry ? entry.getAttribute('aria-disabled') || 'false' : null;
  }, id));
  await browser.keys('Escape');
  await waitFor('the File menu closing', () => evaluate(() => !document.querySelector('.menu')));
  return disabled !== 'true';
}
// Waits for the editor's action to end, or for a box it shows; gives the box, or null.
const actionEnd = (id) => waitFor('the action to end', () => evaluate((editor) => {
  const box = document.querySelector('dialog.box[open]');
  if (box) return { box: [...box.querySelectorAll('.box-text p')].map((p) => p.textContent) };
  return !window.korvalla.editors.get(editor).busy && { box: null };
}, id)).then(({ box }) => box);

// The downloads the page starts from now on, from the links it clicks: [{ name, bytes }]. The
// page's policy lets no blob: address be fetched, so each blob is kept as its address is made.
const watchDownloads = () => evaluate(() => {
  if (!window.downloads) {
    const made = new Map();
    const makeURL = URL.createObjectURL;
    URL.createObjectURL = (object) => {
      const url = makeURL.call(URL, object);
      made.set(url, object);
      return url;
    };
    document.addEventListener('click', (event) => {
      const link = event.target;
      if (!(link instanceof HTMLAnchorElement) || !link.download) return;
      window.downloads.push((made.get(link.href) || new Blob([])).arrayBuffer().then((buffer) => {
        const bytes = new Uint8Array(buffer);
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return { name: link.download, data: btoa(text) };
      }));
    }, { capture: true });
  }
  window.downloads = [];
});
const downloads = () => evaluate(() => Promise.all(window.downloads))
  .then((list) => list.map(({ name, data }) => ({ name, bytes: Buffer.from(data, 'base64') })));

// The next Ctrl+O chooses `name` through the File System Access API, here a test double of it:
// its handle keeps the bytes last written (taken on close, as the browser does), and counts the
// writables neither closed nor aborted, each a copy the browser keeps beside the file, and the
// reads and permission prompts. `writable: false` gives a handle without createWritable; `held`
// keeps each prompt up until `window.offered.release()`; `fails` makes one step throw: "choice"
// (the chooser closed without one), "read", "permission" (refused), "write", "close", or
// "download" (no download link can be made).
async function offerFile(name, bytes, { writable = true, held = false, fails = null } = {}) {
  await evaluate((file, data, canWrite, holding, failing) => {
    const full = () => new DOMException('There is not enough space on the disk.', 'QuotaExceededError');
    const waiting = [];
    const offered = { bytes: Uint8Array.from(atob(data), (c) => c.charCodeAt(0)), modified: Date.now(), open: 0, reads: 0, prompts: 0,
      release: () => waiting.splice(0).forEach((answer) => answer()) };
    const handle = {
      kind: 'file',
      name: file,
      async getFile() {
        offered.reads += 1;
        if (failing === 'read') throw new DOMException('The file could not be read.', 'NotReadableError');
        return new File([offered.bytes], file, { lastModified: offered.modified });
      },
    };
    if (canWrite) {
      handle.requestPermission = async () => {
        offered.prompts += 1;
        if (holding) await new Promise((answer) => waiting.push(answer));
        return failing === 'permission' ? 'denied' : 'granted';
      };
      handle.createWritable = async () => {
        let written = new Uint8Array(0);
        offered.open += 1;
        return {
          async write(chunk) {
            if (failing === 'write') throw full();
            written = new Uint8Array(chunk);
          },
          async close() {
            if (failing === 'close') throw full();
            offered.bytes = written;
            offered.modified = Date.now();
            offered.open -= 1;
          },
          async abort() { offered.open -= 1; },
        };
      };
    }
    window.originals ||= { picker: window.showOpenFilePicker, objectURL: URL.createObjectURL };
    window.offered = offered;
    window.offeredHandle = handle;
    window.showOpenFilePicker = async () => {
      if (failing === 'choice') throw new DOMException('The user aborted a request.', 'AbortError');
      return [handle];
    };
    if (failing === 'download') URL.createObjectURL = () => { throw full(); };
  }, name, base64(bytes), writable, held, fails);
}
const offeredBytes = () => evaluate(() => {
  const { bytes } = window.offered;
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}).then((data) => Buffer.from(data, 'base64'));
// The browser's own file chooser and links again.
const restoreBrowser = () => evaluate(() => {
  if (!window.originals) return;
  if (window.originals.picker) window.showOpenFilePicker = window.originals.picker;
  else delete window.showOpenFilePicker;
  URL.createObjectURL = window.originals.objectURL;
  delete window.originals;
});

// Presses Space on the focused cheat button: it must then read "OK!" and be pressed while armed,
// and its name again once disarmed.
async function pressCheat(cheat, armed) {
  await browser.keys(' ');
  const button = await focusedControl();
  check(button.text === (armed ? 'OK!' : cheat.name) && button.pressed === String(armed),
    `${cheat.name} ${armed ? 'armed' : 'disarmed'} reads "${button.text}", pressed ${button.pressed}`);
}

// Walks the editor's tab order from its first control by keyboard, typing a digit into each field
// box, arming each cheat and choosing the list's first entry, round to the first control again
// (and Shift+Tab back to the last); gives the edits as edit_state takes them.
async function editByKeyboard(id, description) {
  await evaluate((editor) => { const e = window.korvalla.editors.get(editor); e.control(e.layout.tabOrder[0]).focus(); }, id);
  const edits = [];
  for (let step = 0; step < description.layout.tabOrder.length; step += 1) {
    const focused = await focusedControl();
    check(focused && focused.control === description.layout.tabOrder[step],
      `step ${step} of the tab order reached ${JSON.stringify(focused)}, not ${description.layout.tabOrder[step]}`);
    const field = description.fields.findIndex((f) => f.control === focused.control);
    const cheat = description.cheats.find((c) => c.control === focused.control);
    if (field >= 0) {
      const digit = String((field * 3 + 4) % 10);
      await browser.keys('Control+a', digit);
      edits.push(`${focused.control}=${digit}`);
    } else if (cheat) {
      await pressCheat(cheat, true);
      edits.push(focused.control);
    } else if (description.choice && focused.control === description.choice.control) {
      await browser.keys('ArrowDown');
      const chosen = await evaluate(() => document.activeElement.value);
      check(chosen === description.choice.entries[0], `ArrowDown chose "${chosen}"`);
      edits.push(`${focused.control}=${chosen}`);
    }
    await browser.keys('Tab');
  }
  const [first, last] = [description.layout.tabOrder[0], description.layout.tabOrder.at(-1)];
  const round = await focusedControl();
  check(round && round.control === first, `Tab from the last control reached ${JSON.stringify(round)}, not ${first}`);
  await browser.keys('Shift+Tab');
  const back = await focusedControl();
  check(back && back.control === last, `Shift+Tab from the first control reached ${JSON.stringify(back)}, not ${last}`);
  return edits;
}

await browser.goto(address);
await waitFor('the page', ready);

async function exitEditors() {
  await browser.keys('Alt+f', 'x');
  await waitFor('the editors closing', () => evaluate(() => window.korvalla.editors.size === 0));
}

// Each case: [name, test].
const cases = [];
const editors = await evaluate(() => window.korvalla.windows.editors);
const plainNes = Buffer.alloc(0x2800, 0).map((_, i) => (i * 7 + 3) & 0xff);
const plainSnes = Buffer.alloc(0xC13 + 0x20000, 0).map((_, i) => (i * 5 + 1) & 0xff);
const states = [
  ['nesticle.ss0', 'NES', plainNes, ''], ['zsnes.zs1', 'SNES', plainSnes, ''],
  ['fceux.fc0', 'NES', null, 'FCEUX'], ['mednafen-nes.mc0', 'NES', null, 'Mednafen'],
  ['nestopia-core.nst', 'NES', null, 'Nestopia'], ['retroarch-nestopia.state', 'NES', null, 'RetroArch with Nestopia'],
  ['fceumm-core.fcs', 'NES', null, 'FCEUmm'], ['mednafen-snes.mca', 'SNES', null, 'Mednafen'],
  ['mednafen-snes-faust.mca', 'SNES', null, 'Mednafen'], ['retroarch-bsnes-mercury.state', 'SNES', null, 'RetroArch with bsnes-mercury'],
  ['snes9x.000', 'SNES', null, 'snes9x'], ['retroarch-snes9x.state', 'SNES', null, 'RetroArch with snes9x'],
].map(([name, console, bytes, format]) => ({ name, console, bytes: bytes ?? readFileSync(join(fixtures, name)), format }));

for (const editor of editors) {
  for (const state of states.filter((s) => s.console === editor.console)) {
    cases.push([`${editor.id} edits ${state.name}`, async () => {
      await openEditor(editor.id);
      await dropFile(editor.id, state.name, state.bytes);
      await waitFor('the load', () => loaded(editor.id));
      check(!(await undoOffered(editor.id)), 'Undo Save was offered before any save');
      const edits = await editByKeyboard(editor.id, editor);
      await watchDownloads();
      await browser.keys('Control+s');
      const saved = await answerBox('Saved!');
      check(saved.title === editor.caption && saved.text[0] === 'Saved!' && saved.icon === 'warning', `the box was ${JSON.stringify(saved)}`);
      check(saved.text[1].startsWith(state.format ? `${state.name}\n(${state.format} save state)` : state.name), `the box named ${JSON.stringify(saved.text[1])}`);
      // A dropped file has no handle to write through: the box says where the state went.
      check(saved.text[1].includes(`downloaded as "${state.name}"`), `the box did not say the state was downloaded: ${JSON.stringify(saved.text[1])}`);
      const focused = await focusedControl();
      check(focused && focused.editor === editor.id, `the focus went to ${JSON.stringify(focused)} after the box`);
      const native = nativeEdit(editor.id, state.name, state.bytes, edits);
      check(native.status === 0, `the native engine failed: ${native.message}`);
      const written = await engineBytes(editor.id);
      check(written.equals(native.bytes), `the page wrote ${written.length} bytes that differ from the native engine's ${native.bytes.length}`);
      const downloaded = await downloads();
      check(downloaded.length === 1 && downloaded[0].name === state.name && downloaded[0].bytes.equals(native.bytes),
        `the save downloaded ${JSON.stringify(downloaded.map((d) => [d.name, d.bytes.length]))}, not the native engine's bytes as ${state.name}`);
      check(await undoOffered(editor.id), 'Undo Save was not offered after the save');
      await browser.keys('Alt+f', 'u');
      const undone = await answerBox('undo');
      check(undone.title === editor.caption && undone.text[0] === 'The last save was undone.' && undone.text[1] === saved.text[1] &&
        undone.icon === 'information', `the undo said ${JSON.stringify(undone)}`);
      check((await engineBytes(editor.id)).equals(state.bytes), 'the undo did not give back the original bytes');
      check(!(await undoOffered(editor.id)), 'Undo Save was offered again after the undo');
      const [, undoneDownload, ...more] = await downloads();
      check(undoneDownload && !more.length && undoneDownload.name === state.name && undoneDownload.bytes.equals(state.bytes),
        'the undo did not download the original bytes');
      await exitEditors();
    }]);
  }
}

// Refusals, in the native engine's words.
for (const [name, editorId, bytes] of [
  ['a SNES state in a NES editor', 'Nes1', readFileSync(join(fixtures, 'snes9x.000'))],
  ['a NES state in a SNES editor', 'Snes2', readFileSync(join(fixtures, 'retroarch-nestopia.state'))],
  ['a damaged state', 'Nes2', readFileSync(join(fixtures, 'fceux.fc0')).subarray(0, 400)],
]) {
  cases.push([`${name} is refused`, async () => {
    const file = 'refused.state';
    // After a file of the editor's own console: the refusal leaves nothing of it in the boxes.
    const own = editors.find((editor) => editor.id === editorId).console;
    const before = states.find((s) => s.console === own);
    await openEditor(editorId);
    await dropFile(editorId, before.name, before.bytes);
    await waitFor('the first load', () => loaded(editorId));
    check((await fieldValues(editorId)).some((value) => value !== ''), `${before.name} filled no box`);
    await dropFile(editorId, file, bytes);
    const box = await answerBox('refusal');
    const native = nativeEdit(editorId, file, bytes, []);
    check(native.status === 1, 'the native engine took the file');
    check(box.icon === 'critical' && box.text[0] === native.message, `the box said ${JSON.stringify(box.text)}, the native engine "${native.message}"`);
    check(!(await loaded(editorId)), 'the refused file became the current one');
    const left = await fieldValues(editorId);
    check(left.every((value) => value === ''), `the boxes kept ${JSON.stringify(left)} from ${before.name}`);
    await exitEditors();
  }]);
}

// Two editors with files of the same name each save into their own: the second load does not
// change what the first one writes, nor the second one's save what the first one's undo puts back.
cases.push(['two editors with files of the same name keep them apart', async () => {
  const name = 'quick.state';
  const [nes, other] = [states.find((s) => s.name === 'fceux.fc0'), states.find((s) => s.name === 'retroarch-nestopia.state')];
  await openEditor('Nes1');
  await dropFile('Nes1', name, nes.bytes);
  await waitFor('the first load', () => loaded('Nes1'));
  await openEditor('Nes2');
  await dropFile('Nes2', name, other.bytes);
  await waitFor('the second load', () => loaded('Nes2'));
  await evaluate(() => window.korvalla.editors.get('Nes1').control('Text1').focus());
  await browser.keys('Control+a', '5', 'Control+s');
  await answerBox('Saved!');
  const native = nativeEdit('Nes1', name, nes.bytes, ['Text1=5']);
  check((await engineBytes('Nes1')).equals(native.bytes), "the first editor's save went into the other file");
  await evaluate(() => window.korvalla.editors.get('Nes2').control('Text1').focus());
  await browser.keys('Control+a', '6', 'Control+s');
  await answerBox('Saved!');
  await watchDownloads();
  for (const [id, bytes] of [['Nes1', nes.bytes], ['Nes2', other.bytes]]) {
    await evaluate((editor) => window.korvalla.editors.get(editor).control('Text1').focus(), id);
    await browser.keys('Alt+f', 'u');
    const undone = await answerBox(`${id}'s undo`);
    check(undone.text[0] === 'The last save was undone.', `${id}'s undo said ${JSON.stringify(undone.text)}`);
  }
  const undone = await downloads();
  check(undone.length === 2 && undone[0].bytes.equals(nes.bytes) && undone[1].bytes.equals(other.bytes),
    `the undos downloaded ${JSON.stringify(undone.map((d) => [d.name, d.bytes.length]))}, not each editor's own file as loaded`);
  await exitEditors();
}]);

// A save straight after a load, each cheat armed and disarmed again, writes the file as the native
// engine does with nothing edited: the boxes show the values the file holds. Each value shows
// whole in its box, 255 too (a file of 0xFF bytes).
for (const editor of editors) {
  cases.push([`${editor.id} saves unedited what it loaded`, async () => {
    const own = states.filter((s) => s.console === editor.console);
    const full = { name: `full${own[0].name.slice(own[0].name.indexOf('.'))}`, bytes: Buffer.alloc(own[0].bytes.length, 0xff) };
    await openEditor(editor.id);
    for (const state of [own[0], own[1], full]) {
      await dropFile(editor.id, state.name, state.bytes);
      await waitFor(`the load of ${state.name}`, () => evaluate((id, name) => {
        const e = window.korvalla.editors.get(id);
        return !!e.file && e.file.name === name && !e.busy;
      }, editor.id, state.name));
      const shown = await evaluate((id) => window.korvalla.editors.get(id).fieldBoxes.map((box) =>
        ({ value: box.value, whole: box.scrollWidth <= box.clientWidth })), editor.id);
      check(shown.every((box) => box.whole && (state !== full || box.value === '255')), `${state.name} shows ${JSON.stringify(shown)}`);
      for (const cheat of editor.cheats) {
        await evaluate((id, control) => window.korvalla.editors.get(id).control(control).focus(), editor.id, cheat.control);
        await pressCheat(cheat, true);
        await pressCheat(cheat, false);
      }
      await watchDownloads();
      await browser.keys('Control+s');
      await answerBox('Saved!');
      const native = nativeEdit(editor.id, state.name, state.bytes, []);
      const downloaded = await downloads();
      check(downloaded.length === 1 && downloaded[0].bytes.equals(native.bytes),
        `the unedited save of ${state.name} downloaded other bytes than the native engine writes`);
    }
    await exitEditors();
  }]);
}

// The list's choice, made by keyboard, stays through the load of another file, as on the desktop,
// and its save writes it.
cases.push(["Nes4's list keeps its choice through a load", async () => {
  const nes4 = editors.find((e) => e.id === 'Nes4');
  const { control, entries } = nes4.choice;
  await openEditor('Nes4');
  await dropFile('Nes4', states[0].name, states[0].bytes);
  await waitFor('the first load', () => loaded('Nes4'));
  await evaluate((list) => window.korvalla.editors.get('Nes4').control(list).focus(), control);
  await browser.keys('ArrowDown', 'ArrowDown', 'ArrowDown');
  const state = states.find((s) => s.name === 'fceux.fc0');
  await dropFile('Nes4', state.name, state.bytes);
  await waitFor('the second load', () => evaluate(() => window.korvalla.editors.get('Nes4').file?.name === 'fceux.fc0'));
  const shown = await evaluate((list) => window.korvalla.editors.get('Nes4').control(list).value, control);
  check(shown === entries[2], `the list shows "${shown}", not "${entries[2]}"`);
  await watchDownloads();
  await browser.keys('Control+s');
  await answerBox('Saved!');
  const [download] = await downloads();
  check(download && download.bytes.equals(nativeEdit('Nes4', state.name, state.bytes, [`${control}=${entries[2]}`]).bytes),
    'the save wrote other bytes than the native engine with the choice');
  await exitEditors();
}]);

// A box takes one typed digit: a value is typed over or shortened, never lengthened; a box that
// holds no number from 0 to 255 keeps Save! from writing anything, in the native engine's words.
// Save! by its button (Space), Ctrl+S, or Cmd+S as on a Mac.
for (const [keys, value, save] of [
  [['End', 'Backspace'], '25', ' '],
  [['End', '5'], '255', 'Control+s'],
  [['End', 'ArrowLeft', 'Backspace'], '25', ' '],
  [['End', 'Shift+ArrowLeft', '0'], '255', 'Control+s'],
  [['End', 'Shift+ArrowLeft', 'Shift+ArrowLeft', '9'], '255', 'Control+s'],
  [['Control+a', '1', '2'], '1', 'Meta+s'],
  [['Control+a', 'x'], 'x', ' '],
  [['Control+a', 'Backspace'], '', 'Control+s'],
]) {
  cases.push([`255 and ${keys.join(' ')} reads "${value}" and saves by ${save === ' ' ? 'the button' : save}`, async () => {
    const name = 'full.ss0';
    const full = Buffer.alloc(plainNes.length, 0xff);
    await openEditor('Nes1');
    await dropFile('Nes1', name, full);
    await waitFor('the load', () => loaded('Nes1'));
    await evaluate(() => window.korvalla.editors.get('Nes1').control('Text1').focus());
    await browser.keys(...keys);
    const [typed] = await fieldValues('Nes1');
    check(typed === value, `the box reads "${typed}"`);
    if (save === ' ') await evaluate(() => { const e = window.korvalla.editors.get('Nes1'); e.control(e.layout.saveButton).focus(); });
    await watchDownloads();
    await browser.keys(save);
    const native = nativeEdit('Nes1', name, full, [`Text1=${value}`]);
    const box = await answerBox(native.status === 0 ? 'Saved!' : 'refusal');
    const downloaded = await downloads();
    if (native.status === 0) {
      check(box.text[0] === 'Saved!' && downloaded.length === 1 && downloaded[0].bytes.equals(native.bytes),
        `the box said ${JSON.stringify(box.text)}; ${downloaded.length} downloads, not the native engine's bytes`);
    } else {
      check(box.icon === 'critical' && box.text.length === 1 && box.text[0] === native.message && !downloaded.length,
        `the box said ${JSON.stringify(box.text)}, the native engine "${native.message}"; ${downloaded.length} downloads`);
      check(!(await undoOffered('Nes1')), 'Undo Save was offered after a save that wrote nothing');
    }
    await exitEditors();
  }]);
}

// A drop of two files, or of a folder, loads nothing, and the file loaded before stays, as on the
// desktop.
const fceuxBytes = states.find((s) => s.name === 'fceux.fc0').bytes;
for (const [name, files, handle] of [
  ['a drop of two files loads neither', [['one.fc0', fceuxBytes], ['two.fc0', fceuxBytes]], null],
  ['a dropped folder loads nothing', [['saves', new Uint8Array(0)]], 'folder'],
]) {
  cases.push([name, async () => {
    await openEditor('Nes2');
    await dropFile('Nes2', states[0].name, states[0].bytes);
    await waitFor('the first load', () => loaded('Nes2'));
    const before = await fieldValues('Nes2');
    await dropFiles('Nes2', files, handle);
    const box = await actionEnd('Nes2');
    check(!box, `the drop said ${JSON.stringify(box)}`);
    const current = await evaluate(() => window.korvalla.editors.get('Nes2').file?.name);
    const after = await fieldValues('Nes2');
    check(current === states[0].name && after.join() === before.join(), `the drop left ${current} showing ${JSON.stringify(after)}`);
    await exitEditors();
  }]);
}

// Help! (Alt+F, Right along the menu bar, Enter) shows the game's plea, titled with the program's
// name, and the focus comes back to the box it left.
for (const id of ['Nes1', 'Snes1']) {
  cases.push([`${id}'s Help! shows its text`, async () => {
    await openEditor(id);
    await evaluate((editor) => window.korvalla.editors.get(editor).control('Text1').focus(), id);
    await browser.keys('Alt+f', 'ArrowRight', 'Enter');
    const box = await answerBox('Help!');
    check(box.title === 'Korvalla Editor' && box.icon === 'none' && box.text.length === 1 &&
      box.text[0] === 'I need some more offsets for this game, can anybody Help?\r\n', `the box was ${JSON.stringify(box)}`);
    const focused = await focusedControl();
    check(focused && focused.editor === id && focused.control === 'Text1', `the focus went to ${JSON.stringify(focused)}`);
    await exitEditors();
  }]);
}

// The main window's Notes (Alt+F, then Left along the menu bar, round to its end, Enter) say what
// the program is for, titled with its name.
cases.push(["the main window's Notes say what the program is for", async () => {
  await browser.keys('Alt+f', 'ArrowLeft', 'Enter');
  const box = await answerBox('Notes');
  check(box.title === 'Korvalla Editor' && box.icon === 'none' && box.text.length === 1 &&
    box.text[0] === 'This program is for Nesticle and Zsnes Save States.\r\n', `the box was ${JSON.stringify(box)}`);
}]);

// Each editor opened from the main window's Editors menu by keyboard takes the focus at its first
// control, so that the next keys go to it.
cases.push(['an editor opened by keyboard takes the focus', async () => {
  const { submenus } = await evaluate(() => window.korvalla.windows.main);
  for (const [i, submenu] of submenus.entries()) {
    for (const [j, entry] of submenu.entries.entries()) {
      await browser.keys('Alt+e', ...Array(i).fill('ArrowDown'), 'ArrowRight', ...Array(j).fill('ArrowDown'), 'Enter');
      const first = editors.find((e) => e.id === entry.editor).layout.tabOrder[0];
      const focused = await waitFor(`the focus in ${entry.editor}`, async () => {
        const now = await focusedControl();
        return now && now.editor === entry.editor && now;
      });
      check(focused.control === first, `${entry.editor} opened with the focus on ${focused.control}, not ${first}`);
      await exitEditors();
    }
  }
}]);

// A name with a character that would reorder, hide or break it shows that character as its code in
// the boxes, as on the desktop, so that two names never look alike; the download keeps the name.
cases.push(['a name that would reorder or break shows its codes', async () => {
  const reordered = 'quick\u202Eetats.ss0';
  const shown = 'quick<U+202E>etats.ss0';
  await openEditor('Nes1');
  await dropFile('Nes1', reordered, plainNes);
  await waitFor('the load', () => loaded('Nes1'));
  await watchDownloads();
  await browser.keys('Control+s');
  const saved = await answerBox('Saved!');
  const downloaded = await downloads();
  check(saved.text[1].startsWith(`${shown}\n`) && saved.text[1].includes(`downloaded as "${shown}"`) && !saved.text[1].includes('\u202E'),
    `the box said ${JSON.stringify(saved.text)}`);
  check(downloaded.length === 1 && downloaded[0].name === reordered, `the save downloaded ${JSON.stringify(downloaded.map((d) => d.name))}`);
  const broken = 'line\u2028break.fc0';
  const damaged = readFileSync(join(fixtures, 'fceux.fc0')).subarray(0, 400);
  await dropFile('Nes1', broken, damaged);
  const refusal = await answerBox('refusal');
  const native = nativeEdit('Nes1', broken, damaged, []);
  const expected = native.message.replaceAll('\u2028', '<U+2028>');
  check(native.status === 1 && native.message.includes(broken) && refusal.text[0] === expected,
    `the box said ${JSON.stringify(refusal.text)}, not ${JSON.stringify(expected)}`);
  await exitEditors();
}]);

// A file chosen by Ctrl+O where the browser has the File System Access API: written in place
// where its handle can write, else downloaded; a write that fails says why, and never "Saved!".
const chosen = 'chosen.ss0';
const noSpace = `Could not write to "${chosen}": There is not enough space on the disk.`;
for (const [name, options, outcome] of [
  ['a chosen file is saved in place', {}, 'in place'],
  ['a chosen file whose handle cannot write is downloaded', { writable: false }, 'download'],
  ['a refused permission to write is shown', { fails: 'permission' }, `Could not write to "${chosen}": the browser was not allowed to write to it`],
  ['a write that fails is shown', { fails: 'write' }, noSpace],
  ['a write that fails as it is closed is shown', { fails: 'close' }, noSpace],
  ['a download that fails is shown', { writable: false, fails: 'download' }, noSpace],
]) {
  cases.push([name, async () => {
    await openEditor('Nes1');
    await watchDownloads();
    await offerFile(chosen, plainNes, options);
    try {
      await evaluate(() => window.korvalla.editors.get('Nes1').control('Text1').focus());
      await browser.keys('Control+o');
      await waitFor('the load', () => loaded('Nes1'));
      await evaluate(() => window.korvalla.editors.get('Nes1').control('Text1').focus());
      await browser.keys('Control+a', '7', 'Control+s');
      const saves = outcome === 'in place' || outcome === 'download';
      const box = await answerBox(saves ? 'Saved!' : 'failure');
      // The save has ended with that one box.
      await waitFor('the save to end', () => evaluate(() => !window.korvalla.editors.get('Nes1').busy));
      const after = await shownBox();
      check(!after, `another box followed: ${JSON.stringify(after)}`);
      const native = nativeEdit('Nes1', chosen, plainNes, ['Text1=7']).bytes;
      const [inFile, downloaded] = [await offeredBytes(), await downloads()];
      const seen = `the box said ${JSON.stringify(box.text)}; the file holds ${inFile.equals(native) ? 'the save' : inFile.equals(plainNes) ? 'its bytes before' : 'other bytes'}; ` +
        `downloaded ${JSON.stringify(downloaded.map((d) => [d.name, d.bytes.equals(native)]))}`;
      if (!saves) {
        check(box.icon === 'critical' && box.text.length === 1 && box.text[0] === outcome && inFile.equals(plainNes) && !downloaded.length, seen);
      } else if (outcome === 'in place') {
        check(box.text[0] === 'Saved!' && !box.text[1].includes('downloaded') && inFile.equals(native) && !downloaded.length, seen);
      } else {
        check(box.text[0] === 'Saved!' && box.text[1].includes(`downloaded as "${chosen}"`) && inFile.equals(plainNes) &&
          downloaded.length === 1 && downloaded[0].name === chosen && downloaded[0].bytes.equals(native), seen);
      }
      // A failed write leaves no copy of the browser's beside the file, and no undo of a save
      // that never reached it.
      check((await evaluate(() => window.offered.open)) === 0, "the browser's copy of the file was left beside it");
      check((await undoOffered('Nes1')) === saves, `Undo Save was ${saves ? 'not ' : ''}offered after ${JSON.stringify(box.text[0])}`);
    } finally {
      await restoreBrowser();
    }
    await exitEditors();
  }]);
}

// Where the browser gives a dropped file's handle, the file is written in place, as a chosen one is.
cases.push(['a file dropped with its handle is saved in place', async () => {
  await openEditor('Nes1');
  await watchDownloads();
  await offerFile(chosen, plainNes);
  try {
    await dropFiles('Nes1', [[chosen, plainNes]], 'offered');
    await waitFor('the load', () => loaded('Nes1'));
    await browser.keys('Control+a', '7', 'Control+s');
    const box = await answerBox('Saved!');
    const inFile = await offeredBytes();
    check(box.text[0] === 'Saved!' && !box.text[1].includes('downloaded') && !(await downloads()).length &&
      inFile.equals(nativeEdit('Nes1', chosen, plainNes, ['Text1=7']).bytes), `the box said ${JSON.stringify(box.text)}, and the file was not written`);
  } finally {
    await restoreBrowser();
  }
  await exitEditors();
}]);

// Ctrl+S again while the browser's prompt for the first save is up does nothing: one read of the
// file, one prompt, one write and one Saved! box.
cases.push(['a second save while the prompt is up does nothing', async () => {
  await openEditor('Nes1');
  await offerFile(chosen, plainNes, { held: true });
  try {
    await browser.keys('Control+o');
    await waitFor('the load', () => loaded('Nes1'));
    await evaluate(() => window.korvalla.editors.get('Nes1').control('Text1').focus());
    await browser.keys('Control+a', '7', 'Control+s');
    await waitFor('the prompt', () => evaluate(() => window.offered.prompts === 1));
    const reads = await evaluate(() => window.offered.reads);
    await browser.keys('Control+s');
    const again = await evaluate(() => ({ reads: window.offered.reads, prompts: window.offered.prompts }));
    await evaluate(() => window.offered.release());
    const box = await answerBox('Saved!');
    check(box.text[0] === 'Saved!' && again.reads === reads && again.prompts === 1,
      `the box said ${JSON.stringify(box.text)}; the second Ctrl+S read the file ${again.reads - reads} times more`);
    const after = await actionEnd('Nes1');
    check(!after, `another box followed: ${JSON.stringify(after)}`);
    check((await offeredBytes()).equals(nativeEdit('Nes1', chosen, plainNes, ['Text1=7']).bytes), 'the file holds other bytes than the native engine writes');
  } finally {
    await restoreBrowser();
  }
  await exitEditors();
}]);

// A large file dropped on another editor, for which the engine takes more memory, leaves this
// editor's copy of its download whole: the undo still puts back the file as loaded.
cases.push(['a large file in another editor leaves a download whole', async () => {
  await openEditor('Nes1');
  await dropFile('Nes1', states[0].name, states[0].bytes);
  await waitFor('the load', () => loaded('Nes1'));
  await browser.keys('Control+a', '5', 'Control+s');
  await answerBox('Saved!');
  await openEditor('Nes2');
  await evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(48 << 20)], 'large.ss0'));
    const target = document.querySelector('[data-editor="Nes2"] .client');
    for (const type of ['dragover', 'drop']) target.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
  });
  await waitFor('the large load', () => loaded('Nes2'), 30);
  await watchDownloads();
  await evaluate(() => window.korvalla.editors.get('Nes1').control('Text1').focus());
  await browser.keys('Alt+f', 'u');
  const undone = await answerBox('undo');
  const downloaded = await downloads();
  check(undone.text[0] === 'The last save was undone.' && downloaded.length === 1 && downloaded[0].bytes.equals(states[0].bytes),
    `the undo said ${JSON.stringify(undone.text)} and downloaded ${JSON.stringify(downloaded.map((d) => d.bytes.length))} bytes`);
  await exitEditors();
}]);

// A load cancelled in the chooser forgets the file loaded before: Save! then writes nothing and
// says nothing, and Undo Save is not offered.
cases.push(['a cancelled load forgets the file', async () => {
  await openEditor('Nes1');
  await dropFile('Nes1', states[0].name, states[0].bytes);
  await waitFor('the first load', () => loaded('Nes1'));
  await offerFile(chosen, plainNes, { fails: 'choice' });
  try {
    await browser.keys('Control+o');
    const box = await actionEnd('Nes1');
    check(!box, `the cancelled load said ${JSON.stringify(box)}`);
  } finally {
    await restoreBrowser();
  }
  check(!(await loaded('Nes1')), 'the file loaded before is still current');
  await watchDownloads();
  await browser.keys('Control+s');
  const box = await actionEnd('Nes1');
  check(!box, `Save! said ${JSON.stringify(box)}`);
  check(!(await downloads()).length, 'Save! downloaded a file');
  check(!(await undoOffered('Nes1')), 'Undo Save was offered');
  await exitEditors();
}]);

// A chosen file that cannot be read is refused: no file is current, and nothing of the file
// before stays in the boxes.
cases.push(['a file that cannot be read is refused', async () => {
  await openEditor('Nes1');
  await dropFile('Nes1', states[0].name, states[0].bytes);
  await waitFor('the first load', () => loaded('Nes1'));
  check((await fieldValues('Nes1')).some((value) => value !== ''), `${states[0].name} filled no box`);
  await offerFile(chosen, plainNes, { fails: 'read' });
  try {
    await evaluate(() => window.korvalla.editors.get('Nes1').control('Text1').focus());
    await browser.keys('Control+o');
    const box = await answerBox('refusal');
    check(box.icon === 'critical' && box.text[0] === `Could not open "${chosen}": The file could not be read.`, `the box said ${JSON.stringify(box.text)}`);
  } finally {
    await restoreBrowser();
  }
  await waitFor('the load to end', () => evaluate(() => !window.korvalla.editors.get('Nes1').busy));
  check(!(await loaded('Nes1')), 'a file is still current');
  const left = await fieldValues('Nes1');
  check(left.every((value) => value === ''), `the boxes kept ${JSON.stringify(left)} from ${states[0].name}`);
  await exitEditors();
}]);

// The windows as their layouts place them, in pixels.
cases.push(['every window keeps to its layout', async () => {
  for (const editor of editors) {
    await openEditor(editor.id);
    const boxes = await evaluate((id) => {
      const client = document.querySelector(`[data-editor="${id}"] .client`);
      const origin = client.getBoundingClientRect();
      const controls = {};
      for (const element of client.querySelectorAll('[data-control]')) {
        const r = element.getBoundingClientRect();
        controls[element.dataset.control] = [r.left - origin.left, r.top - origin.top, r.width, r.height].map(Math.round);
      }
      return { client: [Math.round(origin.width), Math.round(origin.height)], controls };
    }, editor.id);
    const px = (t) => Math.trunc(t / 15);
    check(boxes.client.join() === [px(editor.layout.width), px(editor.layout.height)].join(), `${editor.id}'s client area is ${boxes.client}`);
    for (const control of editor.layout.controls)
      check((boxes.controls[control.name] || []).join() === control.place.map(px).join(),
        `${editor.id}'s ${control.name} is at ${boxes.controls[control.name]}, not ${control.place.map(px)}`);
  }
  await exitEditors();
}]);

// At 200 % zoom (half the page's width in CSS pixels) each editor, shown alone, fits across it.
cases.push(['at 200 % zoom each editor fits the page', async () => {
  await browser.setViewport(512, 384);
  try {
    for (const editor of editors) {
      await openEditor(editor.id);
      const fit = await evaluate((id) => {
        const frame = document.querySelector(`[data-editor="${id}"]`).getBoundingClientRect();
        const shown = [...document.querySelectorAll('.window')].filter((w) => getComputedStyle(w).display !== 'none');
        return { right: frame.right, left: frame.left, width: document.documentElement.clientWidth, shown: shown.length };
      }, editor.id);
      check(fit.left >= 0 && fit.right <= fit.width + 0.5, `${editor.id} spans ${fit.left} to ${fit.right} of ${fit.width} pixels`);
      check(fit.shown === 1, `${fit.shown} windows show at once`);
    }
  } finally {
    await browser.setViewport(1024, 768);
  }
  await exitEditors();
}]);

// axe-core finds nothing wrong with the main window, an editor of each kind, or a box.
cases.push(['the page passes an accessibility check', async () => {
  await evaluate(() => new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'axe.min.js';
    script.onload = resolve;
    script.onerror = () => reject(new Error('axe-core did not load'));
    document.head.append(script);
  }));
  const audit = () => evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
  });
  const found = [...await audit()];
  for (const editor of editors) {
    await openEditor(editor.id);
    found.push(...await audit());
  }
  await browser.keys('Alt+f', 'x');
  await evaluate(() => document.querySelector('[data-name="note"]').click());
  await waitFor('the notes box', shownBox);
  found.push(...await audit());
  await browser.keys('Enter');
  check(found.length === 0, [...new Set(found)].join('; '));
}]);

// Where the browser offers the origin-private file system's writable files, a save writes the
// file itself, and its undo too; a file changed since is not undone.
const hasWritableFiles = await evaluate(async () => !!(navigator.storage && navigator.storage.getDirectory &&
  window.FileSystemFileHandle && 'createWritable' in FileSystemFileHandle.prototype));
if (hasWritableFiles) {
  cases.push(['a save writes the file in place, and its undo too', async () => {
    const state = states.find((s) => s.name === 'retroarch-snes9x.state');
    const editor = editors.find((e) => e.id === 'Snes2');
    await openEditor('Snes2');
    const opfs = (script, ...args) => evaluate(script, ...args);
    await opfs(async (name, data) => {
      const folder = await navigator.storage.getDirectory();
      const handle = await folder.getFileHandle(name, { create: true });
      const writable = await handle.createWritable();
      await writable.write(Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
      await writable.close();
      const { ChosenFile } = await import('./files.js');
      await window.korvalla.editors.get('Snes2').load(new ChosenFile(name, { handle }));
    }, state.name, base64(state.bytes));
    await waitFor('the load', () => loaded('Snes2'));
    const edits = await editByKeyboard('Snes2', editor);
    await browser.keys('Control+s');
    const saved = await answerBox('Saved!');
    check(!saved.text[1].includes('downloaded'), `a save in place said ${JSON.stringify(saved.text)}`);
    const inFile = async () => Buffer.from(await opfs(async (name) => {
      const file = await (await (await navigator.storage.getDirectory()).getFileHandle(name)).getFile();
      const bytes = new Uint8Array(await file.arrayBuffer());
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text);
    }, state.name), 'base64');
    check((await inFile()).equals(nativeEdit('Snes2', state.name, state.bytes, edits).bytes), 'the file holds other bytes than the native engine writes');
    await browser.keys('Alt+f', 'u');
    await answerBox('undo');
    check((await inFile()).equals(state.bytes), 'the undo did not put the file back');

    // Saved again, then changed by another program: the undo is refused and the file stays.
    await browser.keys('Control+s');
    await answerBox('Saved!');
    await opfs(async (name) => {
      const handle = await (await navigator.storage.getDirectory()).getFileHandle(name);
      const writable = await handle.createWritable({ keepExistingData: true });
      await writable.write({ type: 'write', position: 0, data: new Uint8Array([0x52]) });
      await writable.close();
    }, state.name);
    const changed = await inFile();
    await browser.keys('Alt+f', 'u');
    const refused = await answerBox('refused undo');
    check(refused.icon === 'critical' && /changed/.test(refused.text[0]), `the undo said ${JSON.stringify(refused.text)}`);
    check((await inFile()).equals(changed), 'the refused undo changed the file');
    await exitEditors();
  }]);
}

// Last: with the server stopped, the page starts again from what its service worker kept.
cases.push(['the page works offline once visited', async () => {
  await waitFor('the service worker', () => evaluate(() => !!navigator.serviceWorker && !!navigator.serviceWorker.controller), 20);
  server.kill();
  await new Promise((r) => server.once('exit', r));
  await browser.goto(address);
  await waitFor('the page offline', ready, 20);
  await openEditor('Nes1');
  await dropFile('Nes1', states[0].name, states[0].bytes);
  await waitFor('the load offline', () => loaded('Nes1'));
}]);

// Ctrl+O opens the system's file chooser, a path typed there loads, and Save! writes the file in
// place once the browser's prompt is answered; the undo puts it back.
const headedCases = [['a file chosen in the system dialog is saved in place', async () => {
  const path = join(process.env.HOME, 'chosen.ss0');
  writeFileSync(path, plainNes);
  const xdotool = (...args) => spawnSync('xdotool', args, { encoding: 'utf8' });
  const chooser = () => xdotool('search', '--name', '^Select a file').stdout.trim().split('\n')[0];
  await openEditor('Nes1');
  await evaluate(() => window.korvalla.editors.get('Nes1').control('Text1').focus());
  await browser.keys('Control+o');
  const dialog = await waitFor('the file chooser', async () => chooser());
  xdotool('windowfocus', '--sync', dialog);
  xdotool('type', '--delay', '10', path);  // a typed "/" opens the chooser's location entry
  xdotool('key', 'alt+o');                 // "_Open"
  await waitFor('the load', () => loaded('Nes1'));
  const inPlace = await evaluate(() => window.korvalla.editors.get('Nes1').file.inPlace);
  check(inPlace, 'the chosen file cannot be written in place');
  await evaluate(() => window.korvalla.editors.get('Nes1').control('Text1').focus());
  // The prompt is drawn inside the browser's window, below its toolbar: it has shown once that
  // band of the screen differs from what it was before the save.
  const band = () => spawnSync('import', ['-window', 'root', '-crop', '1024x160+0+90', 'rgb:-']).stdout.toString('base64');
  const before = band();
  await browser.keys('Control+a', '7', 'Control+s');
  // Drawn, and the same in two looks running, unlike `than`.
  const drawnAnew = async (what, than) => {
    let last = than;
    return waitFor(what, async () => {
      const now = band();
      const settled = now !== than && now === last;
      last = now;
      return settled && now;
    });
  };
  const prompt = await drawnAnew('the permission prompt', before);
  // Its first button, Cancel, has the focus; Tab takes it to the one that lets the page save.
  xdotool('key', 'Tab');
  const focusedOnSave = await drawnAnew('the focus on "Save changes"', prompt);
  // A Return that comes while the button still takes its focus is lost: pressed again while the
  // prompt still shows so.
  await waitFor('the prompt answered', async () => {
    if (band() === focusedOnSave) xdotool('key', 'Return');
    for (const end = Date.now() + 1000; Date.now() < end; await new Promise((r) => setTimeout(r, 50)))
      if (await shownBox()) return true;
    return false;
  });
  const saved = await answerBox('Saved!');
  check(saved.text[0] === 'Saved!' && !saved.text[1].includes('downloaded'), `the box said ${JSON.stringify(saved.text)}`);
  const native = nativeEdit('Nes1', 'chosen.ss0', plainNes, ['Text1=7']);
  check(readFileSync(path).equals(native.bytes), 'the file holds other bytes than the native engine writes');
  await browser.keys('Alt+f', 'u');
  await answerBox('undo');
  check(readFileSync(path).equals(plainNes), 'the undo did not put the file back');
}]];

for (const [name, test] of headed ? headedCases : cases) {
  try {
    const started = Date.now();
    await test();
    passed += 1;
    if (process.env.KORVALLA_TEST_VERBOSE) console.log(`ok ${name} (${Date.now() - started} ms)`);
  } catch (error) {
    fail(name, error.message);
    await browser.screenshot(join(process.env.KORVALLA_TEST_SHOTS || work, `${browserName}-${name.replace(/[^a-z0-9]+/gi, '-')}.png`)).catch(() => {});
    // A fresh page for the next case.
    await browser.goto(address).catch(() => {});
    await waitFor('the page', ready).catch(() => {});
  }
}
await browser.close();
server.kill();
console.log(`${browserName}: ${passed} passed, ${failures.length} failed`);
process.exit(failures.length ? 1 : 0);
