import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openStopping } from './harness.js';

const open = openStopping;

/** Waits until the page has had `n` answers to `cmd`. */
function answered(page, cmd, n) {
  return page.waitForFunction(
    ([name, count]) => window.__calls.filter((call) => call.cmd === name && call.answer).length >= count,
    [cmd, n],
  );
}

const countCalls = (page, cmd) => page.evaluate((name) => window.__calls.filter((call) => call.cmd === name).length, cmd);

const logLines = (page) => page.$$eval('#glog > span', (spans) => spans.map((span) => [span.textContent.trimEnd(), span.className]));

test('the game log shows the last game\'s log, filtered and coloured, and follows it without rebuilding', async (t) => {
  const { page, errors } = await open(t, {
    preset: 'installed',
    settings: { extraEnv: 'PS3_VERBOSE=1' },
    env: { STANDIN_RUN_SECONDS: '0.3' },
  });

  await page.click('[data-view="advanced"]');
  await page.click('[data-tab="log"]');
  await page.waitForFunction(() => document.getElementById('glog-state').textContent !== '');
  assert.equal(await page.textContent('#glog-state'), 'No game log yet: it appears after the first Play.');
  assert.equal(await page.isChecked('#glog-follow'), true);

  // The game ends by itself while Game log is the last tab: the log is read again.
  await page.click('[data-view="home"]');
  const before = await countCalls(page, 'read_game_log');
  await page.click('#play');
  await page.waitForFunction(() => document.getElementById('home-msg').textContent.startsWith('The game closed'));
  await answered(page, 'read_game_log', before + 1);

  await page.click('[data-view="advanced"]');
  await page.waitForSelector('#glog > span');
  const lines = await logLines(page);
  assert.ok(lines.some(([line, cls]) => line.startsWith('[boot] Vesperun1Recomp') && cls === ''), JSON.stringify(lines));
  const coloured = lines.filter(([, cls]) => cls !== '');
  assert.deepEqual(coloured.map(([line, cls]) => [line.split(' ')[0], cls]), [
    ['[rsx]', 'log-warning'],
    ['[hle]', 'log-warning'],
    ['[spu]', 'log-warning'],
  ]);
  assert.match(await page.textContent('#glog-state'), new RegExp(`^${lines.length} lines shown · \\d+(\\.\\d)? [KB]+ · updated \\S.*\\.$`));
  assert.match(await page.textContent('#glog-path'), /logs\/game\.log$/);

  // Filter and class narrow the shown lines without reading the log again.
  const reads = await countCalls(page, 'read_game_log');
  await page.fill('#glog-filter', '  WARNING ');
  assert.deepEqual((await logLines(page)).map(([line]) => line.split(' ')[0]), ['[rsx]', '[spu]']);
  await page.fill('#glog-filter', '');
  await page.check('#glog-errors');
  assert.deepEqual(await logLines(page), coloured);
  assert.match(await page.textContent('#glog-state'), /^3 lines shown · /);
  // Nothing matching says so in the box instead of leaving it blank.
  await page.fill('#glog-filter', 'no such line anywhere');
  assert.equal(await page.textContent('#glog'), 'No line of the log matches.');
  assert.match(await page.textContent('#glog-state'), /^0 lines shown · /);
  await page.fill('#glog-filter', '');
  await page.uncheck('#glog-errors');

  // The follow timer reads the unchanged log but keeps the shown lines.
  await page.evaluate(() => {
    document.querySelector('#glog > span').dataset.kept = 'yes';
  });
  await answered(page, 'read_game_log', reads + 2);
  assert.equal(await page.getAttribute('#glog > span', 'data-kept'), 'yes');

  await page.click('#glog-copy');
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'clipboard_write' && call.answer));
  const [copied] = await page.evaluate(() => window.__calls.filter((call) => call.cmd === 'clipboard_write').map((call) => call.args.text));
  assert.equal(copied, await page.textContent('#glog'));
  assert.deepEqual(errors, []);
});

test('debug mode: a live session captures, then is analysed and zipped once the game has ended', async (t) => {
  const { page, bridge, errors } = await open(t, { preset: 'installed' });

  await page.click('[data-view="advanced"]');
  await page.click('[data-tab="diagnostics"]');
  await answered(page, 'report_list', 1);
  assert.match(await page.textContent('#report-hint'), /^Play normally: in debug mode/);
  assert.equal(await page.isVisible('#report-capture'), false);
  assert.equal(await page.isVisible('#report-none'), true);

  await page.click('#report-play');
  await page.waitForSelector('#report-capture:not(.hidden)');
  assert.equal(await page.isVisible('#report-play'), false);
  assert.match(await page.textContent('#report-hint'), /^Go to the spot that looks wrong/);
  const row = '#report-sessions .session';
  await page.waitForSelector(row);
  assert.equal(await page.textContent(`${row} .pill-accent`), 'running');
  assert.equal(await page.isDisabled(`${row} .session-zip`), true);

  await page.click('#report-capture');
  await page.waitForFunction(() => document.getElementById('report-msg').textContent === 'Capture 1 requested.');
  assert.equal(await page.textContent('#home-msg'), 'Capture 1 requested.');
  assert.match(await page.textContent('#report-state'), /^Session \S+: 1 capture, \d+ surfaces?, \d+ shaders?, /);

  // The game ends: the session shows how, and its .zip can be made.
  await bridge.invoke('stop_game');
  await page.waitForFunction(() => document.querySelector('#report-sessions .session .pill')?.textContent === 'stopped with Stop');
  // The tab's controls follow the report info of the ended game; wait for them too.
  await page.waitForSelector('#report-play', { state: 'visible' });
  await page.waitForFunction(() => document.getElementById('report-state').textContent === '');
  // "Capture 1 requested" no longer holds once the game is gone.
  assert.equal(await page.textContent('#report-msg'), '');
  assert.equal(await page.isVisible('#report-play'), true);
  assert.equal(await page.textContent('#report-state'), '');
  assert.equal(await page.isDisabled(`${row} .session-zip`), false);
  assert.equal(await page.textContent(`${row} p.muted`), 'Not analysed yet.');

  await page.click(`${row} .session-analyse`);
  await page.waitForSelector(`${row} .session-triage`);
  assert.equal(await page.textContent('#report-msg'), '');
  assert.match(await page.textContent(`${row} .session-triage .pill`), /^\d+ errors? · \d+ warnings? · \d+ expected$/);
  // The player's Stop is no crash: said as a stop, not in the error tone, and
  // in the page's language.
  const ending = `${row} .triage-top li.severity-info`;
  assert.match(await page.textContent(ending), /^the session was ended with Stop, not by a crash · first /);
  const categories = await page.$$eval(`${row} .session-triage .pill-warn`, (pills) => pills.map((pill) => pill.textContent));
  assert.ok(!categories.some((text) => text.startsWith('crash')), JSON.stringify(categories));
  await page.selectOption('#ui-lang', 'pt-BR');
  await page.waitForFunction((selector) => document.querySelector(selector)?.textContent.startsWith('a sessão foi encerrada com Parar'), ending);
  await page.selectOption('#ui-lang', 'en');
  await page.waitForFunction((selector) => document.querySelector(selector)?.textContent.startsWith('the session was ended'), ending);

  await page.fill('#report-notes', 'the sky is green');
  await page.click(`${row} .session-zip`);
  // The outcome stands in the session's row, beside the button that made it.
  await page.waitForFunction((selector) => document.querySelector(selector)?.textContent.startsWith('Created '), `${row} .session-msg`);
  assert.match(await page.textContent(`${row} .session-msg`), /^Created \S+\.zip \(\d+(\.\d)? (B|KB|MB)\)\.$/);
  assert.equal(await page.textContent('#report-msg'), '');
  const zips = await page.evaluate(() => window.__calls.filter((call) => call.cmd === 'report_zip'));
  assert.deepEqual(zips.map((call) => call.args.notes), ['the sky is green']);
  await answered(page, 'reveal', 1);
  const [revealed] = await page.evaluate(() => window.__calls.filter((call) => call.cmd === 'reveal').map((call) => call.args.path));
  assert.equal(revealed, zips[0].answer.value.zip);
  assert.equal(await page.isVisible(`${row} >> text=Show the .zip`), true);
  assert.deepEqual(errors, []);
});

test('environment: extra variables are saved and previewed; Restore defaults keeps the user\'s places', async (t) => {
  const kept = { uiLang: 'en', gamePaths: ['/games/copy'], firmwarePath: '/fw/PS3UPDAT.PUP', saveBackupsKeep: 4, autoUpdateCheck: false };
  const { page, bridge, errors } = await open(t, {
    preset: 'installed',
    settings: { ...kept, extraEnv: 'PS3_A=1', mouseDeadzone: 80, vsync: false },
  });

  await page.click('[data-view="advanced"]');
  await page.click('[data-tab="env"]');
  assert.equal(await page.inputValue('#extra-env'), 'PS3_A=1');
  await page.waitForFunction(() => document.getElementById('preview').textContent.includes('PS3_A=1'));

  await page.fill('#extra-env', 'PS3_A=1\nPS3_SHOW_ME=2');
  await answered(page, 'save_settings', 1);
  assert.equal((await bridge.readSettings()).extraEnv, 'PS3_A=1\nPS3_SHOW_ME=2');
  await page.waitForFunction(() => document.getElementById('preview').textContent.includes('PS3_SHOW_ME=2'));

  const { installDir } = await bridge.readSettings();
  // Restoring saves at once and reloads the page, which starts again.
  await Promise.all([page.waitForEvent('load'), page.click('#reset')]);
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'page_started'));
  const saved = await bridge.readSettings();
  for (const [key, value] of Object.entries({ ...kept, installDir }))
    assert.deepEqual(saved[key], value, key);
  assert.deepEqual([saved.mouseDeadzone, saved.vsync, saved.extraEnv], [30, true, '']);
  await page.click('[data-view="advanced"]');
  await page.click('[data-tab="env"]');
  assert.equal(await page.inputValue('#extra-env'), '');
  assert.deepEqual(errors, []);
});
