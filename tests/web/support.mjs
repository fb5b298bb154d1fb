// What the browser tests share: a quorvana-server of their own on a free loopback port serving
// the browser build, and headless Chromium (the system's, found on PATH or in QUORVANA_CHROMIUM)
// driven through its DevTools protocol, with a phone's screen and touch.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (the test is run by CTest, which sets it)`);
  return value;
}

function chromiumPath() {
  if (process.env.QUORVANA_CHROMIUM) return process.env.QUORVANA_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (tools/setup.sh installs it); QUORVANA_CHROMIUM names another');
}

// Starts quorvana-server with the browser build; resolves once it listens. Stop it with stop().
export async function startServer(extra = []) {
  const data = mkdtempSync(join(tmpdir(), 'quorvana-web-'));
  const args = ['--data', data, '--listen', '127.0.0.1:0', '--web-root', required('QUORVANA_WEB_ROOT'), ...extra];
  const child = spawn(required('QUORVANA_SERVER'), args, { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  const port = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('the server did not start:\n' + log)), 20000);
    child.stderr.on('data', (chunk) => {
      log += chunk;
      const m = /event=listening address=127\.0\.0\.1:(\d+)/.exec(log);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`the server exited (${code}):\n${log}`)); });
  });
  return {
    port, data, url: `http://127.0.0.1:${port}`,
    log: () => log,
    stop: async () => {
      if (child.exitCode === null) {
        const gone = new Promise((resolve) => child.on('exit', resolve));
        child.kill('SIGTERM');
        await Promise.race([gone, new Promise((r) => setTimeout(r, 5000))]);
        if (child.exitCode === null) child.kill('SIGKILL');
      }
      rmSync(data, { recursive: true, force: true });
    },
  };
}

export async function openBrowser() {
  const flags = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
  return chromium.launch({ executablePath: chromiumPath(), args: flags, timeout: 30000 });
}

// A page of the game with its console kept (shown when a test fails).
export async function openGame(browser, url, device = phone) {
  const context = await browser.newContext(device);
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => { lines.push(m.text()); if (lines.length > 400) lines.shift(); });
  page.on('pageerror', (e) => lines.push('page error: ' + e.message));
  await page.goto(url);
  return { context, page, lines };
}

// Polls `probe` (a function run in the page) until it returns something truthy.
export async function until(page, probe, arg, { seconds = 30, every = 100, what = 'a condition' } = {}) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await page.evaluate(probe, arg);
    if (value) return value;
    if (Date.now() > end) throw new Error(`waited ${seconds} s for ${what}`);
    await new Promise((r) => setTimeout(r, every));
  }
}

export const scene = (page) => page.evaluate(() => window.quorvanaProbe ? quorvanaProbe.scene() : '');
export const find = (page, name) => page.evaluate((n) => window.quorvanaProbe && quorvanaProbe.find(n), name);

// Waits for a shown object and taps its centre with a finger.
export async function tap(page, name, seconds = 30) {
  const r = await until(page, (n) => window.quorvanaProbe && quorvanaProbe.find(n), name, { seconds, what: name });
  await page.touchscreen.tap(r.x + r.w / 2, r.y + r.h / 2);
  return r;
}

// Colours the canvas shows at a few points and how many different ones (a drawn frame has many).
export async function canvasColours(page) {
  return page.evaluate(() => {
    const c = document.getElementById('game'), ctx = c.getContext('2d');
    const data = ctx.getImageData(0, 0, c.width, c.height).data, seen = new Set();
    for (let i = 0; i < data.length; i += 4 * 97) seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    const at = (x, y) => Array.from(ctx.getImageData(Math.floor(x * c.width), Math.floor(y * c.height), 1, 1).data.slice(0, 3));
    return { distinct: seen.size, corner: at(0.01, 0.01), middle: at(0.5, 0.5) };
  });
}

export async function shoot(page, name) {
  const folder = process.env.QUORVANA_WEB_SHOTS;
  if (folder) await page.screenshot({ path: join(folder, name + '.png') });
}

export function saveFigures(name, figures) {
  const file = process.env.QUORVANA_WEB_FIGURES;
  if (file) writeFileSync(file.replace(/\.json$/, `-${name}.json`), JSON.stringify(figures, null, 2));
}

// A `quorvana bot` of its own profile against the server; resolves with its match lines and
// exit code (stop() ends it early).
export function startBot(serverUrl, args) {
  const profile = mkdtempSync(join(tmpdir(), 'quorvana-web-bot-'));
  const child = spawn(required('QUORVANA_BOT'), ['bot', '--server', serverUrl, '--profile', profile, ...args],
                      { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '', err = '';
  child.stdout.on('data', (c) => { out += c; });
  child.stderr.on('data', (c) => { err += c; });
  const done = new Promise((resolve) => child.on('exit', (code) => {
    rmSync(profile, { recursive: true, force: true });
    resolve({ code, lines: out.split('\n').filter((l) => l.startsWith('{')).map((l) => JSON.parse(l)), err });
  }));
  return { done, stop: () => { if (child.exitCode === null) child.kill('SIGTERM'); } };
}

// One turn of the page's player: Space rolls, then the number keys try each pawn.
export async function playTurnKeys(page) {
  await page.keyboard.press('Space');
  for (const key of ['1', '2', '3', '4']) await page.keyboard.press(key);
  await new Promise((r) => setTimeout(r, 200));
}

// Plays the page's turns until the results window shows; the results title. `onTurn` runs
// after each turn's keys.
export async function playToResults(page, seconds, onTurn = async () => {}) {
  const end = Date.now() + seconds * 1000;
  while (!(await page.evaluate(() => quorvanaProbe.find('GameFinishWindow/Window')))) {
    if (Date.now() >= end) throw new Error('the match did not end in time');
    await playTurnKeys(page);
    await onTurn();
  }
  return until(page, () => quorvanaProbe.text('GameFinishWindow/Title'), null, { what: 'the results title' });
}

// A guest logs in, asks for a two-player Quick table and a `quorvana bot` looks for the same
// one (the lowest stake); once the match is loaded: the page's account and the bot.
// `beforeStart` runs on the configuration screen.
export async function startMatchAgainstBot(page, serverUrl, speed, beforeStart = async () => {}) {
  await tap(page, 'GuestButton', 40);
  await until(page, () => quorvanaProbe.scene() == 'MenuScene' && quorvanaProbe.find('TwoPlayerButton'), null,
              { seconds: 40, what: 'the menu' });
  const me = await page.evaluate(() => quorvanaProbe.account());
  if (!me) throw new Error('the page is not logged in');
  await tap(page, 'TwoPlayerButton');
  await tap(page, 'ToggleQuick');
  await beforeStart();
  await tap(page, 'StartGameButton');
  const bot = startBot(serverUrl, ['--type', 'two', '--variant', 'Quick', '--time-scale', String(speed), '--games', '1']);
  await until(page, () => quorvanaProbe.scene() == 'GameScene', null, { seconds: 60, what: 'the match' });
  return { me, bot };
}
