// Starts the page: the engine, then the main window; the editors open from its menu.
import { EditorWindow } from './editor_window.js';
import { MainWindow } from './main_window.js';

async function start() {
  const engine = await KorvallaEngine();  // eslint-disable-line no-undef
  const windows = JSON.parse(engine.describeWindows());
  const editors = new Map();
  const descriptions = new Map(windows.editors.map((e) => [e.id, e]));

  // "Exit" ends every editor, and their files, and leaves the main window.
  const closeEditors = () => {
    for (const editor of editors.values()) editor.close();
    editors.clear();
    main.show();
  };
  const openEditor = (id) => {
    let editor = editors.get(id);
    if (!editor) {
      editor = new EditorWindow(engine, descriptions.get(id), { ...windows, onExit: closeEditors });
      editors.set(id, editor);
    }
    editor.open();
  };
  const main = new MainWindow(windows.main, { twipsPerPixel: windows.twipsPerPixel, openEditor, closeEditors });
  document.getElementById('starting').remove();
  main.show();
  // For tests and tools that drive the page: the open editors, by id.
  window.korvalla = { engine, windows, editors, openEditor };
  document.documentElement.dataset.ready = 'true';
}

if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
start().catch((error) => {
  document.getElementById('starting').textContent = `Korvalla Editor could not start: ${error.message}`;
});
