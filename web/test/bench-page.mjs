// SPDX-License-Identifier: MIT
// node bench-page.mjs PAGE PACKAGE_DIR [LINES...]
//
// The offline page in the system's Chromium, headless, from a file:// URL:
// for each count of lines, the time from the Decode click to the summary
// that the run has ended, the longest task of the page's main thread in
// that time (a PerformanceObserver's long tasks, those over 50 ms), and the
// time to clear the result (a Decode of no lines). A tenth of the lines
// are rejected (their first symbol dropped). Lines are 10^4 different codes,
// repeated: each line is still read in full.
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
  chromiumSandbox: process.getuid?.() !== 0,
  args: ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update'],
  offline: true,
  viewport: { width: 1280, height: 900 },
});
try {
  const page = context.pages()[0] ?? await context.newPage();
  await page.goto(pathToFileURL(resolve(pagePath)).href);
  await page.waitForFunction(() => document.getElementById('version').textContent !== '');
  console.log('lines      decode (s)  longest task (ms)  clear (ms)  summary');
  for (const n of sizes) {
    // Put together in the page: the protocol carries no message of 10^8 bytes.
    await page.evaluate(([codes, n]) => {
      const lines = new Array(n);
      for (let i = 0; i < n; ++i) lines[i] = i % 10 === 9 ? codes[i % codes.length].slice(1) : codes[i % codes.length];
      const input = document.getElementById('input');
      input.value = lines.join('\n');
      // As a paste does.
      input.dispatchEvent(new Event('input', { bubbles: true }));
      // The textarea is laid out with its new text before the clock starts.
      return new Promise((laid) => requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(laid, 200))));
    }, [distinct, n]);
    // Timed in the page: from the click to the summary's "done".
    const measure = () => page.evaluate(() => new Promise((done) => {
      const summary = document.getElementById('summary');
      let longest = 0;
      const tasks = new PerformanceObserver((list) => {
        for (const e of list.getEntries()) longest = Math.max(longest, e.duration);
      });
      tasks.observe({ type: 'longtask' });
      const start = performance.now();
      const seen = new MutationObserver(() => {
        if (summary.dataset.state !== 'done') return;
        const ms = performance.now() - start;
        seen.disconnect();
        // The long task that ends the run is reported after it.
        setTimeout(() => {
          tasks.disconnect();
          done({ ms, longest, summary: summary.textContent });
        }, 100);
      });
      seen.observe(summary, { attributes: true, attributeFilter: ['data-state'] });
      document.getElementById('decode').click();
    }));
    const run = await measure();
    await page.evaluate(() => { document.getElementById('input').value = ''; });
    const clear = await measure();
    console.log(`${String(n).padEnd(10)} ${(run.ms / 1000).toFixed(2).padStart(10)}  ${run.longest.toFixed(0).padStart(17)}` +
      `  ${clear.ms.toFixed(0).padStart(10)}  ${run.summary}`);
  }
} finally {
  await context.close();
  rmSync(profile, { recursive: true, force: true });
}
