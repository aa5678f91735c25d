// Runs a libretro core built to WebAssembly with RetroArch around it (EmulatorJS's builds), in node
// without a browser: the stubs below stand in for what its page would give it.
//   node wasm_core.mjs save CORE_JS ROM FRAMES STATE
//     runs ROM for FRAMES frames and writes the state RetroArch takes of it (its "RASTATE" blocks)
//   node wasm_core.mjs run CORE_JS ROM STATE FRAMES BATTERY
//     loads STATE into ROM, runs FRAMES frames and writes the cartridge's battery RAM
import fs from 'node:fs';
import path from 'node:path';

const [command, coreJs, rom, ...rest] = process.argv.slice(2);
const fail = (why) => { console.error(`wasm_core: ${why}`); process.exit(1); };
if (!['save', 'run'].includes(command) || !coreJs || !rom) fail('usage: save CORE_JS ROM FRAMES STATE | run CORE_JS ROM STATE FRAMES BATTERY');

const ignore = () => {};
const element = () => ({ getContext: () => null, style: {}, addEventListener: ignore, removeEventListener: ignore });
Object.assign(globalThis, {
  window: globalThis, self: globalThis, addEventListener: ignore, removeEventListener: ignore,
  document: { createElement: element, addEventListener: ignore, querySelector: () => null, getElementById: () => null, body: { appendChild: ignore } },
  ResizeObserver: class { observe() {} unobserve() {} disconnect() {} },
  WebGLRenderingContext: class {}, WebGL2RenderingContext: class {},
  screen: { width: 640, height: 480 }, devicePixelRatio: 1, location: { href: 'http://localhost/', search: '' },
  // Frames as fast as they come, not at the display's pace.
  requestAnimationFrame: (run) => setImmediate(() => run(performance.now())), cancelAnimationFrame: ignore,
});

if (!('navigator' in globalThis)) globalThis.navigator = { userAgent: 'node' };  // node 21 has its own

const source = fs.readFileSync(coreJs, 'utf8');
const factory = new Function(`${source}\nreturn EJS_Runtime;`)();
const Module = await factory({
  noInitialRun: true, wasmBinary: fs.readFileSync(coreJs.replace(/\.js$/, '.wasm')), canvas: element(),
  print: ignore, printErr: (line) => { if (process.env.WASM_CORE_LOG) console.error(line); },
});
const game = `/game${path.extname(rom)}`;
Module.FS.writeFile('/retroarch.cfg', 'video_driver = "null"\naudio_driver = "null"\ninput_driver = "null"\n');
Module.FS.writeFile(game, fs.readFileSync(rom));
try {
  Module.callMain(['-c', '/retroarch.cfg', game]);
} catch (error) {
  if (error?.name !== 'ExitStatus') throw error;  // the main loop goes on after main returns
}

const frame = () => Module._get_current_frame_count();
async function runFrames(count) {
  const target = frame() + count, deadline = Date.now() + 30000;
  while (frame() < target) {
    if (Date.now() > deadline) fail(`the core ran ${frame()} frames of ${target} in 30 s`);
    await new Promise((next) => setImmediate(next));
  }
}

if (command === 'save') {
  const [frames, out] = rest;
  await runFrames(Number(frames));
  const [size, at] = Module.UTF8ToString(Module._save_state_info()).split('|').map(Number);
  if (!size) fail('the core gave no state');
  fs.writeFileSync(out, Module.HEAPU8.slice(at, at + size));
} else {
  const [state, frames, battery] = rest;
  await runFrames(2);
  Module.FS.writeFile('/edited.state', fs.readFileSync(state));
  const name = Buffer.from('/edited.state\0');
  const at = Module._malloc(name.length);
  Module.HEAPU8.set(name, at);
  Module._load_state(at, 0);  // says 0 whether or not the core took the state: the battery RAM tells
  Module._free(at);
  await runFrames(Number(frames));
  Module._cmd_savefiles();
  await runFrames(2);
  fs.writeFileSync(battery, Module.FS.readFile(Module.UTF8ToString(Module._save_file_path())));
}
process.exit(0);
