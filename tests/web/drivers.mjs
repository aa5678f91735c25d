// Debian's own browsers, driven through their own remote protocols: Chromium over the DevTools
// protocol and Firefox over WebDriver BiDi (puppeteer-core, which downloads no browser), and
// WebKitGTK's MiniBrowser over W3C WebDriver (WebKitWebDriver, spoken to here directly). Each gives
// the same small page interface: goto, evaluate, keys, screenshot, setViewport, close.
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import puppeteer from 'puppeteer-core';

export const browsers = {
  chromium: '/usr/bin/chromium',
  firefox: '/usr/bin/firefox-esr',
  webkit: '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
};

// Opens `name` with its profile in `profile`; `headed` shows its window on $DISPLAY.
export async function openBrowser(name, { profile, headed = false }) {
  if (name === 'webkit') return openWebKit();
  const browser = await puppeteer.launch({
    browser: name === 'firefox' ? 'firefox' : 'chrome',
    executablePath: browsers[name],
    headless: !headed,
    userDataDir: profile,
    args: name === 'chromium' ? ['--no-sandbox', '--no-first-run', '--disable-features=Translate,MediaRouter'] : [],
    extraPrefsFirefox: { 'dom.fs.enabled': true },
    defaultViewport: { width: 1024, height: 768 },
    protocolTimeout: 60_000,
  });
  const page = (await browser.pages())[0] || (await browser.newPage());
  return {
    name,
    page,
    async goto(url) { await page.goto(url, { waitUntil: 'load' }); },
    async evaluate(fn, ...args) { return page.evaluate(fn, ...args); },
    // `keys`: a list of key names as KeyboardEvent.key gives them, or "Control+s" chords.
    async keys(...keys) {
      for (const key of keys) {
        const parts = key.length > 1 && key.includes('+') ? key.split('+') : [key];
        const main = parts.pop();
        // Firefox's remote agent sends no keypress, and a button acts on Enter and Space only
        // after one: there a key that reached a focused button, which neither clicked it nor was
        // taken by the page, is given the button's own action, a click.
        const activation = name === 'firefox' && parts.length === 0 && (main === 'Enter' || main === ' ');
        if (activation) {
          await page.evaluate(() => {
            const watch = { target: document.activeElement, acted: false };
            window.keyActivation = watch;
            document.addEventListener('click', () => { watch.acted = true; }, { capture: true, once: true });
            window.addEventListener('keydown', (event) => setTimeout(() => { watch.acted ||= event.defaultPrevented; }), { once: true });
          });
        }
        for (const modifier of parts) await page.keyboard.down(modifier);
        await page.keyboard.press(main);
        if (activation) {
          await page.evaluate(() => new Promise((resolve) => setTimeout(() => {
            const { target, acted } = window.keyActivation;
            if (!acted && target instanceof HTMLButtonElement && target.isConnected) target.click();
            resolve();
          })));
        }
        for (const modifier of parts.reverse()) await page.keyboard.up(modifier);
      }
    },
    async screenshot(path) { await page.screenshot({ path }); },
    async setViewport(width, height) { await page.setViewport({ width, height }); },
    async close() { await browser.close(); },
  };
}

async function freePort() {
  const server = createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  return port;
}

const webDriverKeys = {
  Tab: '\uE004', Enter: '\uE007', Shift: '\uE008', Control: '\uE009', Alt: '\uE00A', Escape: '\uE00C', Meta: '\uE03D',
  ' ': ' ', Backspace: '\uE003', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
  Home: '\uE011', End: '\uE010',
};

// MiniBrowser's automation sessions keep their data apart from the browsing profile, under the
// test's own home.
async function openWebKit() {
  const port = await freePort();
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: 'ignore', env: { ...process.env } });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const response = await fetch(base + path, { method, body: body ? JSON.stringify(body) : undefined, headers: { 'content-type': 'application/json' } });
    const answer = await response.json();
    if (answer.value && answer.value.error) throw new Error(`WebDriver ${path}: ${answer.value.message}`);
    return answer.value;
  };
  for (let tries = 0; ; tries += 1) {
    try {
      await call('GET', '/status');
      break;
    } catch (error) {
      if (tries > 100) throw error;
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  const session = await call('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: browsers.webkit, args: ['--automation'] } } },
  });
  const id = session.sessionId;
  const at = (path) => `/session/${id}${path}`;
  await call('POST', at('/timeouts'), { pageLoad: 20_000, script: 30_000 });
  return {
    name: 'webkit',
    async goto(url) { await call('POST', at('/url'), { url }); },
    async evaluate(fn, ...args) {
      const script = `const done = arguments[arguments.length - 1];
        Promise.resolve((${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
          .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`;
      const result = await call('POST', at('/execute/async'), { script, args });
      if (result.error) throw new Error(result.error);
      return result.value;
    },
    async keys(...keys) {
      const actions = [];
      for (const key of keys) {
        const parts = key.length > 1 && key.includes('+') ? key.split('+') : [key];
        const codes = parts.map((p) => webDriverKeys[p] ?? p);
        for (const code of codes) actions.push({ type: 'keyDown', value: code });
        for (const code of codes.reverse()) actions.push({ type: 'keyUp', value: code });
      }
      await call('POST', at('/actions'), { actions: [{ type: 'key', id: 'keyboard', actions }] });
      await call('DELETE', at('/actions'));
    },
    async screenshot(path) { await writeFile(path, Buffer.from(await call('GET', at('/screenshot')), 'base64')); },
    // The window's size, which holds the page's and the browser's own bars.
    async setViewport(width, height) {
      await call('POST', at('/window/rect'), { width, height });
      const inner = await this.evaluate(() => [innerWidth, innerHeight]);
      await call('POST', at('/window/rect'), { width: 2 * width - inner[0], height: 2 * height - inner[1] });
    },
    async close() {
      await call('DELETE', at('')).catch(() => {});
      driver.kill();
    },
  };
}
