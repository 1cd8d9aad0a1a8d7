// Where a browser frame's CPU time goes: plays the autoplayer's run (?autoplay=1&seed=19&fast=N)
// in Debian's chromium, headless, with the DevTools sampling profiler on, and prints the
// functions with the most time of their own and the most time below them. Build the site with
// readable function names for it (bash tools/web/profile.sh does both).
//
//   [NOAUDIO=1] [TOP=45] node profile.mjs SITE_DIR [SECONDS] [QUERY]
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const site = path.resolve(process.argv[2] || '../../build-web-prof/site');
const seconds = Number(process.argv[3] || 20);
const query = process.argv[4] || '?autoplay=1&seed=19&fast=240&nosw';
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
  fs.readFile(path.join(site, path.normalize(name)), (err, data) => {
    if (err) { res.writeHead(404); res.end(); return; }
    const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
    res.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    res.end(data);
  });
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const args = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args, protocolTimeout: 240000 });
try {
  const page = await browser.newPage();
  await page.emulate({ viewport: { width: 915, height: 412, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true, isLandscape: true } });
  const cdp = await page.createCDPSession();
  // NOAUDIO=1: a browser without Web Audio (the game's sound falls back to its silent output, as
  // a native headless run's is).
  if (process.env.NOAUDIO === '1') await page.evaluateOnNewDocument(() => { delete window.AudioContext; delete window.webkitAudioContext; });
  await page.goto(`http://127.0.0.1:${server.address().port}/${query}`, { waitUntil: 'load' });
  await page.waitForFunction(() => window.darkroomSummary && window.darkroomSummary() && window.darkroomSummary().scene === 'Level1', { timeout: 120000, polling: 100 });
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  await cdp.send('Profiler.start');
  const t0 = Date.now();
  while (Date.now() - t0 < seconds * 1000) {
    await new Promise((r) => setTimeout(r, 250));
    if (await page.evaluate(() => window.darkroomExitStatus !== undefined)) break;
  }
  const { profile } = await cdp.send('Profiler.stop');
  const undrawn = await page.evaluate(() => window.Module.darkroomUndrawn || null);
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const name = (n) => `${n.callFrame.functionName || '(anonymous)'}${n.callFrame.url && !n.callFrame.url.includes('darkroom.js') ? '' : ''} [${path.basename(n.callFrame.url || '') || '-'}]`;
  const self = new Map(), total = new Map();
  let all = 0;
  for (let i = 0; i < profile.samples.length; i++) {
    const dt = profile.timeDeltas[i + 1] !== undefined ? profile.timeDeltas[i + 1] : 0;
    let n = byId.get(profile.samples[i]);
    all += dt;
    self.set(name(n), (self.get(name(n)) || 0) + dt);
    const seen = new Set();
    for (let id = n.id; id !== undefined; id = parent.get(id)) {
      const k = name(byId.get(id));
      if (seen.has(k)) continue;
      seen.add(k);
      total.set(k, (total.get(k) || 0) + dt);
    }
  }
  const top = (m, count) => [...m.entries()].sort((a, b) => b[1] - a[1]).slice(0, count)
    .map(([k, v]) => `${(100 * v / all).toFixed(1).padStart(5)}%  ${(v / 1000).toFixed(0).padStart(6)} ms  ${k}`).join('\n');
  console.log(`profiled ${(all / 1e6).toFixed(1)} s; undrawn steps ${JSON.stringify(undrawn)}` +
    (undrawn ? ` (${(undrawn.ms / undrawn.frames).toFixed(4)} ms each)` : ''));
  console.log('--- self time ---\n' + top(self, Number(process.env.TOP || 45)));
  console.log('--- total time (self and below) ---\n' + top(total, Number(process.env.TOP || 45)));
  if (process.env.PROFILE_OUT) fs.writeFileSync(process.env.PROFILE_OUT, JSON.stringify(profile));
} finally {
  await browser.close();
  server.close();
}
