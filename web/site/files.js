// The player's files: chosen with the system's file chooser or dropped on a window, read whole,
// and written back in place where the browser lets a page do so (File System Access), or else
// handed to the player as a download under the file's own name.

// A file the player gave the page: its name, and its handle where it can be written in place.
export class ChosenFile {
  constructor(name, { handle = null, file = null } = {}) {
    this.name = name;
    this.handle = handle;  // a FileSystemFileHandle, or none
    this.file = file;      // the File it was read from, when there is no handle
  }

  get inPlace() { return this.handle !== null && 'createWritable' in this.handle; }

  // The file's bytes and time as they are now.
  async read() {
    const file = this.handle ? await this.handle.getFile() : this.file;
    return { bytes: new Uint8Array(await file.arrayBuffer()), modified: file.lastModified };
  }

  // Writes `bytes` over the file: in place, after the browser's own permission prompt, or as a
  // download. Says which; throws an Error with the browser's reason when the write fails.
  async write(bytes) {
    if (!this.inPlace) {
      download(this.name, bytes);
      return 'download';
    }
    if (this.handle.requestPermission &&
        (await this.handle.requestPermission({ mode: 'readwrite' })) !== 'granted') {
      throw new Error('the browser was not allowed to write to it');
    }
    const writable = await this.handle.createWritable();
    try {
      await writable.write(bytes);
      await writable.close();
    } catch (error) {
      await writable.abort().catch(() => {});
      throw error;
    }
    return 'in place';
  }
}

function download(name, bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

// Shows the system's file chooser; resolves to the chosen file, or null when it was cancelled.
export async function chooseFile() {
  if (window.showOpenFilePicker) {
    try {
      const [handle] = await window.showOpenFilePicker({ multiple: false });
      return new ChosenFile(handle.name, { handle });
    } catch (error) {
      if (error.name === 'AbortError') return null;
      throw error;
    }
  }
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.hidden = true;
    const done = (file) => {
      input.remove();
      resolve(file ? new ChosenFile(file.name, { file }) : null);
    };
    input.addEventListener('change', () => done(input.files[0] || null));
    input.addEventListener('cancel', () => done(null));
    document.body.append(input);
    input.click();
  });
}

// The one file a drop carries, with its handle where the browser gives one; null for anything else.
// Both are asked for at once: the drop's items can be read only while its event is handled.
export async function droppedFile(dataTransfer) {
  const items = [...dataTransfer.items].filter((item) => item.kind === 'file');
  if (items.length !== 1) return null;
  const file = items[0].getAsFile();
  const asking = items[0].getAsFileSystemHandle ? items[0].getAsFileSystemHandle() : Promise.resolve(null);
  const handle = await asking.catch(() => null);
  if (handle && handle.kind === 'file') return new ChosenFile(handle.name, { handle });
  if (handle && handle.kind !== 'file') return null;  // a folder
  return file ? new ChosenFile(file.name, { file }) : null;
}
