// The page as a visitor gets it: build/web/ served by Python's http.server on
// localhost and opened in the system Chromium through playwright-core
// (nothing is downloaded: the browser is Debian's).
import { spawn } from 'node:child_process';
import { existsSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

export const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

// The browser, or the reason it cannot start.
export async function launchBrowser() {
  if (!existsSync(CHROMIUM)) return { reason: `${CHROMIUM} is not installed` };
  let chromium;
  try {
    ({ chromium } = require('playwright-core'));
  } catch (e) {
    return { reason: `playwright-core is not installed (npm ci in ${new URL('.', import.meta.url).pathname})` };
  }
  try {
    // Root (CI containers) needs the sandbox off; a small /dev/shm must not crash pages.
    const args = ['--disable-dev-shm-usage', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])];
    return { browser: await chromium.launch({ executablePath: CHROMIUM, args }) };
  } catch (e) {
    return { reason: `${CHROMIUM} does not start: ${e.message.split('\n')[0]}` };
  }
}

// Serves `dir` on a free port of 127.0.0.1; resolves to { origin, stop }.
export function servePage(dir) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
                         { stdio: ['ignore', 'pipe', 'ignore'] });
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const port = /port (\d+)/.exec(text);
      if (port) resolve({ origin: `http://127.0.0.1:${port[1]}`, stop: () => server.kill() });
    });
    server.on('exit', (code) => reject(new Error(`http.server exited with ${code}`)));
  });
}

// Opens `path` of the served page in a fresh context (`contextOptions` as
// playwright's newContext takes them: viewport, touch; `before` runs in the
// page before its own scripts); the page's console errors and warnings,
// uncaught exceptions and requests outside `origin` are collected in
// `problems`.
export async function openPage(browser, origin, path, problems, contextOptions = {}, before = null) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, ...contextOptions });
  const page = await context.newPage();
  if (before) await page.addInitScript(before);
  page.on('console', (m) => { if (['error', 'warning'].includes(m.type())) problems.push(`${path}: console ${m.type()}: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`${path}: uncaught: ${e.message}`));
  page.on('request', (r) => {
    if (!r.url().startsWith(`${origin}/`) && !r.url().startsWith('data:')) problems.push(`${path}: fetched ${r.url()}`);
  });
  await page.goto(`${origin}${path}`);
  await page.waitForFunction(() => ['ready', 'failed'].includes(window.introStats.state));
  return page;
}

// The canvas's RGBA pixels (base64) and the tick of the frame they show, read
// together so that no new frame comes between them.
export async function canvasNow(page) {
  const { tick, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return { tick: window.introTest.shownTick, base64: btoa(text) };
  });
  return { tick, rgba: Buffer.from(base64, 'base64') };
}

// A script for openPage's `before`: every WebAssembly memory the page makes
// is followed by a weak reference, so that pageMemory can tell which the
// page still holds.
export function followMemories() {
  const memories = [];
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = async function (...args) {
    const made = await instantiate.apply(this, args);
    for (const e of Object.values((made.instance ?? made).exports)) {
      if (e instanceof WebAssembly.Memory) memories.push(new WeakRef(e));
    }
    return made;
  };
  window.liveMemories = () => memories.map((r) => r.deref()?.buffer.byteLength).filter((n) => n !== undefined);
}

// The page's memory after a full collection: its JavaScript heap and the
// WebAssembly memories still alive (the page opened with followMemories).
export async function pageMemory(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('HeapProfiler.collectGarbage');
  const { usedSize } = await cdp.send('Runtime.getHeapUsage');
  await cdp.detach();
  const memories = await page.evaluate(() => window.liveMemories());
  return { bytes: usedSize + memories.reduce((a, b) => a + b, 0), memories: memories.length };
}

// Runs each of `tests` ({ name: async (browser, origin, problems) }) on
// `pageDir` served, one line a test; a test fails on what it throws and on
// any problem openPage collected. Removes `work` at the end and exits: 0,
// 1 on any failure, 77 (skipped) when Chromium cannot start.
export async function runPageTests(tests, pageDir, work) {
  const { browser, reason } = await launchBrowser();
  if (!browser) {
    console.log(`SKIP: the browser tests need Chromium: ${reason}`);
    process.exit(77);
  }
  const server = await servePage(pageDir);
  let failures = 0;
  try {
    for (const [name, test] of Object.entries(tests)) {
      const problems = [];
      try {
        await test(browser, server.origin, problems);
        if (problems.length) throw new Error(problems.join('\n  '));
        console.log(`ok: ${name}`);
      } catch (e) {
        ++failures;
        console.log(`FAIL: ${name}\n  ${e.message}`);
      }
    }
  } finally {
    await browser.close();
    server.stop();
    rmSync(work, { recursive: true, force: true });
  }
  process.exit(failures ? 1 : 0);
}
