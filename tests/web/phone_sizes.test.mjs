// The smallest and largest phones of the range: the canvas fits the screen whole, no text is
// drawn under 12 CSS px, and a finger that lands beside a button drawn smaller than 44 px still
// presses it (while a mouse there does not).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, openBrowser, openGame, until, find } from './support.mjs';

test('the canvas fits phones from 360x640 to 430x932 with readable texts and finger-sized targets', { timeout: 120000 }, async () => {
  const server = await startServer();
  const browser = await openBrowser();
  try {
    for (const [width, height] of [[360, 640], [430, 932]]) {
      const { page, context } = await openGame(browser, `${server.url}/play/?offline`,
                                               { viewport: { width, height }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
      await until(page, () => window.quorvanaProbe && quorvanaProbe.find('WalletButton'), null, { seconds: 40, what: 'the login screen' });
      await page.waitForTimeout(1000);  // the screen has come in
      const wallet = await find(page, 'WalletButton');
      const canvas = await page.evaluate(() => { const r = document.getElementById('game').getBoundingClientRect(); return [r.width, r.height]; });
      assert.deepEqual(canvas, [width, height], 'the canvas covers the screen');
      const texts = (await page.evaluate(() => quorvanaProbe.layout())).filter((o) => o.text);
      assert.ok(texts.length > 5, 'the login screen shows its texts');
      const small = texts.filter((o) => o.text < 11.99).map((o) => `${o.name} ${o.text} px`);
      assert.deepEqual(small, [], 'no text under 12 px');
      assert.ok(wallet.h < 44, `the wallet button is drawn smaller than a finger here (${wallet.h} px)`);
      // A mouse click just below the button presses nothing; a finger there (within the 44 px
      // the button has for it) presses it.
      const below = { x: wallet.x + wallet.w / 2, y: wallet.y + wallet.h + (44 - wallet.h) / 2 - 1 };
      await page.mouse.click(below.x, below.y);
      await page.waitForTimeout(400);
      assert.equal(await find(page, 'WalletShowRegister'), null, 'a mouse beside the button presses nothing');
      await page.touchscreen.tap(below.x, below.y);
      await until(page, () => quorvanaProbe.find('WalletShowRegister'), null, { what: 'the wallet screen after a finger beside its button' });
      await context.close();
    }
  } finally {
    await browser.close();
    await server.stop();
  }
});
