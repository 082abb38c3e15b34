import assert from 'node:assert/strict';
import { mkdir, rm, utimes, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { openStopping } from './harness.js';

/** Opens the launcher on a first run unless told otherwise. */
function open(t, options = {}) {
  return openStopping(t, { preset: 'fresh', ...options });
}

/** Writes a save slot folder holding a STATE file, every time set to `seconds`. */
async function writeSlot(savedata, name, state, seconds) {
  const dir = path.join(savedata, name);
  await mkdir(dir, { recursive: true });
  await writeFile(path.join(dir, 'STATE'), state);
  await writeFile(path.join(dir, 'DATA.BIN'), Buffer.alloc(3000, 7));
  for (const file of ['STATE', 'DATA.BIN', '.'])
    await utimes(path.join(dir, file), seconds, seconds);
}

/** The save folders of the port and of RPCS3 user 00000002, from the core's own overview. */
async function saveFolders(bridge) {
  const overview = (await bridge.invoke('saves_overview')).value;
  return { port: overview.portDir, rpcs3: path.join(overview.rpcs3Dir, '00000002', 'savedata') };
}

const text = (page, selector) => page.$eval(selector, (node) => node.textContent);
const slotPill = (page, column, slot) => text(page, `#${column} [data-slot="${slot}"] .pill`);

async function openSaves(page) {
  await page.click('[data-view="game"]');
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'saves_overview' && call.answer));
}

test('saves: both sides listed and compared; one backup for a double click; the keep field clamps', async (t) => {
  const { page, bridge, calls, errors } = await open(t);
  const folders = await saveFolders(bridge);
  // The port's copy is older but holds the same progress as the RPCS3 one.
  await writeSlot(folders.port, 'NPQR47213-SLOT0', 'progress-1', 1_700_000_000);
  await writeSlot(folders.rpcs3, 'NPQR47213-SLOT0', 'progress-1', 1_700_000_500);
  await writeSlot(folders.port, 'NPQR47213-SLOT1', 'progress-2', 1_700_000_000);
  await openSaves(page);

  await page.waitForSelector('#saves-port [data-slot="NPQR47213-SLOT1"]');
  assert.equal(await slotPill(page, 'saves-port', 'NPQR47213-SLOT0'), 'same as RPCS3');
  assert.equal(await slotPill(page, 'saves-port', 'NPQR47213-SLOT1'), 'only here');
  assert.equal(await slotPill(page, 'saves-rpcs3', 'NPQR47213-SLOT0'), 'same as this port');
  // The one RPCS3 user is selected without a choice to make.
  assert.equal(await page.isHidden('#saves-user-wrap'), true);
  assert.equal(await page.$eval('#saves-user', (node) => node.value), '00000002');
  assert.match(await text(page, '#saves-port [data-slot="NPQR47213-SLOT1"] .small'), / · 3 KB · 2 files · NPQR47213-SLOT1$/);
  assert.equal(await text(page, '#saves-backups'), 'No backup yet.');

  // Two clicks before the first backup ends make one backup.
  await page.$eval('#saves-port [data-slot="NPQR47213-SLOT1"] button:text-is("Back up")', (button) => {
    button.click();
    button.click();
  });
  await page.waitForFunction(() => /^Backup made: \S.* · by hand\.$/.test(document.getElementById('saves-msg').textContent));
  await page.waitForSelector('#saves-backups .backup-row');
  assert.equal((await calls('saves_backup')).length, 1);
  assert.deepEqual((await calls('saves_backup'))[0].args, { side: 'port', user: '00000001', slot: 'NPQR47213-SLOT1' });
  assert.equal(await page.$eval('#saves-msg', (node) => node.classList.contains('ok')), true);
  assert.match(await text(page, '#saves-backups .backup-row b'), / · by hand$/);
  assert.match(await text(page, '#saves-backups .backup-row .small'), /^NPQR47213-SLOT1 — This port · \d+ KB$/);

  for (const [typed, shown] of [['250', '100'], ['abc', '0']]) {
    // A number field turns typed letters into an empty value, as the browser does for the user.
    await page.$eval('#saves-keep', (node, value) => {
      node.value = value;
      node.dispatchEvent(new Event('change'));
    }, typed);
    assert.equal(await page.inputValue('#saves-keep'), shown);
    await page.waitForFunction(
      (want) => window.__calls.some((call) => call.cmd === 'save_settings' && call.answer && call.args.settings.saveBackupsKeep === want),
      Number(shown),
    );
    assert.equal((await bridge.readSettings()).saveBackupsKeep, Number(shown));
  }
  assert.deepEqual(errors, []);
});

test('saves: a No skips the copy, a Yes deletes the slot behind a safety backup', async (t) => {
  const { page, bridge, calls, errors } = await open(t);
  const folders = await saveFolders(bridge);
  await writeSlot(folders.port, 'NPQR47213-SLOT0', 'progress-1', 1_700_000_000);
  await mkdir(folders.rpcs3, { recursive: true });
  await openSaves(page);
  await page.waitForSelector('#saves-port [data-slot="NPQR47213-SLOT0"]');
  assert.equal(await text(page, '#saves-rpcs3'), 'No save yet.');

  await bridge.queueDialog('No');
  await page.click('#saves-port [data-slot="NPQR47213-SLOT0"] button:has-text("Copy to RPCS3")');
  await page.waitForFunction(() => window.__calls.filter((call) => call.cmd === 'saves_overview' && call.answer).length >= 2);
  assert.equal((await calls('saves_export_rpcs3')).length, 0);
  const asked = (await calls('dialog_message'))[0].args;
  assert.equal(asked.title, 'Confirm');
  assert.equal(asked.kind, 'warning');
  assert.match(asked.message, /NPQR47213-SLOT0.*00000002/);

  await bridge.queueDialog('Yes');
  await page.click('#saves-port [data-slot="NPQR47213-SLOT0"] button:has-text("Delete")');
  await page.waitForFunction(() => /^Deleted; the backup \S.* · before a delete keeps a copy\.$/.test(document.getElementById('saves-msg').textContent));
  await page.waitForFunction(() => document.getElementById('saves-port').textContent === 'No save yet.');
  assert.deepEqual((await calls('saves_delete_slot'))[0].args, { side: 'port', user: '00000001', slot: 'NPQR47213-SLOT0' });
  const question = (await calls('dialog_message')).at(-1).args;
  assert.equal(question.message, 'Delete "NPQR47213-SLOT0" from this port? A backup is made first.');
  assert.equal(question.kind, 'warning');
  assert.match(await text(page, '#saves-backups .backup-row b'), / · before a delete$/);
  assert.equal(await page.isDisabled('#saves-export-zip'), true);

  // A backup that lost a file says so and offers no restore.
  const overview = (await bridge.invoke('saves_overview')).value;
  await rm(path.join(overview.backupsDir, overview.backups[0].id, 'savedata/NPQR47213-SLOT0/STATE'));
  await page.click('[data-view="home"]');
  await page.click('[data-view="game"]');
  await page.waitForSelector('#saves-backups .backup-row .warn');
  assert.equal(await text(page, '#saves-backups .backup-row .warn'),
    'Damaged: savedata/NPQR47213-SLOT0/STATE is missing or changed since the backup was made, so it can’t be restored.');
  assert.deepEqual(await page.$$eval('#saves-backups .backup-row button', (nodes) => nodes.map((node) => node.textContent)), ['Show', 'Delete']);
  assert.deepEqual(errors, []);
});

test('game settings: packs in priority order, kept languages, patches and the install folder', async (t) => {
  const { page, bridge, calls, errors } = await open(t, {
    settings: { mods: ['B', 'X'], voiceLang: 'korean', gameLang: 'pt', patches: ['Extended FOV'] },
    prepare: async (home) => {
      for (const name of ['A', 'B', 'C'])
        await mkdir(path.join(home, '.local/share/vesperun1-recomp/mods', name), { recursive: true });
      await writeFile(path.join(home, '.local/share/vesperun1-recomp/mods/A/info.txt'), 'Sharper faces\n');
    },
  });
  await page.click('[data-view="game"]');
  await page.waitForSelector('#mods-list .mod-row');

  const rows = await page.$$eval('#mods-list .mod-row', (nodes) => nodes.map((node) => ({
    name: node.dataset.pack,
    ticked: node.querySelector('input').checked,
    buttons: [...node.querySelectorAll('button')].map((button) => button.disabled),
    line: node.querySelector('.small').textContent,
  })));
  assert.deepEqual(rows, [
    { name: 'B', ticked: true, buttons: [true, true], line: '0 textures' },
    { name: 'A', ticked: false, buttons: [], line: 'Sharper faces · 0 textures' },
    { name: 'C', ticked: false, buttons: [], line: '0 textures' },
  ]);
  await page.check('#mods-list [data-pack="A"] input');
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'save_settings' && call.answer));
  assert.deepEqual((await bridge.readSettings()).mods, ['B', 'A']);
  assert.deepEqual(await page.$$eval('#mods-list .mod-row', (nodes) => nodes.map((node) => node.dataset.pack)), ['B', 'A', 'C']);

  // Without an install the copy names no language: every one is offered, and a stored voice stays chosen.
  assert.equal(await page.$eval('#game-lang', (node) => node.options.length), 16);
  assert.equal(await page.$eval('#game-lang', (node) => node.selectedOptions[0].textContent), 'Portuguese (Brazil) (pt)');
  assert.equal(await page.$eval('#voice-lang', (node) => node.selectedOptions[0].textContent), 'Korean (subtitles)');
  assert.equal(await page.$eval('#voice-lang', (node) => node.options[0].textContent), 'Same as the game language');
  assert.equal(await page.isHidden('#lang-restart-row'), true);
  await page.waitForFunction(() => document.getElementById('trophy-summary').textContent !== '');
  assert.equal(await text(page, '#trophy-summary'), 'No trophy list yet: install the game first.');

  // A new game language is saved before the trophies are asked again, so their names can follow it.
  const trophiesBefore = (await calls('list_trophies')).length;
  await page.selectOption('#game-lang', 'fr');
  await page.waitForFunction((n) => window.__calls.filter((call) => call.cmd === 'list_trophies').length > n, trophiesBefore);
  const saved = await calls('save_settings');
  assert.equal(saved.at(-1).args.settings.gameLang, 'fr');
  assert.ok(saved.at(-1).seq < (await calls('list_trophies')).at(-1).seq);

  assert.equal(await page.isChecked('#patch-fov'), true);
  assert.equal(await page.isChecked('#patch-skip-intro'), false);
  await page.check('#patch-skip-intro');
  await page.uncheck('#patch-fov');
  await page.fill('#install-dir', '  /games/vesperun  ');
  await page.dispatchEvent('#install-dir', 'change');
  assert.equal(await page.inputValue('#install-dir'), '/games/vesperun');
  assert.equal(await page.inputValue('#out-dir'), '/games/vesperun');
  await page.waitForFunction(
    () => window.__calls.some((call) => call.cmd === 'save_settings' && call.answer && call.args.settings.installDir === '/games/vesperun'),
  );
  const settings = await bridge.readSettings();
  assert.deepEqual(settings.patches, ['Skip Intro']);
  assert.equal(settings.installDir, '/games/vesperun');
  assert.deepEqual(errors, []);
});

test('a language changed while the game runs offers a restart, which starts it with the new languages', async (t) => {
  const { page, calls, errors } = await open(t, { preset: 'running', settings: { gameLang: 'en' } });
  await page.click('[data-view="game"]');
  assert.equal(await page.isHidden('#lang-restart-row'), true);

  await page.selectOption('#game-lang', 'fr');
  await page.waitForSelector('#lang-restart-row:not(.hidden)');
  // Back to the languages of the last Play: nothing to restart for.
  await page.selectOption('#game-lang', 'en');
  await page.waitForSelector('#lang-restart-row.hidden', { state: 'attached' });

  await page.selectOption('#game-lang', 'fr');
  await page.waitForSelector('#lang-restart-row:not(.hidden)');
  await page.click('#lang-restart');
  await page.waitForFunction(() => window.__calls.filter((call) => call.cmd === 'play' && call.answer).length >= 2);
  await page.waitForSelector('#lang-restart-row.hidden', { state: 'attached' });
  await page.waitForFunction(() => !document.getElementById('lang-restart').disabled);
  assert.equal((await calls('stop_game')).length, 1);
  const plays = await calls('play');
  assert.deepEqual(plays[1].args, { diagnostic: false });
  assert.equal(plays[1].answer.error, undefined, JSON.stringify(plays[1].answer));
  assert.ok((await calls('stop_game'))[0].seq < plays[1].seq);
  assert.deepEqual(errors, []);
});

test('the trophy list follows the install and the game without a Refresh', async (t) => {
  const { page, calls } = await open(t, {
    preset: 'copy',
    listCopy: true,
    env: { STANDIN_BUILD_SPEED: '1000', STANDIN_RUN_SECONDS: '0.3', STANDIN_TROPHIES: '' },
  });
  const summary = () => text(page, '#trophy-summary');
  await page.click('[data-view="game"]');
  await page.waitForFunction(() => document.getElementById('trophy-summary').textContent !== '');
  assert.equal(await summary(), 'No trophy list yet: install the game first.');

  // A build ends: the new install's trophies show.
  await page.click('[data-view="advanced"]');
  await page.click('[data-tab="install"]');
  await page.click('#start');
  await page.waitForFunction(() => /^Done\./.test(document.getElementById('install-msg').textContent), null, { timeout: 90000 });
  await page.click('[data-view="game"]');
  await page.waitForFunction(() => /^0 of \d+ trophies$/.test(document.getElementById('trophy-summary').textContent));

  // The game unlocks one and ends: the list is asked again and shows it.
  await page.click('[data-view="advanced"]');
  await page.click('[data-tab="env"]');
  await page.fill('#extra-env', 'STANDIN_TROPHIES=3');
  await page.click('[data-view="home"]');
  const before = (await calls('list_trophies')).length;
  await page.click('#play');
  await page.waitForFunction(() => document.getElementById('play-label').textContent === 'Play' &&
    document.getElementById('home-msg').textContent === 'The game closed (code 0).');
  await page.waitForFunction((n) => window.__calls.filter((call) => call.cmd === 'list_trophies' && call.answer).length > n, before);
  await page.click('[data-view="game"]');
  assert.match(await summary(), /^1 of \d+ trophies$/);
});
