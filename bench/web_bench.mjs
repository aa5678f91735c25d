// The browser edition's sizes and speed in Debian's Chromium: what the first visit loads,
// gzipped; the page's time until it is ready against an empty page that starts the same wasm; and
// load + edit + save of a few states in the page, against the native engine (same_edit_bench).
// Usage: node web_bench.mjs SITE-FOLDER FIXTURES SAME-EDIT-BENCH WORK
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { openBrowser } from './drivers.mjs';

const [site, fixtures, sameEditBench, work] = process.argv.slice(2);
const rounds = 200;
const gzipped = (file) => gzipSync(readFileSync(file), { level: 9 }).length;
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

const files = [];
const walk = (folder) => {
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) walk(path);
    else files.push(path);
  }
};
walk(site);
const total = files.filter((f) => !f.endsWith('app-256.png')).reduce((sum, f) => sum + gzipped(f), 0);
console.log(`wasm gzipped: ${kib(gzipped(join(site, 'korvalla-engine.wasm')))} (goal 100 KiB)`);
console.log(`first visit, everything gzipped: ${kib(total)} (goal 300 KiB)`);

const served = join(work, 'site');
cpSync(site, served, { recursive: true });
writeFileSync(join(served, 'empty.html'), '<!doctype html><title>empty</title><script src="korvalla-engine.js"></script>' +
  '<script src="empty.js"></script>');
writeFileSync(join(served, 'empty.js'), 'KorvallaEngine().then(() => { document.documentElement.dataset.ready = "true"; });');
const server = spawn('python3', [join(import.meta.dirname ?? '.', 'serve-web.py'), served, '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
const address = await new Promise((resolve) => server.stdout.on('data', (d) => {
  const found = /http:\/\/127\.0\.0\.1:\d+\//.exec(String(d));
  if (found) resolve(found[0]);
}));
const browser = await openBrowser('chromium', { profile: join(work, 'profile') });
const readyTime = async (path) => {
  const times = [];
  for (let i = 0; i < 15; i += 1) {
    await browser.goto('about:blank');
    const start = Date.now();
    await browser.goto(address + path);
    while (!(await browser.evaluate(() => document.documentElement.dataset.ready === 'true'))) await new Promise((r) => setTimeout(r, 2));
    times.push(Date.now() - start);
  }
  return times.sort((a, b) => a - b)[7];
};
const empty = await readyTime('empty.html');
const page = await readyTime('index.html');
console.log(`page ready: ${page} ms, an empty page with the same wasm: ${empty} ms: ${(page / empty).toFixed(2)}x (goal 1.2x)`);

const native = Object.fromEntries(execFileSync(sameEditBench, [fixtures, '/dev/shm', String(rounds)], { encoding: 'utf8' })
  .trim().split('\n').map((line) => line.split(' ')).map(([name, us]) => [name, Number(us)]));
for (const [name, editor] of [['plain-nesticle', 'Nes1'], ['retroarch-snes9x.state', 'Snes2'], ['fceux.fc0', 'Nes1']]) {
  const bytes = name.startsWith('plain') ? Buffer.alloc(0x2800, 3) : readFileSync(join(fixtures, name));
  const us = await browser.evaluate(async (file, id, data, count) => {
    const engine = window.korvalla.engine;
    const input = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    // Timed as a whole: a page's clock counts in steps of up to 0.1 ms.
    const start = performance.now();
    for (let i = 0; i < count; i += 1) {
      const state = new engine.Editor(id);
      state.putFile(file, input, Date.now());
      state.load(file);
      state.setFieldText(0, '7');
      state.save();
      state.fileBytes(file);
      state.delete();
    }
    return ((performance.now() - start) * 1000) / count;
  }, name, editor, bytes.toString('base64'), rounds);
  console.log(`load + edit + save, ${name}: page ${us.toFixed(0)} µs (mean), native ${native[name].toFixed(0)} µs (median): ` +
    `${(us / native[name]).toFixed(2)}x${name.startsWith('plain') ? ' (goal: within 2 ms)' : ' (goal 1.3x)'}`);
}
await browser.close();
server.kill();
