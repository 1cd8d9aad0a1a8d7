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
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, dumpio: !!process.env.DUMPIO, args: ['--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'] });
const page = await browser.newPage();
page.on('console', (m) => console.log('console:', m.text()));
page.on('pageerror', (e) => console.log('pageerror:', e.message));
page.on('error', (e) => console.log('CRASH:', e.message));
page.on('framenavigated', (f) => console.log('nav', f.url()));
await page.emulate({ viewport: { width: 915, height: 412, deviceScaleFactor: Number(process.env.DPR || 2.6), isMobile: true, hasTouch: true, isLandscape: true }, userAgent: 'Mozilla/5.0 (Linux; Android 14) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36' });
const t0 = Date.now();
await page.goto(`http://127.0.0.1:${port}/${process.argv[2] || ''}`);
for (let i = 0; i < 60; i++) {
  const s = await page.evaluate(() => window.darkroomSummary && window.darkroomSummary());
  if (s) console.log((Date.now() - t0) + 'ms', JSON.stringify(s).slice(0, 300));
  if (s && s.frames > 30) break;
  await new Promise((r) => setTimeout(r, 1000));
}
await page.screenshot({ path: '/tmp/menu.png' });
await browser.close();
server.close();
