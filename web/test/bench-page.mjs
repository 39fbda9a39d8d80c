// SPDX-License-Identifier: MIT
// node bench-page.mjs PAGE PACKAGE_DIR [LINES...]
//
// The offline page in the system's Chromium, headless, from a file:// URL,
// for each count of lines of a mixed paste (good codes, mistyped ones,
// garbage, blank lines, CRLF line ends):
//   loaded    from the paste event to the frame that shows "N lines loaded"
//   decode    from the Decode click to the summary's data-state="done"
//   longest   the longest task of the page's main thread from the paste to
//             the end of the downloads (a PerformanceObserver's long tasks,
//             those over 50 ms; 0 when there was none)
//   scroll    the longest frame while the list is scrolled from top to end
//             by the wheel, by dragging (the scroll position moved a step a
//             frame, as a dragged scroll bar does) and by keys (Page Down,
//             End, Home)
//   clear     from the Clear click to the next frame
//   csv, jsonl  from the download button's click to the browser's download
//             of the file (with the second click a file ready after the
//             click's activation needs, made at once)
// The lines are 10^4 different codes, repeated: each line is still read in
// full.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { chromium } from 'playwright-core';

const [pagePath, packageDir, ...counts] = process.argv.slice(2);
if (!pagePath || !packageDir) throw new Error('usage: node bench-page.mjs PAGE PACKAGE_DIR [LINES...]');
const valdrin = await import(pathToFileURL(join(resolve(packageDir), 'index.js')));
const sizes = counts.length ? counts.map(Number) : [1e3, 1e4, 1e5, 1e6];

const from = Date.UTC(2024, 4, 17, 13, 45, 30, 123);
const distinct = Array.from({ length: 10000 }, (_, i) => {
  const id = `PCI\\VEN_${(i * 7919 % 65536).toString(16).toUpperCase().padStart(4, '0')}&DEV_${i.toString(16).toUpperCase().padStart(4, '0')}&SUBSYS_86721043&REV_00`;
  return valdrin.encrypt(id, { at: from + i * 61001 });
});

const profile = mkdtempSync(join(tmpdir(), 'valdrin-bench-'));
const context = await chromium.launchPersistentContext(profile, {
  executablePath: process.env.VALDRIN_CHROMIUM ?? '/usr/bin/chromium',
  headless: true,
  acceptDownloads: true,
  chromiumSandbox: process.getuid?.() !== 0,
  args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
  offline: true,
  viewport: { width: 1280, height: 900 },
});
try {
  const page = context.pages()[0] ?? await context.newPage();
  await page.goto(pathToFileURL(resolve(pagePath)).href);
  await page.waitForFunction(() => document.getElementById('version').textContent !== '');
  // The long tasks and the frames, watched from the page.
  await page.evaluate(() => {
    window.bench = { longest: 0 };
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.bench.longest = Math.max(window.bench.longest, e.duration);
    }).observe({ type: 'longtask' });
  });
  console.log('lines      loaded (ms)  decode (s)  longest task (ms)  scroll frame (ms)  clear (ms)  csv (s)  jsonl (s)');
  for (const n of sizes) {
    // Put together in the page (the protocol carries no message of 10^8
    // bytes): a tenth of the lines mistyped (a symbol dropped), one in 50
    // garbage, one in 50 blank, every line ended by CRLF.
    await page.evaluate(([codes, n]) => {
      const lines = new Array(n);
      for (let i = 0; i < n; ++i) {
        const code = codes[i % codes.length];
        lines[i] = i % 50 === 7 ? 'not a code, a sentence' : i % 50 === 8 ? '' : i % 10 === 9 ? code.slice(1) : code;
      }
      window.bench.text = lines.join('\r\n') + '\r\n';
    }, [distinct, n]);
    const loaded = await page.evaluate(async () => {
      await new Promise((r) => setTimeout(r, 300));
      window.bench.longest = 0;
      const data = new DataTransfer();
      data.setData('text/plain', window.bench.text);
      delete window.bench.text;
      const input = document.getElementById('input');
      input.focus();
      const start = performance.now();
      const paste = new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true });
      // A small paste goes into the box, as the browser would put it.
      if (input.dispatchEvent(paste)) {
        input.value = data.getData('text/plain').replace(/\r\n/g, '\n');
        input.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertFromPaste' }));
      }
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      return performance.now() - start;
    });
    const decode = await page.evaluate(() => new Promise((done) => {
      const summary = document.getElementById('summary');
      const start = performance.now();
      const seen = new MutationObserver(() => {
        if (summary.dataset.state !== 'done') return;
        seen.disconnect();
        done({ ms: performance.now() - start, summary: summary.textContent });
      });
      seen.observe(summary, { attributes: true, attributeFilter: ['data-state'] });
      document.getElementById('decode').click();
    }));
    // Scrolling: the longest frame of each way, from top to end.
    const box = await page.locator('#viewport').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    const watchFrames = () => page.evaluate(() => {
      window.bench.frames = { worst: 0, last: performance.now(), on: true };
      const tick = (t) => {
        const f = window.bench.frames;
        if (!f.on) return;
        f.worst = Math.max(f.worst, t - f.last);
        f.last = t;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    });
    const worstFrame = () => page.evaluate(() => {
      window.bench.frames.on = false;
      return window.bench.frames.worst;
    });
    const atEnd = () => page.$eval('#viewport', (v) => v.scrollTop + v.clientHeight >= v.scrollHeight - 1);
    await page.$eval('#viewport', (v) => { v.scrollTop = 0; });
    await watchFrames();
    for (let k = 0; k < 400 && !(await atEnd()); ++k) await page.mouse.wheel(0, 12000);
    const wheel = await worstFrame();
    await page.$eval('#viewport', (v) => { v.scrollTop = 0; });
    await watchFrames();
    await page.evaluate(async () => {
      const v = document.getElementById('viewport');
      for (let k = 1; k <= 120; ++k) {
        v.scrollTop = (v.scrollHeight - v.clientHeight) * k / 120;
        await new Promise((r) => requestAnimationFrame(() => r()));
      }
    });
    const drag = await worstFrame();
    await page.focus('#viewport');
    await page.keyboard.press('Home');
    await watchFrames();
    for (let k = 0; k < 30; ++k) await page.keyboard.press('PageDown');
    await page.keyboard.press('End');
    await page.keyboard.press('Home');
    const keys = await worstFrame();
    // The downloads, through the browser, as a user takes them.
    // A file ready after the click's activation is over is saved by a
    // second click, on the button the page then shows: clicked at once.
    const took = async (button) => {
      const start = Date.now();
      const coming = page.waitForEvent('download', { timeout: 120000 });
      await page.click(button);
      const second = page.waitForSelector('#save-file:not([hidden])', { timeout: 120000 })
        .then(() => page.click('#save-file')).catch(() => {});
      const file = await coming;
      await file.path();
      void second;
      return (Date.now() - start) / 1000;
    };
    const csv = await took('#download-csv');
    await new Promise((r) => setTimeout(r, 500));
    const jsonl = await took('#download-jsonl');
    const longest = await page.evaluate(() => new Promise((r) => setTimeout(() => r(window.bench.longest), 200)));
    const clear = await page.evaluate(async () => {
      const start = performance.now();
      document.getElementById('clear').click();
      await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
      return performance.now() - start;
    });
    const scroll = `${wheel.toFixed(0)}/${drag.toFixed(0)}/${keys.toFixed(0)}`;
    console.log(`${String(n).padEnd(10)} ${loaded.toFixed(0).padStart(11)}  ${(decode.ms / 1000).toFixed(2).padStart(10)}` +
      `  ${longest.toFixed(0).padStart(17)}  ${scroll.padStart(17)}  ${clear.toFixed(0).padStart(10)}` +
      `  ${csv.toFixed(2).padStart(7)}  ${jsonl.toFixed(2).padStart(9)}  ${decode.summary}`);
  }
  console.log('scroll frame: the longest frame scrolling by wheel / by dragging / by keys');
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
