// A phone opens /play from a real quorvana-server, logs in as a guest (fetch and WebSocket to
// the same server), and plays a whole match against computers offline, at a raised speed, to
// the results window; what the canvas shows is checked on the way.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, openBrowser, openGame, until, scene, find, tap, canvasColours, shoot } from './support.mjs';

test('a guest on a phone plays an offline match to the results window', { timeout: 240000 }, async () => {
  const server = await startServer();
  const browser = await openBrowser();
  let game;
  try {
    game = await openGame(browser, `${server.url}/play/?speed=10`);
    const { page } = game;
    await tap(page, 'GuestButton', 40);
    await shoot(page, 'web-login');
    await until(page, () => quorvanaProbe.scene() == 'MenuScene' && quorvanaProbe.find('PlayOfflineButton'), null,
                { seconds: 40, what: 'the menu after the guest login' });
    await new Promise((r) => setTimeout(r, 500));
    const menu = await canvasColours(page);
    assert.ok(menu.distinct > 20, `the menu is drawn (${menu.distinct} colours)`);
    assert.deepEqual(menu.corner, [38, 44, 56], 'the letterbox around the canvas');
    await shoot(page, 'web-menu');
    await tap(page, 'PlayOfflineButton');
    await tap(page, 'Table2');
    await until(page, () => quorvanaProbe.scene() == 'GameScene', null, { what: 'the match' });
    // Rolls with Space and moves with the pawns' keys until the match is decided.
    let shot = false;
    const end = Date.now() + 200000;
    while (!(await find(page, 'GameFinishWindow/Window'))) {
      assert.ok(Date.now() < end, 'the match ended in time');
      await page.keyboard.press('Space');
      for (const key of ['1', '2', '3', '4']) await page.keyboard.press(key);
      if (!shot && Date.now() > end - 195000) {
        const board = await canvasColours(page);
        assert.ok(board.distinct > 30, `the board is drawn (${board.distinct} colours)`);
        await shoot(page, 'web-match');
        shot = true;
      }
      await new Promise((r) => setTimeout(r, 150));
    }
    await new Promise((r) => setTimeout(r, 800));
    await shoot(page, 'web-results');
    assert.equal(await scene(page), 'GameScene');
  } catch (e) {
    if (game) console.error(game.lines.slice(-60).join('\n'));
    throw e;
  } finally {
    await browser.close();
    await server.stop();
  }
});
