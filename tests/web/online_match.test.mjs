// A phone plays a whole online two-player match against a `quorvana bot` on the same server:
// the login over fetch, the room over the browser's WebSocket, the dice the server's (the page
// asks for each roll and checks them all at the end); both devices end with the same finishing
// order; the match is then in the page's history and its replay opens. Then the page is reloaded: the guest's login (the profile in IndexedDB, the
// device token in the encrypted vault) brings it back as the same account.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startServer, openBrowser, openGame, until, tap, shoot, playToResults, startMatchAgainstBot } from './support.mjs';

const speed = 4;

test('a phone and a bot play an online match to the same finishing order, and a reload logs the phone in again', { timeout: 300000 }, async () => {
  const server = await startServer();
  const browser = await openBrowser();
  let game, bot, me;
  try {
    game = await openGame(browser, `${server.url}/play/?speed=${speed}`);
    const { page } = game;
    // The bot looks for the same table as the page made (Quick, two players, the lowest stake).
    ({ me, bot } = await startMatchAgainstBot(page, server.url, speed, () => shoot(page, 'web-configuration')));
    let shot = false;
    const title = await playToResults(page, 200, async () => {
      if (!shot) { await shoot(page, 'web-online-match'); shot = true; }
    });
    // The server refereed the match: the page checks its dice against the revealed seed
    // (the portable SHA-256 of this build) and says so on the results window.
    const dice = await until(page, () => {
      const line = quorvanaProbe.text('GameFinishWindow/DiceLine');
      return line && line != 'Dice are checked when the match ends' ? line : null;
    }, null, { seconds: 30, what: 'the verdict on the dice' });
    assert.equal(dice, 'Dice verified');
    await shoot(page, 'web-online-results');
    const result = await bot.done;
    assert.equal(result.code, 0, 'the bot finished its match:\n' + result.err);
    const line = result.lines.find((l) => l.order);
    assert.ok(line && line.players.includes(me), `the bot played against the page (${JSON.stringify(line)})`);
    assert.equal(line.order[0] == me, title == 'You won', `the page says "${title}", the bot's order is ${line.order}`);
    assert.equal(line.dice, 'Dice verified', 'the bot checked the same dice');

    // The match is in the player's history, and its replay opens with the dice checked.
    await tap(page, 'GameFinishWindow/LeaveButton');
    await until(page, () => quorvanaProbe.scene() == 'MenuScene', null, { seconds: 30, what: 'the menu after the match' });
    await tap(page, 'PlayerAvatar');
    await tap(page, 'MatchHistoryButton');
    const row = await until(page, () => quorvanaProbe.text('HistoryRow0/Label'), null, { seconds: 30, what: 'the history' });
    await shoot(page, 'web-history');
    await tap(page, 'HistoryRow0');
    await until(page, () => quorvanaProbe.scene() == 'Replay', null, { seconds: 30, what: `the replay of "${row}"` });
    const verdict = await until(page, () => quorvanaProbe.text('DiceVerdict'), null, { what: 'the replay\'s verdict' });
    assert.equal(verdict, 'Dice verified');
    await shoot(page, 'web-replay');

    // A reload logs the same guest in again by itself.
    await page.reload();
    await until(page, () => window.quorvanaProbe && quorvanaProbe.scene() == 'MenuScene' && quorvanaProbe.account(), null,
                { seconds: 40, what: 'the automatic login after the reload' });
    assert.equal(await page.evaluate(() => quorvanaProbe.account()), me, 'the same account after the reload');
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
