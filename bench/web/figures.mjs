// The browser build's size and speed in headless Chromium on loopback, and what a phone's
// finger and eye get: the compressed download, the first frame from opening the link, the game
// code's time in busy frames (a match at real speed), the main thread's work while the menu
// sits idle, and the buttons and texts under 44 px and 12 px at phone sizes.
// Usage: QUORVANA_SERVER=... QUORVANA_WEB_ROOT=... node bench/web/figures.mjs
// (tools/web-figures.sh sets them from a build tree). Prints a JSON object.
import { startServer, openBrowser, openGame, until, tap, find } from '../../tests/web/support.mjs';

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : null;
};
const round = (v) => (v === null ? null : Math.round(v * 100) / 100);

const server = await startServer();
const browser = await openBrowser();
const out = {};
try {
  // Download and first frame: a new browser profile, so nothing is cached.
  {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await cdp.send('Network.enable');
    const files = new Map();
    cdp.on('Network.responseReceived', (e) => files.set(e.requestId, { url: e.response.url, bytes: 0 }));
    cdp.on('Network.loadingFinished', (e) => { if (files.has(e.requestId)) files.get(e.requestId).bytes = e.encodedDataLength; });
    await page.goto(`${server.url}/play/?nosw`);
    const first = await until(page, () => window.quorvanaProbe && quorvanaProbe.figures() && quorvanaProbe.figures().first, null,
                              { what: 'the first frame' });
    await page.waitForTimeout(1500);
    const list = [...files.values()].filter((f) => f.url.includes('/play/'));
    out.downloadBytes = list.reduce((sum, f) => sum + f.bytes, 0);
    out.files = Object.fromEntries(list.map((f) => [f.url.replace(/.*\/play\//, '') || 'index.html', f.bytes]));
    out.firstFrameMs = round(first);
    await context.close();
  }
  // Idle: the menu with nothing moving, 10 s; then a match at real speed, 20 s of play.
  {
    const { page } = await openGame(browser, `${server.url}/play/`);
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Performance.enable');
    await tap(page, 'PlayOfflineButton', 40);
    await until(page, () => quorvanaProbe.scene() == 'MenuScene' && quorvanaProbe.find('PlayOfflineButton'), null, { what: 'the menu' });
    await page.waitForTimeout(3000);
    const metric = async (name) => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name == name).value;
    const frames0 = (await page.evaluate(() => quorvanaProbe.figures().frames));
    const busy0 = await metric('TaskDuration');
    const start = Date.now();
    await page.waitForTimeout(10000);
    const busy1 = await metric('TaskDuration');
    const seconds = (Date.now() - start) / 1000;
    out.idleCorePercent = round(100 * (busy1 - busy0) / seconds);
    out.idleFramesPerSecond = round(((await page.evaluate(() => quorvanaProbe.figures().frames)) - frames0) / seconds);
    await tap(page, 'PlayOfflineButton');
    await tap(page, 'Table2');
    await until(page, () => quorvanaProbe.scene() == 'GameScene', null, { what: 'the match' });
    await page.evaluate(() => { const f = quorvanaProbe.figures(); f.gameMs.length = 0; f.drawMs.length = 0; });
    const end = Date.now() + 20000;
    while (Date.now() < end && !(await find(page, 'GameFinishWindow/Window'))) {
      await page.keyboard.press('Space');
      for (const key of ['1', '2', '3', '4']) await page.keyboard.press(key);
      await page.waitForTimeout(250);
    }
    const f = await page.evaluate(() => quorvanaProbe.figures());
    out.busyFrames = f.gameMs.length;
    out.busyGameMs = { p50: round(quantile(f.gameMs, 0.5)), p95: round(quantile(f.gameMs, 0.95)), max: round(Math.max(...f.gameMs)) };
    out.busyDrawMs = { p50: round(quantile(f.drawMs, 0.5)), p95: round(quantile(f.drawMs, 0.95)), max: round(Math.max(...f.drawMs)) };
  }
  // Phone sizes: buttons and texts of the login screen and the menu below 44 px and 12 px.
  out.phones = {};
  for (const [width, height] of [[360, 640], [390, 844], [430, 932]]) {
    const { page } = await openGame(browser, `${server.url}/play/?offline`,
                                    { viewport: { width, height }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    const sizes = {};
    await until(page, () => window.quorvanaProbe && quorvanaProbe.find('PlayOfflineButton'), null, { seconds: 40, what: 'the login' });
    for (const stage of ['login', 'menu']) {
      if (stage == 'menu') {
        await tap(page, 'PlayOfflineButton');
        await until(page, () => quorvanaProbe.scene() == 'MenuScene' && quorvanaProbe.find('PlayOfflineButton'), null, { what: 'the menu' });
        await page.waitForTimeout(500);
      }
      const layout = await page.evaluate(() => quorvanaProbe.layout());
      const buttons = layout.filter((o) => o.button), texts = layout.filter((o) => o.text);
      sizes[stage] = {
        buttons: buttons.length,
        under44: buttons.filter((o) => Math.min(...o.button) < 44).map((o) => `${o.name} ${o.button.map(Math.round).join('x')}`),
        texts: texts.length,
        smallestTextPx: round(Math.min(...texts.map((o) => o.text))),
        under12: texts.filter((o) => o.text < 12).length,
      };
    }
    out.phones[`${width}x${height}`] = sizes;
    await page.context().close();
  }
} finally {
  await browser.close();
  await server.stop();
}
console.log(JSON.stringify(out, null, 2));
