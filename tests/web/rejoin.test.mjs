// A phone reloads the page in the middle of an online match against a `quorvana bot`: the
// server holds its seat, the page logs in again by itself and its menu offers "Back to your
// match"; taken, the match goes on to the same finishing order as the bot's.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, openBrowser, openGame, until, tap, shoot, playTurnKeys, playToResults, startMatchAgainstBot } from './support.mjs';

const speed = 4;

test('a page reloaded mid-match is offered its match back and finishes it', { timeout: 300000 }, async () => {
  const server = await startServer();
  const browser = await openBrowser();
  let game, bot, me;
  try {
    game = await openGame(browser, `${server.url}/play/?speed=${speed}`);
    const { page } = game;
    ({ me, bot } = await startMatchAgainstBot(page, server.url, speed));
    // A few turns, then the reload (a phone's browser dropping the tab does the same).
    const turns = Date.now() + 4000;
    while (Date.now() < turns) await playTurnKeys(page);
    await page.reload();
    await until(page, () => window.quorvanaProbe && quorvanaProbe.scene() == 'MenuScene' && quorvanaProbe.find('BackToMatchButton'),
                null, { seconds: 40, what: '"Back to your match" after the reload' });
    assert.equal(await page.evaluate(() => quorvanaProbe.account()), me, 'the same account after the reload');
    await shoot(page, 'web-rejoin-offer');
    await tap(page, 'BackToMatchButton');
    await until(page, () => quorvanaProbe.scene() == 'GameScene', null, { seconds: 30, what: 'the match again' });
    const title = await playToResults(page, 200);
    const result = await bot.done;
    assert.equal(result.code, 0, 'the bot finished its match:\n' + result.err);
    const line = result.lines.find((l) => l.order);
    assert.ok(line && line.players.includes(me), `the bot played against the page (${JSON.stringify(line)})`);
    assert.equal(line.order[0] == me, title == 'You won', `the page says "${title}", the bot's order is ${line.order}`);
  } catch (e) {
    if (game) console.error(game.lines.slice(-60).join('\n'));
    console.error(server.log().split('\n').filter((l) => !l.includes('level=debug')).slice(-40).join('\n'));
    throw e;
  } finally {
    if (bot) bot.stop();
    await browser.close();
    await server.stop();
  }
});
