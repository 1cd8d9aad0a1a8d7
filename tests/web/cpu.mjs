// The CPU side of one autoplayed run (seed 19) in Debian's chromium, headless, on the phone's
// viewport: a fast run (?fast=240) whose undrawn steps are timed per animation frame's block.
// Prints one JSON line: the mean step, the median of the blocks' mean steps, the run's end.
//
//   node cpu.mjs SITE_DIR [silent]     silent: a browser without Web Audio (the game's silent
//                                      output, as a native headless run has)
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const site = path.resolve(process.argv[2] || '../../build-web/site');
const silent = process.argv[3] === 'silent';
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
  const file = path.join(site, path.normalize(name));
  if (!file.startsWith(site)) { res.writeHead(403); res.end(); return; }
  fs.readFile(file, (err, data) => {
    if (err) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    res.end(data);
  });
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const args = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args, protocolTimeout: 300000 });
try {
  const page = await browser.newPage();
  await page.emulate({ viewport: { width: 915, height: 412, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true, isLandscape: true } });
  if (silent) await page.evaluateOnNewDocument(() => { delete window.AudioContext; delete window.webkitAudioContext; });
  await page.goto(`http://127.0.0.1:${server.address().port}/?autoplay=1&seed=19&fast=240&nosw`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.darkroomExitStatus !== undefined, { timeout: 300000, polling: 500 });
  const r = await page.evaluate(() => {
    const u = Module.darkroomUndrawn;
    const b = (u.blocks || []).slice().sort((x, y) => x - y); // (an older build keeps no blocks)
    const s = darkroomSummary();
    return { mean: u.ms / u.frames, blockMedian: b.length ? b[Math.floor(b.length / 2)] : null, steps: u.frames, run: s.run, stateHash: s.stateHash };
  });
  console.log(JSON.stringify({ silent, ...r }));
} finally {
  await browser.close();
  server.close();
}
