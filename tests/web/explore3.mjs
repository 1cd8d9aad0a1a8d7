import puppeteer from 'puppeteer-core';
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
const site = path.resolve('../../build-web/site');
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json' };
const server = http.createServer((req, res) => {
  const p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
  const f = path.join(site, p === '/' ? 'index.html' : p);
  fs.readFile(f, (err, data) => { if (err) { res.writeHead(404); res.end(); return; } res.writeHead(200, { 'Content-Type': types[path.extname(f)] || 'application/octet-stream' }); res.end(data); });
}).listen(0);
const port = server.address().port;
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] });
const page = await browser.newPage();
page.on('console', (m) => console.log('console:', m.text()));
page.on('pageerror', (e) => console.log('pageerror:', e.message));
await page.emulate({ viewport: { width: 915, height: 412, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true, isLandscape: true }, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
const cdp = await page.createCDPSession();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const sum = () => page.evaluate(() => window.darkroomSummary && window.darkroomSummary());
async function tap(x, y) { await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] }); await sleep(150); await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }); }
await page.goto(`http://127.0.0.1:${port}/`);
for (;;) { const s = await sum(); if (s && s.scene === 'MainMenu' && s.frames > 30) break; await sleep(200); }
await tap(457, 180); await sleep(1500);
await page.screenshot({ path: '/tmp/setup.png' });
for (const step of JSON.parse(process.argv[2] || '[]')) {
  if (step.tap) await tap(...step.tap);
  if (step.wait) await sleep(step.wait);
  if (step.shot) await page.screenshot({ path: step.shot });
  console.log(JSON.stringify(await sum()).slice(0, 400));
}
await browser.close(); server.close();
