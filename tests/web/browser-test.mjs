// The web build played in Debian's chromium (headless, WebGL 2 on SwiftShader) through its
// DevTools protocol: a phone's viewport with real touch events, the store across reloads, the
// pages a player meets when something is missing. Run by tools/web-test.sh.
//
//   node browser-test.mjs SITE_DIR OUT_DIR
//
// Writes the screenshots and figures.json (load times, transfer sizes, frame times) to OUT_DIR
// and exits non-zero when a check fails.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const site = path.resolve(process.argv[2] || '../../build-web/site');
const out = path.resolve(process.argv[3] || '../../build-web/browser-test');
fs.mkdirSync(out, { recursive: true });
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const PHONE = { width: 915, height: 412, deviceScaleFactor: 2.6, isMobile: true, hasTouch: true, isLandscape: true };
const DESKTOP = { width: 1280, height: 720, deviceScaleFactor: 1, isMobile: false, hasTouch: false, isLandscape: true };
const TABLET = { width: 1180, height: 820, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true };
const UA = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36';

let failures = 0;
const figures = {};
function check(name, ok, detail = '') {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  if (!ok) failures++;
  return ok;
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A static server for the site; `failOnce` makes the next request for that file answer 503.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json', '.txt': 'text/plain' };
const failOnce = new Set();
// `newBuild`: the page and the service worker as a new build would carry them (another build id;
// the build's own files answer under either id).
const builtId = fs.readFileSync(path.join(site, 'build-id.txt'), 'utf8').trim();
let newBuild = null;
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
  if (failOnce.delete(name)) { res.writeHead(503, 'Service Unavailable'); res.end(); return; }
  const file = path.join(site, path.normalize(name));
  if (!file.startsWith(site)) { res.writeHead(403); res.end(); return; }
  fs.readFile(file, (err, data) => {
    if (err) { res.writeHead(404, 'Not Found'); res.end(); return; }
    if (newBuild && (name === 'index.html' || name === 'sw.js')) data = Buffer.from(data.toString().replaceAll(builtId, newBuild));
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    res.end(data);
  });
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'darkroom-chromium-'));
function launch(extra = []) {
  const args = ['--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required', ...extra];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox'); // chromium refuses root otherwise
  return puppeteer.launch({ executablePath: chromium, headless: true, args, userDataDir: extra.includes('--disable-webgl2') ? undefined : profile, protocolTimeout: 240000 });
}

// What the page asks of the browser, recorded before its own script runs: full screen, pointer
// lock, the screen wake lock (and its release), each with the browser's answer. `refuse` makes the
// browser say no to all of them, as a browser without the permission does (the wake lock and
// full screen rejected, pointer lock failing).
async function recordRequests(page, refuse = false) {
  await page.evaluateOnNewDocument((refuse) => {
    const asked = (window.darkroomAsked = []);
    const wrap = (proto, name, tag) => {
      if (!proto || !proto[name]) return;
      const original = proto[name];
      proto[name] = function (...args) {
        asked.push(tag);
        if (refuse) {
          if (tag === 'pointerlock') { setTimeout(() => document.dispatchEvent(new Event('pointerlockerror'))); return undefined; }
          asked.push(tag + ' refused');
          return Promise.reject(new DOMException('refused by the test', 'NotAllowedError'));
        }
        const answer = original.apply(this, args);
        if (answer && answer.then) answer.then(() => asked.push(tag + ' granted'), (e) => asked.push(tag + ' refused ' + e.name));
        return answer;
      };
    };
    wrap(Element.prototype, 'requestFullscreen', 'fullscreen');
    wrap(Element.prototype, 'requestPointerLock', 'pointerlock');
    wrap(Document.prototype, 'exitPointerLock', 'pointerlock exit');
    wrap(window.WakeLock && WakeLock.prototype, 'request', 'wakelock');
    wrap(window.WakeLockSentinel && WakeLockSentinel.prototype, 'release', 'wakelock release');
    document.addEventListener('pointerlockchange', () => asked.push(document.pointerLockElement ? 'pointer locked' : 'pointer free'));
  }, refuse);
}
const asked = (page) => page.evaluate(() => window.darkroomAsked.slice());

async function openPage(browser, device = PHONE, { refuse = false } = {}) {
  const page = await browser.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('page error: ' + e.message));
  await page.emulate({ viewport: device, userAgent: device.isMobile ? UA : undefined });
  await recordRequests(page, refuse);
  const cdp = await page.createCDPSession();
  return { page, cdp, log };
}

// The median of a fast run's blocks of undrawn steps (each block's mean step), in the page.
const blockMedian = () => {
  const b = Module.darkroomUndrawn.blocks.slice().sort((x, y) => x - y);
  return b[Math.floor(b.length / 2)];
};
const summary = (page) => page.evaluate(() => (window.darkroomSummary ? window.darkroomSummary() : null));

// Waits until the summary passes `test` (polling), returning it; throws after `ms`.
async function waitFor(page, what, test, ms = 120000) {
  const start = Date.now();
  for (;;) {
    const s = await summary(page).catch(() => null);
    if (s && test(s)) return s;
    if (Date.now() - start > ms) throw new Error(`timed out waiting for ${what}; last summary ${JSON.stringify(s)}`);
    await sleep(100);
  }
}
// Until the game has drawn `n` more frames (so a press and its release land in different frames).
async function frames(page, n) {
  const s0 = await summary(page);
  await waitFor(page, `${n} frames`, (s) => s.frames >= s0.frames + n, 60000);
}

async function touch(cdp, type, points) {
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], i) => ({ x, y, id: i + 1, radiusX: 4, radiusY: 4, force: 1 })) });
}
async function tap(session, x, y) {
  await touch(session.cdp, 'touchStart', [[x, y]]);
  await frames(session.page, 2);
  await touch(session.cdp, 'touchEnd', []);
  await frames(session.page, 2);
}

// Pixel statistics of a screenshot, computed in the page: the share of lit pixels, the number of
// distinct colours (coarsely), the mean of a region's colour.
async function pixels(page, png, regions = {}) {
  return page.evaluate(async (b64, regions) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let lit = 0;
    const colours = new Set();
    for (let i = 0; i < d.length; i += 4) {
      const lum = 0.2126 * d[i] + 0.7152 * d[i + 1] + 0.0722 * d[i + 2];
      if (lum > 40) lit++;
      colours.add((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | (d[i + 2] >> 4));
    }
    const mean = {};
    for (const [name, [x0, y0, x1, y1]] of Object.entries(regions)) {
      const sum = [0, 0, 0]; let n = 0, green = 0, yellow = 0;
      for (let y = Math.floor(y0 * c.height); y < y1 * c.height; y++)
        for (let x = Math.floor(x0 * c.width); x < x1 * c.width; x++) {
          const i = 4 * (y * c.width + x);
          sum[0] += d[i]; sum[1] += d[i + 1]; sum[2] += d[i + 2]; n++;
          if (d[i + 1] > d[i] + 30 && d[i + 1] > d[i + 2] + 30) green++;
          if (d[i] > 150 && d[i + 1] > 110 && d[i + 2] < 110) yellow++;
        }
      mean[name] = sum.map((v) => v / Math.max(1, n));
      mean[name + 'Green'] = green / Math.max(1, n);
      mean[name + 'Yellow'] = yellow / Math.max(1, n);
    }
    return { width: c.width, height: c.height, litShare: lit / (d.length / 4), colours: colours.size, mean };
  }, png.toString('base64'), regions);
}

async function shot(session, name, regions) {
  const png = await session.page.screenshot({ path: path.join(out, name + '.png') });
  return pixels(session.page, Buffer.from(png), regions);
}

// Where things are on the phone's screen, in CSS pixels (the game lays out by screen shares).
const at = (device, fx, fy) => [Math.round(device.width * fx), Math.round(device.height * fy)];
const PLAY = [0.5, 0.437];
const START = [0.5, 0.81];
const SKIP = [0.902, 0.876];

async function toMenu(session, device) {
  const t0 = Date.now();
  await session.page.goto(base, { waitUntil: 'load' });
  const s = await waitFor(session.page, 'the menu', (s) => s.scene === 'MainMenu' && s.frames >= 3);
  return { ms: Date.now() - t0, summary: s };
}

let browser = await launch();
try {
  // --- The menu on a phone, touched into a level; joystick and look at once. ---
  const phone = await openPage(browser);
  const menu = await toMenu(phone, PHONE);
  figures.firstMenuFrameMs = menu.ms;
  await frames(phone.page, 20);
  const menuPx = await shot(phone, 'phone-menu', { play: [0.42, 0.4, 0.58, 0.47], corner: [0, 0.8, 0.1, 1], edge: [0.94, 0.02, 1.0, 0.12] });
  check('menu: drawn at the phone\'s device pixels', menuPx.width === Math.round(PHONE.width * PHONE.deviceScaleFactor), `${menuPx.width}x${menuPx.height}`);
  check('menu: not a blank canvas', menuPx.litShare > 0.02 && menuPx.colours > 40, `lit ${menuPx.litShare.toFixed(3)}, ${menuPx.colours} colours`);
  // (Counted by pixel: the menu's drifting photograph may pass over part of a button.)
  check('menu: the green Play button under the finger', menuPx.mean.playGreen > 0.5, `${(100 * menuPx.mean.playGreen).toFixed(0)}% green`);
  check('menu: the background stays dark', Math.max(...menuPx.mean.corner) < 40, JSON.stringify(menuPx.mean.corner.map(Math.round)));

  await tap(phone, ...at(PHONE, ...PLAY));
  await frames(phone.page, 10);
  const setupPx = await shot(phone, 'phone-setup', { start: [0.42, 0.78, 0.58, 0.84] });
  check('touch: Play opens the setup window with its green Start', setupPx.mean.startGreen > 0.5, `${(100 * setupPx.mean.startGreen).toFixed(0)}% green`);
  const menuAsked = await asked(phone.page);
  const tLevel0 = Date.now();
  await tap(phone, ...at(PHONE, ...START));
  const inLevel = await waitFor(phone.page, 'Level1', (s) => s.scene === 'Level1' && s.run === 'playing');
  figures.startToLevelFirstFrameMs = Date.now() - tLevel0;
  await frames(phone.page, 3);
  const phoneAsked = await asked(phone.page);
  check('first tap: the page asks for full screen (a finger, not a mouse)', phoneAsked.includes('fullscreen'), JSON.stringify(phoneAsked));
  check('wake lock: held while the level plays, not in the menu before it',
    !menuAsked.includes('wakelock') && phoneAsked.includes('wakelock granted') && phoneAsked.filter((a) => a === 'wakelock').length === 1 &&
    !phoneAsked.includes('wakelock release'), `in the menu ${JSON.stringify(menuAsked)}; in the level ${JSON.stringify(phoneAsked)}`);
  await tap(phone, ...at(PHONE, ...SKIP));
  await frames(phone.page, 20);
  const before = await summary(phone.page);
  const knob = [0.125, 0.565, 0.155, 0.6]; // just above the joystick's knob at rest
  const levelPx = await shot(phone, 'phone-level', { centre: [0.3, 0.3, 0.7, 0.7], knob });
  check('level: the room is lit by the flashlight, not black', levelPx.litShare > 0.03 && levelPx.colours > 60, `lit ${levelPx.litShare.toFixed(3)}, ${levelPx.colours} colours`);
  // The frames the browser shows: animation frames that ran a turn, over three seconds (the
  // GPU's work runs beside the page's, so a turn's own time is not the frame's).
  const shown0 = await summary(phone.page);
  const tShown = Date.now();
  await sleep(3000);
  const shown1 = await summary(phone.page);
  figures.level1PhoneFrameIntervalMs = (Date.now() - tShown) / Math.max(1, shown1.frames - shown0.frames);

  // Two fingers at once: the left one holds the joystick forward, the right one drags the view.
  const stick = at(PHONE, 0.14, 0.72);
  const look = at(PHONE, 0.7, 0.45);
  await touch(phone.cdp, 'touchStart', [stick, look]);
  await frames(phone.page, 2);
  for (let i = 1; i <= 12; i++) {
    await touch(phone.cdp, 'touchMove', [[stick[0], stick[1] - Math.min(60, i * 10)], [look[0] + i * 12, look[1]]]);
    await frames(phone.page, 1);
  }
  for (let i = 0; i < 6; i++) {
    await touch(phone.cdp, 'touchMove', [[stick[0], stick[1] - 60], [look[0] + 144, look[1]]]);
    await frames(phone.page, 2);
  }
  const hudPx = await shot(phone, 'phone-hud', { knob });
  await touch(phone.cdp, 'touchEnd', []);
  await frames(phone.page, 3);
  const after = await summary(phone.page);
  const moved = Math.hypot(after.player[0] - before.player[0], after.player[2] - before.player[2]);
  const turned = Math.abs(((after.look[0] - before.look[0] + 540) % 360) - 180);
  check('touch: the joystick held forward walks the player', moved > 0.3, `moved ${moved.toFixed(2)} units`);
  check('touch: the second finger turned the view at the same time', turned > 5, `turned ${turned.toFixed(1)} degrees`);
  const lum = (c) => 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
  check('HUD: the joystick\'s knob follows the thumb up', lum(hudPx.mean.knob) > lum(levelPx.mean.knob) + 40,
    `above the knob's rest: ${lum(levelPx.mean.knob).toFixed(0)} at rest, ${lum(hudPx.mean.knob).toFixed(0)} pushed`);
  figures.level1PhoneFrameMs = after.frameMs;
  figures.level1PhoneDraw = after.draw; // per drawn frame: the update, the drawing's calls, Present
  await phone.page.close();

  // --- A desktop browser: the keyboard walks, the mouse looks with the pointer locked. ---
  const desk = await openPage(browser, DESKTOP);
  await desk.page.goto(base + '?scene=Level1&nosw', { waitUntil: 'load' });
  await waitFor(desk.page, 'Level1 on a desktop', (s) => s.scene === 'Level1' && s.run === 'playing' && s.frames >= 5);
  await desk.page.mouse.click(...at(DESKTOP, ...SKIP));
  await frames(desk.page, 20);
  const d0 = await summary(desk.page);
  const deskMid = at(DESKTOP, 0.6, 0.5);
  await desk.page.mouse.move(...deskMid);
  await desk.page.mouse.down({ button: 'right' });
  for (let i = 1; i <= 10; i++) {
    await desk.page.mouse.move(deskMid[0] + i * 20, deskMid[1]);
    await frames(desk.page, 1);
  }
  await desk.page.mouse.up({ button: 'right' });
  await frames(desk.page, 3);
  const d1 = await summary(desk.page);
  const deskAsked = await asked(desk.page);
  const deskTurned = Math.abs(((d1.look[0] - d0.look[0] + 540) % 360) - 180);
  // (Locked while the button is down: a lock asked for by the game's frame, after the click's
  // own event, would come only once the button is up.)
  check('desktop: the right button held locks the pointer and the mouse turns the view',
    deskAsked.indexOf('pointer locked') >= 0 && deskAsked.indexOf('pointer locked') < deskAsked.indexOf('pointerlock exit') && deskTurned > 5,
    `turned ${deskTurned.toFixed(1)} degrees; asked ${JSON.stringify(deskAsked)}`);
  check('desktop: letting the button go frees the pointer', deskAsked[deskAsked.length - 1] === 'pointer free' &&
    (await desk.page.evaluate(() => document.pointerLockElement === null)), JSON.stringify(deskAsked));
  check('desktop: a mouse click keeps the browser window (no full screen)', !deskAsked.includes('fullscreen'), JSON.stringify(deskAsked));
  await desk.page.keyboard.down('w');
  await frames(desk.page, 40);
  await desk.page.keyboard.up('w');
  await frames(desk.page, 3);
  const d2 = await summary(desk.page);
  const deskMoved = Math.hypot(d2.player[0] - d1.player[0], d2.player[2] - d1.player[2]);
  check('desktop: W held walks the player', deskMoved > 0.3, `moved ${deskMoved.toFixed(2)} units`);
  await desk.page.close();

  // --- A whole run by the autoplayer, then a reload: the XP it earned is kept. ---
  const bot = await openPage(browser);
  const tBot = Date.now();
  await bot.page.goto(base + '?autoplay=1&seed=19&fast=240', { waitUntil: 'load' });
  await bot.page.waitForFunction(() => window.darkroomExitStatus !== undefined, { timeout: 300000, polling: 500 });
  const end = await summary(bot.page);
  figures.autoplayRunWallSeconds = (Date.now() - tBot) / 1000;
  figures.autoplayFrameMs = end.frameMs; // per frame; all but one in 240 undrawn
  figures.autoplayUndrawnFrameMs = await bot.page.evaluate(() => Module.darkroomUndrawn.ms / Module.darkroomUndrawn.frames);
  figures.autoplayUndrawnBlockMedianMs = await bot.page.evaluate(blockMedian);
  check('autoplay: the run ended (won or dead) and the game is back in the menu',
    ['won', 'dead'].includes(end.run) && end.scene === 'MainMenu', `run ${end.run}, scene ${end.scene}, ${end.runTime?.toFixed(0)} s of game time`);
  check('autoplay: the run booked its XP', end.xpEarned > 0 && end.xp >= end.xpEarned, `earned ${end.xpEarned}, total ${end.xp}`);
  const botAsked = (await asked(bot.page)).filter((a) => a.startsWith('wakelock') && !a.startsWith('wakelock release '));
  check('wake lock: asked for when the level started, released back in the menu',
    botAsked[0] === 'wakelock' && botAsked.includes('wakelock granted') && botAsked[botAsked.length - 1] === 'wakelock release' &&
    (await bot.page.evaluate(() => wakeLock === null)), JSON.stringify(botAsked));
  await bot.page.goto(base, { waitUntil: 'load' }); // the page again, as a player comes back to it
  const again = await waitFor(bot.page, 'the menu after a reload', (s) => s.scene === 'MainMenu');
  check('store: a reload keeps the XP', again.xp === end.xp, `before ${end.xp}, after ${again.xp}`);
  await bot.page.close();

  // --- The same run in a browser without Web Audio: the game's sound falls back to its silent
  // output, as a native headless run's does, so its frames do the same work as the native run's
  // (the CPU side compared like for like). ---
  const ctx5 = await browser.createBrowserContext();
  const quiet = await openPage(ctx5);
  await quiet.page.evaluateOnNewDocument(() => { delete window.AudioContext; delete window.webkitAudioContext; });
  await quiet.page.goto(base + '?autoplay=1&seed=19&fast=240&nosw', { waitUntil: 'load' });
  await quiet.page.waitForFunction(() => window.darkroomExitStatus !== undefined, { timeout: 300000, polling: 500 });
  const quietEnd = await summary(quiet.page);
  figures.autoplaySilentUndrawnFrameMs = await quiet.page.evaluate(() => Module.darkroomUndrawn.ms / Module.darkroomUndrawn.frames);
  figures.autoplaySilentUndrawnBlockMedianMs = await quiet.page.evaluate(blockMedian);
  figures.autoplayStateHash = { webAudio: end.stateHash, silent: quietEnd.stateHash };
  check('no Web Audio: the autoplayed run plays to its end, silent', ['won', 'dead'].includes(quietEnd.run) && quietEnd.scene === 'MainMenu' &&
    quiet.log.some((l) => l.includes('sounds are silent')), `run ${quietEnd.run}, ${quietEnd.runTime?.toFixed(0)} s of game time`);
  await ctx5.close();

  // --- A tablet's screen, once. ---
  const tablet = await openPage(browser, TABLET);
  await toMenu(tablet, TABLET);
  await frames(tablet.page, 10);
  const tabletPx = await shot(tablet, 'tablet-menu', { play: [0.42, 0.4, 0.58, 0.47] });
  check('tablet: the menu fills the larger screen', tabletPx.width === TABLET.width * 2 && tabletPx.litShare > 0.02, `${tabletPx.width}x${tabletPx.height}, lit ${tabletPx.litShare.toFixed(3)}`);

  // Offline: the service worker has kept this build; the page and the game load without a network.
  await tablet.page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await tablet.page.waitForFunction(async () => (await caches.keys()).some((k) => k.startsWith('darkroom-')) &&
    (await (await caches.open((await caches.keys()).find((k) => k.startsWith('darkroom-')))).keys()).length >= 8, { timeout: 60000, polling: 500 });
  await tablet.page.setOfflineMode(true);
  await tablet.page.goto(base, { waitUntil: 'load' });
  const offline = await waitFor(tablet.page, 'the menu offline', (s) => s.scene === 'MainMenu');
  check('offline: the installed build plays without a network', offline.scene === 'MainMenu' && offline.xp === end.xp, `xp ${offline.xp} (stored ${end.xp})`);
  await tablet.page.setOfflineMode(false);

  // A new build served: its worker takes over and drops the old build's files whole.
  newBuild = builtId.split('').reverse().join('');
  await tablet.page.goto(base, { waitUntil: 'load' });
  await waitFor(tablet.page, 'the menu of the new build', (s) => s.scene === 'MainMenu');
  const replaced = await tablet.page.waitForFunction(async (id) => {
    const keys = (await caches.keys()).filter((k) => k.startsWith('darkroom-'));
    if (keys.length !== 1 || keys[0] !== 'darkroom-' + id) return false;
    const files = (await (await caches.open(keys[0])).keys()).map((r) => new URL(r.url).pathname + new URL(r.url).search);
    return files.length >= 8 && files.filter((f) => f.includes('?v=')).every((f) => f.endsWith(id)) ? { keys, files, page: BUILD } : false;
  }, { timeout: 60000, polling: 500 }, newBuild).then((h) => h.jsonValue()).catch((e) => ({ error: e.message }));
  check('a new build: its service worker replaces the old build\'s cache whole', replaced.page === newBuild && replaced.keys?.length === 1,
    JSON.stringify(replaced).slice(0, 300));
  await tablet.page.setOfflineMode(true);
  await tablet.page.goto(base, { waitUntil: 'load' });
  const offlineNew = await waitFor(tablet.page, 'the new build offline', (s) => s.scene === 'MainMenu');
  check('a new build: offline, the new build plays', offlineNew.scene === 'MainMenu' && (await tablet.page.evaluate(() => BUILD)) === newBuild);
  await tablet.page.setOfflineMode(false);
  newBuild = null;
  await tablet.page.close();

  // --- Storage full: a run's XP cannot be kept. The game plays the run to its end and says so,
  // and what the store held before is still there when the page comes back. (Each write to
  // IndexedDB is aborted as a full disk aborts it: the whole transaction, nothing half-written.)
  const full = await openPage(browser);
  await full.page.evaluateOnNewDocument(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const request = put.apply(this, args);
      this.transaction.abort();
      return request;
    };
  });
  await full.page.goto(base + '?autoplay=1&seed=19&fast=240&nosw', { waitUntil: 'load' });
  await full.page.waitForFunction(() => window.darkroomExitStatus !== undefined, { timeout: 300000, polling: 500 });
  const fullEnd = await summary(full.page);
  const fullBanner = await full.page.$eval('#banner', (e) => [getComputedStyle(e).display, e.textContent]);
  await full.page.close();
  const back = await openPage(browser);
  await back.page.goto(base + '?nosw', { waitUntil: 'load' });
  const kept = await waitFor(back.page, 'the menu after a full store', (s) => s.scene === 'MainMenu');
  check('storage full: the run plays on and says its progress will not be kept; the XP stored before stays',
    ['won', 'dead'].includes(fullEnd.run) && fullEnd.xpEarned > 0 && fullBanner[0] !== 'none' && fullBanner[1].includes('Progress will not be kept') &&
    kept.xp === end.xp, `run ${fullEnd.run} earned ${fullEnd.xpEarned}; "${fullBanner[1]}"; XP after a reload ${kept.xp}, stored before ${end.xp}`);
  await back.page.close();

  // --- A phone's cut-outs: the page's safe-area insets keep the interface clear of them. ---
  const ctx0 = await browser.createBrowserContext();
  const notch = await ctx0.newPage();
  await notch.emulate({ viewport: PHONE, userAgent: UA });
  const notchCdp = await notch.createCDPSession();
  await notchCdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { left: 0, right: 60, top: 0, bottom: 0 } });
  await notch.goto(base + '?nosw', { waitUntil: 'load' });
  await waitFor(notch, 'the menu with a cut-out', (s) => s.scene === 'MainMenu' && s.frames >= 20);
  const edge = [0.94, 0.02, 1.0, 0.12]; // where the XP count stands at the top right without a cut-out
  const inside = [0.85, 0.02, 0.935, 0.12];
  const notchPx = await shot({ page: notch }, 'phone-menu-cutout', { edge, inside });
  check('safe area: the XP count moves in from a 60 px cut-out on the right',
    menuPx.mean.edgeYellow > 0.02 && notchPx.mean.edgeYellow < 0.002 && notchPx.mean.insideYellow > 0.02,
    `yellow at the edge ${(100 * menuPx.mean.edgeYellow).toFixed(1)}% without, ${(100 * notchPx.mean.edgeYellow).toFixed(1)}% with; inside ${(100 * notchPx.mean.insideYellow).toFixed(1)}%`);
  await ctx0.close();

  // --- A file that fails to load: its name and a retry, then the game. ---
  const ctx = await browser.createBrowserContext();
  const flaky = await ctx.newPage();
  await flaky.emulate({ viewport: PHONE, userAgent: UA });
  failOnce.add('darkroom.data');
  await flaky.goto(base + '?nosw', { waitUntil: 'load' });
  await flaky.waitForSelector('#failure:not([hidden])', { timeout: 30000 });
  const text = await flaky.$eval('#failure-text', (e) => e.textContent);
  check('a failed fetch names the file', text.includes('darkroom.data') && text.includes('503'), text);
  await flaky.tap('#retry');
  await waitFor(flaky, 'the menu after Retry', (s) => s.scene === 'MainMenu');
  check('Retry loads the game', true);
  await ctx.close();

  // --- A browser that says no: no wake lock, no full screen, no pointer lock, no Web Audio. The
  // game plays on, silent. ---
  const ctx3 = await browser.createBrowserContext();
  const stingy = await openPage(ctx3, PHONE, { refuse: true });
  await stingy.page.evaluateOnNewDocument(() => { delete window.AudioContext; delete window.webkitAudioContext; });
  await toMenu(stingy, PHONE);
  await tap(stingy, ...at(PHONE, ...PLAY));
  await frames(stingy.page, 10);
  await tap(stingy, ...at(PHONE, ...START));
  await waitFor(stingy.page, 'Level1 in a refusing browser', (s) => s.scene === 'Level1' && s.run === 'playing');
  await frames(stingy.page, 3);
  await tap(stingy, ...at(PHONE, ...SKIP));
  await frames(stingy.page, 20);
  const r0 = await summary(stingy.page);
  await touch(stingy.cdp, 'touchStart', [stick]);
  for (let i = 1; i <= 6; i++) {
    await touch(stingy.cdp, 'touchMove', [[stick[0], stick[1] - i * 10]]);
    await frames(stingy.page, 2);
  }
  await frames(stingy.page, 10);
  await touch(stingy.cdp, 'touchEnd', []);
  await frames(stingy.page, 3);
  const r1 = await summary(stingy.page);
  const stingyAsked = await asked(stingy.page);
  const stingyMoved = Math.hypot(r1.player[0] - r0.player[0], r1.player[2] - r0.player[2]);
  check('refused: with full screen, the wake lock and Web Audio refused the game still plays',
    stingyAsked.includes('fullscreen refused') && stingyAsked.includes('wakelock refused') && stingyMoved > 0.3 &&
    stingy.log.some((l) => l.includes('sounds are silent')) && !stingy.log.some((l) => l.startsWith('page error')),
    `moved ${stingyMoved.toFixed(2)} units; asked ${JSON.stringify(stingyAsked)}`);
  await ctx3.close();

  // --- Sound held back until a gesture, as a phone's browser holds it (headless chromium plays
  // at once whatever its autoplay policy, so here each of the page's audio contexts starts
  // suspended): the first tap lets it play. ---
  const ctx4 = await browser.createBrowserContext();
  const first = await openPage(ctx4);
  await first.page.evaluateOnNewDocument(() => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real { constructor(...a) { super(...a); this.suspend(); } };
  });
  await first.page.goto(base + '?nosw', { waitUntil: 'load' });
  await waitFor(first.page, 'the menu', (s) => s.scene === 'MainMenu' && s.frames >= 10);
  const soundBefore = await first.page.evaluate(() => audioContexts.map((c) => c.state));
  await tap(first, ...at(PHONE, 0.05, 0.5)); // the menu's dark background
  await frames(first.page, 10);
  const soundAfter = await first.page.evaluate(() => audioContexts.map((c) => c.state));
  check('first tap: the sound, held back until a gesture, plays after it',
    soundBefore.length > 0 && soundBefore.every((st) => st === 'suspended') && soundAfter.every((st) => st === 'running'),
    `before ${JSON.stringify(soundBefore)}, after ${JSON.stringify(soundAfter)}`);
  const firstAsked = await asked(first.page);
  check('first tap: full screen asked for once', firstAsked.filter((a) => a === 'fullscreen').length === 1, JSON.stringify(firstAsked));
  await ctx4.close();

  // --- No storage: the game plays on and says progress will not be kept. ---
  const ctx2 = await browser.createBrowserContext();
  const nostore = await ctx2.newPage();
  await nostore.emulate({ viewport: PHONE, userAgent: UA });
  await nostore.evaluateOnNewDocument(() => {
    IDBFactory.prototype.open = function () { throw new DOMException('storage refused', 'SecurityError'); };
  });
  await nostore.goto(base + '?nosw', { waitUntil: 'load' });
  await waitFor(nostore, 'the menu without storage', (s) => s.scene === 'MainMenu');
  const banner = await nostore.$eval('#banner', (e) => [getComputedStyle(e).display, e.textContent]);
  check('no storage: the game plays and says progress will not be kept', banner[0] !== 'none' && banner[1].includes('Progress will not be kept'), banner[1]);
  await ctx2.close();
} catch (e) {
  check('the browser test ran to its end', false, e.stack || String(e));
} finally {
  await browser.close().catch(() => {});
}

// --- WebGL 2 switched off: a page that says so. ---
browser = await launch(['--disable-webgl2']);
try {
  const page = await browser.newPage();
  await page.emulate({ viewport: PHONE, userAgent: UA });
  await page.goto(base + '?nosw', { waitUntil: 'load' });
  const text = await page.$eval('#failure', (e) => (e.hidden ? '' : e.textContent));
  check('no WebGL 2: the page says so in words', text.includes('needs WebGL 2'), text.trim().slice(0, 80));
  await page.screenshot({ path: path.join(out, 'no-webgl2.png') });
} catch (e) {
  check('the no-WebGL page', false, e.stack || String(e));
} finally {
  await browser.close().catch(() => {});
}
server.close();
fs.rmSync(profile, { recursive: true, force: true });

// What a first load transfers (gzip, as a server would send it).
for (const f of ['darkroom.wasm', 'darkroom.js', 'darkroom.data']) {
  const data = fs.readFileSync(path.join(site, f));
  figures[f] = { bytes: data.length, gzipBytes: zlib.gzipSync(data, { level: 9 }).length };
}
figures.firstLoadGzipBytes = ['darkroom.wasm', 'darkroom.js', 'darkroom.data'].reduce((n, f) => n + figures[f].gzipBytes, 0);
fs.writeFileSync(path.join(out, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
console.log('figures: ' + JSON.stringify(figures));
console.log(failures ? `${failures} browser check(s) failed` : 'All browser checks passed.');
process.exit(failures ? 1 : 0);
