import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';
import { fakeGamepads, padSeen, pressPad, setPad } from './gamepad.js';
import { activeState, ARTIFACTS, openStopping } from './harness.js';

const focused = (page) => page.evaluate(() => document.activeElement?.id || document.activeElement?.dataset.view || '');

// Presses a direction until the focus is on `id`; fails after `limit` presses.
async function padTo(page, direction, id, limit = 40) {
  const seen = [];
  for (let i = 0; i < limit; i++) {
    const now = await focused(page);
    if (now === id)
      return;
    seen.push(now);
    await pressPad(page, direction);
  }
  assert.fail(`${direction} never reached #${id}: ${seen.join(' → ')}`);
}

function savedWith(page, check) {
  return page.waitForFunction(check, null, { polling: 'raf' });
}

test('controller navigation: Home to Graphics, a select and a slider, Advanced › Install, then Play', async (t) => {
  const { page, errors, calls } = await openStopping(t, { preset: 'installed', init: fakeGamepads });
  assert.deepEqual((await activeState(page)).views, ['view-home']);
  await setPad(page, { buttons: [] });
  await padSeen(page);

  // R1 to Graphics; into the view and down to the window mode select.
  await pressPad(page, 'r1');
  assert.deepEqual((await activeState(page)).views, ['view-graphics']);
  assert.equal(await focused(page), 'graphics');
  await pressPad(page, 'right');
  await padTo(page, 'down', 'display');
  assert.equal(await page.inputValue('#display'), 'windowed');
  await pressPad(page, 'right');
  assert.equal(await page.inputValue('#display'), 'fullscreen');

  // A slider moves one step with right.
  await padTo(page, 'down', 'sharpen');
  await pressPad(page, 'right');
  assert.equal(await page.inputValue('#sharpen'), '0.05');
  await savedWith(page, () => window.__calls.some((call) => call.cmd === 'save_settings' && call.answer &&
    call.args.settings.windowMode === 'fullscreen' && call.args.settings.sharpen === 0.05));

  // The focus ring shows where the pad is.
  await mkdir(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: path.join(ARTIFACTS, 'pad-navigation-slider.png'), animations: 'disabled' });
  const ring = await page.$eval('#sharpen', (node) => getComputedStyle(node).outlineStyle);
  assert.equal(ring, 'solid');

  // B returns to the sidebar; R1 four times reaches Advanced, on its Install tab.
  await pressPad(page, 'b');
  assert.equal(await focused(page), 'graphics');
  for (let i = 0; i < 4; i++)
    await pressPad(page, 'r1');
  const advanced = await activeState(page);
  assert.deepEqual(advanced.views, ['view-advanced']);
  assert.deepEqual(advanced.tabs, ['install']);

  // L1 back round to Home, into the view, and A on Play.
  for (let i = 0; i < 5; i++)
    await pressPad(page, 'l1');
  assert.deepEqual((await activeState(page)).views, ['view-home']);
  await pressPad(page, 'right');
  await padTo(page, 'down', 'play');
  await page.screenshot({ path: path.join(ARTIFACTS, 'pad-navigation-play.png'), animations: 'disabled' });
  await pressPad(page, 'a');
  await page.waitForSelector('#play.stop');
  assert.deepEqual((await calls('play')).map((call) => call.args), [{ diagnostic: false }]);
  assert.deepEqual(errors, []);
});

test('keyboard: Tab shows the ring, Enter toggles a switch, Escape backs out of a capture', async (t) => {
  const { page, errors } = await openStopping(t, { preset: 'fresh', init: fakeGamepads });
  await page.click('.nav-btn[data-view="controls"]');
  await page.focus('#mouse-on');
  assert.equal(await page.isChecked('#mouse-on'), true);
  await page.keyboard.press('Enter');
  assert.equal(await page.isChecked('#mouse-on'), false);
  assert.equal(await page.isDisabled('#mouse-sens'), true);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains('pad-nav')), true);

  await page.click('.bind-cell[data-device="keyboard"][data-control="cross"]');
  await page.keyboard.press('Escape');
  assert.equal(await page.textContent('.bind-cell[data-device="keyboard"][data-control="cross"]'), 'Space');
  await page.focus('#mouse-on');
  await page.keyboard.press('Escape');
  assert.equal(await focused(page), 'controls');
  assert.deepEqual(errors, []);
});

// ---- the pad alone, all the way -----------------------------------------------------

// What has the focus, in words a failure message can show.
const focusName = (page) => page.evaluate(() => {
  const node = document.activeElement;
  if (!node || node === document.body)
    return '(none)';
  const data = Object.entries(node.dataset).map(([key, value]) => `${key}=${value}`).join(',');
  return node.id || data || `${node.localName}:${node.textContent.trim().slice(0, 30)}`;
});

// Presses a direction until the focus is on a node matching `selector` (and
// showing `text`, when given); fails after `limit` presses. Gives every focus passed.
async function padUntil(page, direction, selector, { text, limit = 60 } = {}) {
  const seen = [];
  for (let i = 0; i < limit; i++) {
    const there = await page.evaluate(([want, words]) => {
      const node = document.activeElement;
      return Boolean(node?.matches(want)) && (!words || node.textContent.trim() === words);
    }, [selector, text]);
    if (there)
      return seen;
    seen.push(await focusName(page));
    await pressPad(page, direction);
  }
  assert.fail(`${direction} never reached ${selector}${text ? ` "${text}"` : ''}: ${seen.join(' → ')}`);
}

const dialogShows = (page, kind) => page.waitForSelector(`#pad-dialog[open].${kind}`);
const dialogClosed = (page) => page.waitForSelector('#pad-dialog', { state: 'hidden' });

async function shot(page, name) {
  await mkdir(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: path.join(ARTIFACTS, name), animations: 'disabled' });
}

test('the pad alone: a first run chooses the copy in the page, installs, plays, restores a backup and rebinds a button', async (t) => {
  const { page, errors, calls } = await openStopping(t, {
    preset: 'copy',
    env: { STANDIN_BUILD_SPEED: '1000' },
    prepare: async (home) => {
      await mkdir(path.join(home, 'Documents'));
      await mkdir(path.join(home, '.hidden-games'));
    },
    init: fakeGamepads,
  });
  const home = path.dirname((await page.evaluate(() => window.__calls.find((c) => c.cmd === 'get_settings').answer.value.installDir)));
  // Nothing installed: the page opens on Advanced › Install.
  assert.deepEqual((await activeState(page)).tabs, ['install']);
  await setPad(page, { buttons: [] });
  await padSeen(page);

  // To the sidebar, into the view and down to "Choose the game folder…"; A opens the page's own chooser.
  await pressPad(page, 'right');
  assert.equal(await focusName(page), 'view=advanced');
  await pressPad(page, 'right');
  await padUntil(page, 'down', '#pick-game-dir');
  await pressPad(page, 'a');
  await dialogShows(page, 'pad-chooser');
  assert.equal(await page.textContent('#pad-dialog-title'), 'Choose the game folder…');
  assert.deepEqual(await page.$$eval('#pad-dialog [data-path] strong', (nodes) => nodes.map((node) => node.textContent)),
    ['Install folder', 'Default install folder']);
  await shot(page, 'pad-chooser.png');

  // Browse from the home folder: its folders, sorted, without hidden ones; into the copy; choose it.
  await padUntil(page, 'down', '#pad-dialog [data-action="browse"]');
  await pressPad(page, 'a');
  await page.waitForSelector('#pad-dialog [data-folder="copy"]');
  assert.equal(await page.textContent('.pad-dialog-path'), home);
  assert.deepEqual(await page.$$eval('#pad-dialog [data-folder]', (nodes) => nodes.map((node) => node.dataset.folder)),
    ['bin', 'copy', 'Documents']);
  await padUntil(page, 'down', '#pad-dialog [data-folder="copy"]');
  await pressPad(page, 'a');
  await page.waitForFunction((want) => document.querySelector('.pad-dialog-path')?.textContent === want, path.join(home, 'copy'));
  await shot(page, 'pad-chooser-browse.png');
  await padUntil(page, 'up', '#pad-dialog [data-action="pick"]');
  await pressPad(page, 'a');
  await dialogClosed(page);
  assert.equal(await page.inputValue('#game-paths'), path.join(home, 'copy'));
  assert.deepEqual((await calls('dialog_open')), [], 'no native dialog was asked for');
  await page.waitForFunction(() => document.querySelector('#game-summary .mark')?.textContent === '✓');

  // Down past the closed "More options" (its toggle is a stop, its fields are not) to Install.
  const passed = await padUntil(page, 'down', '#start');
  assert.ok(passed.includes('i18n=game.more'), passed.join(' → '));
  assert.equal(passed.some((name) => ['game-paths', 'out-dir', 'firmware-path', 'force'].includes(name)), false);
  await pressPad(page, 'a');
  await page.waitForFunction(() => document.getElementById('install-msg').textContent === 'Done. The game is ready to play.',
    null, { timeout: 90000 });

  // R1 round to Home; Play, then Stop, from the same button.
  await pressPad(page, 'r1');
  assert.deepEqual((await activeState(page)).views, ['view-home']);
  await pressPad(page, 'right');
  await padUntil(page, 'down', '#play');
  await pressPad(page, 'a');
  await page.waitForSelector('#play.stop');
  await pressPad(page, 'a');
  await page.waitForSelector('#play:not(.stop)');
  assert.equal((await calls('stop_game')).length, 1);

  // Game view: back up the save the game wrote, then restore it through the page's yes/no box.
  for (let i = 0; i < 3; i++)
    await pressPad(page, 'r1');
  assert.deepEqual((await activeState(page)).views, ['view-game']);
  await page.waitForSelector('#saves-port [data-slot]');
  // Down leads past the toolbar to the columns' buttons; up from the port's column reaches it.
  await pressPad(page, 'right');
  await padUntil(page, 'down', '#saves-open-rpcs3');
  await padUntil(page, 'left', '#saves-open-port');
  await padUntil(page, 'up', '.saves-toolbar button');
  await padUntil(page, 'left', '#saves-backup-all');
  await pressPad(page, 'a');
  await page.waitForSelector('#saves-backups .backup-row');
  const restore = '#saves-backups .backup-row button';
  await padUntil(page, 'down', restore);
  await padUntil(page, 'left', restore, { text: 'Restore' });

  // B says no: nothing is restored, and the next press goes on from where the focus was.
  await pressPad(page, 'a');
  await dialogShows(page, 'pad-confirm');
  assert.equal(await focusName(page), 'action=no');
  assert.equal(await page.textContent('#pad-dialog-title'), 'Confirm');
  assert.match(await page.textContent('.pad-dialog-text'), /^Restore the backup of .* The saves it replaces are backed up first\.$/);
  assert.deepEqual(await page.$$eval('#pad-dialog button', (nodes) => nodes.map((node) => node.textContent)), ['No', 'Yes']);
  await shot(page, 'pad-confirm.png');
  await pressPad(page, 'b');
  await dialogClosed(page);
  await page.waitForFunction(() => !document.querySelector('#saves-backup-all').disabled);
  assert.equal((await calls('saves_restore')).length, 0);

  // Asked again: right to Yes, and A.
  await padUntil(page, 'down', restore, { text: 'Restore' });
  await pressPad(page, 'a');
  await dialogShows(page, 'pad-confirm');
  await pressPad(page, 'right');
  assert.equal(await focusName(page), 'action=yes');
  await pressPad(page, 'a');
  await page.waitForFunction(() => /^Restored: /.test(document.getElementById('saves-msg').textContent));
  assert.equal((await calls('saves_restore')).length, 1);
  assert.deepEqual(await calls('dialog_message'), [], 'no native dialog was asked for');

  // Controls: A on a controller cell waits for a button; B backs out, L1/R1 still switch views.
  await pressPad(page, 'r1');
  assert.deepEqual((await activeState(page)).views, ['view-controls']);
  await pressPad(page, 'right');
  const cell = (device, control) => `.bind-cell[data-device="${device}"][data-control="${control}"]`;
  await padUntil(page, 'down', '#controls-body .unbind');
  await padUntil(page, 'left', cell('controller', 'cross'));
  await pressPad(page, 'a');
  await page.waitForSelector(`${cell('controller', 'cross')}.capturing`);
  assert.match(await page.textContent('#controls-msg'), /^Press the controller button for this control\. ○ \/ B cancels/);
  await pressPad(page, 'b');
  await page.waitForSelector(`${cell('controller', 'cross')}:not(.capturing)`);
  assert.equal(await page.textContent(cell('controller', 'cross')), '✕ / A');
  assert.deepEqual((await activeState(page)).views, ['view-controls'], 'B ended the capture and nothing more');

  // Capturing again: Y becomes cross, taken from triangle.
  await pressPad(page, 'a');
  await page.waitForSelector(`${cell('controller', 'cross')}.capturing`);
  await pressPad(page, 'y');
  await page.waitForFunction((selector) => document.querySelector(selector)?.textContent === '△ / Y', cell('controller', 'cross'));
  assert.equal(await page.textContent(cell('controller', 'triangle')), '—');
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'save_input_map' && call.answer?.ok &&
    call.args.bindings.controller.cross.join() === 'y' && call.args.bindings.controller.triangle.length === 0));

  // From inside the table, L1 leaves the view.
  await pressPad(page, 'l1');
  assert.deepEqual((await activeState(page)).views, ['view-game']);
  assert.deepEqual(errors, []);
});

test('every control of every view and Advanced tab is one the pad can reach and focus', async (t) => {
  const { page, errors } = await openStopping(t, { preset: 'installed', listCopy: true, init: fakeGamepads });
  await page.waitForFunction(() => document.querySelector('#game-summary .mark')?.textContent === '✓');
  const places = ['home', 'graphics', 'performance', 'game', 'controls',
    'advanced:install', 'advanced:updates', 'advanced:log', 'advanced:diagnostics', 'advanced:env'];
  for (const place of places) {
    const [view, tab] = place.split(':');
    await page.click(`.nav-btn[data-view="${view}"]`);
    if (tab)
      await page.click(`[data-tab="${tab}"]`);
    const sweep = await page.evaluate(async (id) => {
      const { nextBox, screenOrder, targets } = await import('./js/pad-nav.js');
      const root = document.getElementById(id);
      const items = targets(root);
      const name = (node) => node.id || node.dataset.action || node.dataset.tab || `${node.localName}:${node.textContent.trim().slice(0, 24)}`;
      const unfocusable = items.filter(({ node }) => {
        node.focus();
        return document.activeElement !== node;
      }).map(({ node }) => name(node));
      // Every control reached from the first by the four directions.
      const reached = new Set();
      const queue = [screenOrder(items)[0]];
      while (queue.length) {
        const box = queue.shift();
        if (!box || reached.has(box))
          continue;
        reached.add(box);
        for (const direction of ['up', 'down', 'left', 'right'])
          queue.push(nextBox(box, items, direction));
      }
      return {
        count: items.length,
        unfocusable,
        unreached: items.filter((box) => !reached.has(box)).map(({ node }) => name(node)),
        names: items.map(({ node }) => name(node)),
        bindings: [...reached].filter(({ node }) => node.matches('.bind-cell')).length,
      };
    }, `view-${view}`);
    assert.ok(sweep.count > 0, place);
    assert.deepEqual(sweep.unfocusable, [], `${place}: in the pad's list but cannot take the focus`);
    assert.deepEqual(sweep.unreached, [], `${place}: never reached`);
    // The Controls table is one Tab stop for the keyboard, not for the pad: it reaches every binding.
    if (place === 'controls')
      assert.equal(sweep.bindings, 72);
    if (place === 'advanced:install') {
      assert.ok(sweep.names.includes('summary:More options'), sweep.names.join(', '));
      for (const id of ['start', 'dry-run', 'detect', 'pick-game-dir'])
        assert.ok(sweep.names.includes(id), `${id} in ${sweep.names.join(', ')}`);
      assert.equal(sweep.names.includes('game-paths'), false, 'a field of the closed section');
    }
  }
  assert.deepEqual(errors, []);
});

test("a question asked as soon as the last is answered stays open; the mouse and keyboard get the window's dialogs", async (t) => {
  const { page, bridge, errors, calls } = await openStopping(t, { preset: 'fresh', init: fakeGamepads });
  await setPad(page, { buttons: [] });
  await pressPad(page, 'down');
  await page.evaluate(() => import('./js/bridge.js').then((bridge) => {
    window.__answers2 = bridge.confirmDialog('First?').then((first) =>
      bridge.confirmDialog('Second?', { okLabel: 'Go', cancelLabel: 'Stay' }).then((second) => [first, second]));
  }));
  await dialogShows(page, 'pad-confirm');
  await pressPad(page, 'right');
  await pressPad(page, 'a');
  await page.waitForFunction(() => document.querySelector('.pad-dialog-text')?.textContent === 'Second?');
  await padSeen(page);
  assert.equal(await page.isVisible('#pad-dialog'), true);
  assert.deepEqual(await page.$$eval('#pad-dialog button', (nodes) => nodes.map((node) => node.textContent)), ['Stay', 'Go']);
  await pressPad(page, 'b');
  assert.deepEqual(await page.evaluate(() => window.__answers2), [true, false]);

  // A key press hands the page back to the keyboard: the same question goes to the window.
  await page.keyboard.press('Shift');
  await bridge.queueDialog('Yes');
  assert.equal(await page.evaluate(() => import('./js/bridge.js').then((b) => b.confirmDialog('Native?'))), true);
  assert.equal((await calls('dialog_message')).at(-1).args.message, 'Native?');
  assert.equal(await page.isVisible('#pad-dialog'), false);
  assert.deepEqual(errors, []);
});

test('with the pad, a file is chosen in the page: the zip to import, from the folders and the files of its kind', async (t) => {
  const { page, calls, bridge } = await openStopping(t, {
    preset: 'fresh',
    prepare: async (home) => {
      await mkdir(path.join(home, 'Documents'));
      await writeFile(path.join(home, 'saves.zip'), 'not really a zip');
      await writeFile(path.join(home, 'notes.txt'), 'not offered');
    },
    init: fakeGamepads,
  });
  const home = bridge.home;
  await page.click('[data-view="game"]');
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'saves_overview' && call.answer));
  await setPad(page, { buttons: [] });
  await padSeen(page);
  await page.focus('#saves-backup-all');
  await padUntil(page, 'right', '#saves-import-zip');
  await pressPad(page, 'a');
  await dialogShows(page, 'pad-chooser');
  assert.equal(await page.textContent('#pad-dialog .pad-dialog-title'), 'Choose a file');
  assert.deepEqual(await page.$$eval('#pad-dialog [data-file]', (nodes) => nodes.map((node) => node.dataset.file)), ['saves.zip']);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.file), 'saves.zip');
  await pressPad(page, 'a');
  // The question that follows is the page's own too; B calls it off.
  await dialogShows(page, 'pad-confirm');
  assert.match(await page.textContent('#pad-dialog .pad-dialog-text'), new RegExp(path.join(home, 'saves.zip').replace(/[.]/g, '\\.')));
  await pressPad(page, 'b');
  await dialogClosed(page);
  assert.deepEqual(await calls('saves_import_zip'), []);
  assert.deepEqual(await calls('dialog_open'), []);
  const asked = (await calls('list_folders')).map((call) => call.args);
  assert.deepEqual(asked.at(-1).extensions, ['zip', 'ZIP']);
});

test("with the pad, the saves zip is written through the page's own save dialog: A keeps the name proposed, a file there is replaced only after a Yes", async (t) => {
  const { page, calls, bridge, errors } = await openStopping(t, {
    prepare: async (home) => {
      await mkdir(path.join(home, 'Documents'));
      return { uiLang: 'en' };
    },
    init: fakeGamepads,
  });
  const home = bridge.home;
  const slot = path.join((await bridge.invoke('saves_overview')).value.portDir, 'NPQR47213-SLOT0');
  await mkdir(slot, { recursive: true });
  await writeFile(path.join(slot, 'STATE'), 'progress-1');
  await writeFile(path.join(slot, 'DATA.BIN'), Buffer.alloc(3000, 7));
  const exports = async (count) => {
    await page.waitForFunction((n) => window.__calls.filter((call) => call.cmd === 'saves_export_zip' && call.answer).length >= n &&
      !document.getElementById('saves-export-zip').disabled, count);
    return (await calls('saves_export_zip')).map((call) => call.args.dest);
  };
  const zipTest = (file) => promisify(execFile)('unzip', ['-t', file]).then(({ stdout }) => stdout);

  // The pad alone from here: R1 round to Game, into the view, to "Export .zip…".
  await setPad(page, { buttons: [] });
  await padSeen(page);
  for (let i = 0; i < 6 && (await activeState(page)).views[0] !== 'view-game'; i++)
    await pressPad(page, 'r1');
  await page.waitForSelector('#saves-port [data-slot="NPQR47213-SLOT0"]');
  await pressPad(page, 'right');
  await padUntil(page, 'down', '#saves-open-rpcs3');
  await padUntil(page, 'left', '#saves-open-port');
  await padUntil(page, 'up', '.saves-toolbar button');
  await padUntil(page, 'left', '#saves-backup-all');
  await padUntil(page, 'right', '#saves-export-zip');

  // A opens the page's dialog in the home folder, on Save, with the name the window's dialog would propose.
  await pressPad(page, 'a');
  await dialogShows(page, 'pad-save');
  const name = await page.inputValue('#pad-save-name');
  assert.match(name, /^vesperun1-saves-\d{4}-\d\d-\d\d\.zip$/);
  assert.equal(await page.textContent('#pad-dialog-title'), 'Save as');
  assert.equal(await page.textContent('.pad-dialog-path'), home);
  assert.equal(await focusName(page), 'action=save');
  await shot(page, 'pad-save.png');
  await pressPad(page, 'a');
  await dialogClosed(page);
  assert.deepEqual(await exports(1), [path.join(home, name)]);
  assert.equal(await page.textContent('#saves-msg'), `Saved ${path.join(home, name)}.`);
  assert.match(await zipTest(path.join(home, name)), /No errors detected/);

  // Into another folder: the name stays, and the file goes there.
  await padUntil(page, 'right', '#saves-export-zip');
  await pressPad(page, 'a');
  await dialogShows(page, 'pad-save');
  assert.deepEqual(await page.$$eval('#pad-dialog [data-file]', (nodes) => nodes.map((node) => node.dataset.file)), [name]);
  await padUntil(page, 'down', '#pad-dialog [data-folder="Documents"]');
  await pressPad(page, 'a');
  await page.waitForFunction((want) => document.querySelector('.pad-dialog-path')?.textContent === want, path.join(home, 'Documents'));
  assert.equal(await page.inputValue('#pad-save-name'), name);
  await padUntil(page, 'up', '#pad-dialog [data-action="save"]');
  await pressPad(page, 'a');
  await dialogClosed(page);
  assert.deepEqual((await exports(2)).at(-1), path.join(home, 'Documents', name));
  assert.match(await zipTest(path.join(home, 'Documents', name)), /No errors detected/);

  // The home folder's file again: the question opens on No, which writes nothing
  // and returns to the name; Save and Yes replace the file.
  await padUntil(page, 'right', '#saves-export-zip');
  await pressPad(page, 'a');
  await dialogShows(page, 'pad-save');
  await pressPad(page, 'a');
  await dialogShows(page, 'pad-confirm');
  assert.equal(await page.textContent('.pad-dialog-text'), `${name} is already in this folder. Replace it?`);
  assert.equal(await focusName(page), 'action=no');
  await shot(page, 'pad-save-replace.png');
  await pressPad(page, 'a');
  await dialogShows(page, 'pad-save');
  assert.equal(await focusName(page), 'pad-save-name');
  await padUntil(page, 'right', '#pad-dialog [data-action="save"]');
  await pressPad(page, 'a');
  await dialogShows(page, 'pad-confirm');
  await pressPad(page, 'right');
  await pressPad(page, 'a');
  await dialogClosed(page);
  assert.deepEqual((await exports(3)).at(-1), path.join(home, name));
  assert.match(await zipTest(path.join(home, name)), /No errors detected/);

  // The name field takes the keyboard; the zip extension is added to a bare name.
  await padUntil(page, 'right', '#saves-export-zip');
  await pressPad(page, 'a');
  await dialogShows(page, 'pad-save');
  await page.fill('#pad-save-name', 'for my other computer');
  await page.press('#pad-save-name', 'Enter');
  await dialogClosed(page);
  assert.deepEqual((await exports(4)).at(-1), path.join(home, 'for my other computer.zip'));
  assert.match(await zipTest(path.join(home, 'for my other computer.zip')), /No errors detected/);
  assert.deepEqual(await calls('dialog_save'), [], 'no native dialog was asked for');
  assert.deepEqual(errors, []);
});
