import assert from 'node:assert/strict';
import { mkdir, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { emitEvent, openStopping } from './harness.js';

// A curl that answers from files of the test: HOME/answer is its output (body,
// a line feed, the status code); while HOME/hold exists it does not answer.
const CURL = 'while [ -f "$HOME/hold" ]; do sleep 0.05; done; cat "$HOME/answer" 2>/dev/null; cat "$HOME/answer-err" >&2 2>/dev/null; true';

const manifest = (version, extra = {}) => JSON.stringify({
  version,
  notes: 'Faster start.',
  platforms: { 'linux-x86_64': { url: 'https://example.org/u.tar.gz', signature: 'c2ln' } },
  ...extra,
});

const info = (extra = {}) => ({
  appVersion: '0.1.0', sourcesCommit: 'abc1234', installedCommit: 'abc1234', rebuildSuggested: false,
  disabled: false, checkedOnline: true, latestVersion: '99.0.0', latestUrl: 'https://example.org/tag/v99.0.0',
  latestNotes: 'Faster start.', latestDate: null, newerRelease: true, checkError: null, installBlocker: null,
  installedPending: null, ...extra,
});

const text = (page, selector) => page.$eval(selector, (node) => node.textContent);
// Which of the elements are shown by their view (a view that is not active counts as shown).
const visible = (page, ids) => page.evaluate((names) => names.filter((id) => {
  const node = document.getElementById(id);
  return node && !node.closest('.hidden');
}), ids);
const CARD_BUTTONS = ['update-rebuild', 'update-install', 'update-restart', 'update-open', 'update-check'];
const BANNER_BUTTONS = ['home-update-rebuild', 'home-update-install', 'home-update-restart', 'home-update-open'];

async function answer(home, output, err = '') {
  await writeFile(path.join(home, 'answer'), output);
  await writeFile(path.join(home, 'answer-err'), err);
}

async function waitForText(page, selector, wanted) {
  try {
    await page.waitForFunction(([sel, want]) => document.querySelector(sel)?.textContent === want, [selector, wanted]);
  } catch (error) {
    const actual = await page.evaluate((sel) => document.querySelector(sel)?.textContent, selector);
    throw new Error(`${selector} shows ${JSON.stringify(actual)}, not ${JSON.stringify(wanted)}: ${error.message}`,
      { cause: error });
  }
}

async function openUpdates(page) {
  await page.click('[data-view="advanced"]');
  await page.click('[data-tab="updates"]');
}

test('the update card through the real check: not checked, checking, up to date, failed, a newer release blocked here', async (t) => {
  const { page, bridge, errors, calls } = await openStopping(t, {
    preset: 'fresh',
    settings: { autoUpdateCheck: false },
    fakes: { curl: CURL },
  });
  await openUpdates(page);
  await waitForText(page, '#update-info', 'App version 0.1.0.');
  assert.equal(await text(page, '#app-version'), 'App 0.1.0');
  assert.deepEqual((await calls('check_updates')).map((call) => call.args.online), [false]);
  assert.deepEqual(await visible(page, [...CARD_BUTTONS, 'home-update']), ['update-check']);
  assert.equal(await page.isChecked('#update-auto'), false);

  // Check again goes online; while curl has not answered the button waits.
  await writeFile(path.join(bridge.home, 'hold'), '');
  await answer(bridge.home, `${manifest('0.0.1')}\n200`);
  await page.click('#update-check');
  await page.waitForFunction(() => document.getElementById('update-check').disabled);
  await rm(path.join(bridge.home, 'hold'));
  await waitForText(page, '#update-info', 'You have the newest app version (0.1.0).');

  await answer(bridge.home, '\n000', 'curl: (6) Could not resolve host: github.com\n');
  await page.click('#update-check');
  await waitForText(page, '#update-info', 'Could not check for a new version: there is no connection to the internet, or GitHub cannot be reached from here.');

  // A newer release: the bridge runs from the build folder, a development run.
  await answer(bridge.home, `${manifest('v99.0.0')}\n200`);
  await page.click('#update-check');
  const line = 'Version 99.0.0 of the app is out (you have 0.1.0). This is a development build: update it with git.';
  await page.waitForFunction((want) => document.querySelector('#update-info p')?.textContent === want, line);
  assert.equal(await text(page, '#update-info .update-notes'), 'Faster start.');
  assert.deepEqual(await visible(page, CARD_BUTTONS), ['update-open', 'update-check']);

  // Home's banner shows the same line; a status refresh checks offline and keeps it.
  await page.click('[data-view="home"]');
  await waitForText(page, '#home-update-text', line);
  assert.deepEqual(await visible(page, BANNER_BUTTONS), ['home-update-open']);
  assert.deepEqual(errors, []);
});

test('automatic checks: the first check goes online while it is on; turning it on checks once', async (t) => {
  const { page, bridge, calls } = await openStopping(t, {
    preset: 'fresh',
    settings: { autoUpdateCheck: false },
    fakes: { curl: CURL },
  });
  await openUpdates(page);
  await answer(bridge.home, `${manifest('0.0.1')}\n200`);
  await page.check('#update-auto');
  await waitForText(page, '#update-info', 'You have the newest app version (0.1.0).');
  // The file is read once the core has answered the save that carries the switch.
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'save_settings' && call.answer &&
    call.args.settings.autoUpdateCheck === true));
  assert.equal((await bridge.readSettings()).autoUpdateCheck, true);
  assert.deepEqual((await calls('check_updates')).map((call) => call.args.online), [false, true]);
});

test('without a record the card says it is checking while the first online check runs', async (t) => {
  const { page, bridge } = await openStopping(t, {
    preset: 'fresh',
    fakes: { curl: CURL },
    prepare: async (home) => {
      await writeFile(path.join(home, 'hold'), '');
      await writeFile(path.join(home, 'answer'), `${manifest('0.0.1')}\n200`);
    },
  });
  await openUpdates(page);
  await waitForText(page, '#update-info', 'Checking for updates…');
  assert.equal(await page.isDisabled('#update-check'), true);
  await rm(path.join(bridge.home, 'hold'));
  await waitForText(page, '#update-info', 'You have the newest app version (0.1.0).');
});

test('download and install: progress, done, restart refused while the game runs', async (t) => {
  const { page, errors } = await openStopping(t, {
    preset: 'fresh',
    answers: { check_updates: { ok: true, value: info() }, install_update: { hold: true } },
  });
  await waitForText(page, '#home-update-text', 'Version 99.0.0 of the app is out (you have 0.1.0).');
  assert.deepEqual(await visible(page, BANNER_BUTTONS), ['home-update-install']);
  await openUpdates(page);
  assert.deepEqual(await visible(page, CARD_BUTTONS), ['update-install', 'update-open', 'update-check']);

  await page.click('#update-install');
  await waitForText(page, '#update-progress-text', 'Getting version 99.0.0…');
  assert.equal(await page.isDisabled('#update-install'), true);
  assert.equal(await page.isDisabled('#update-check'), true);

  const bar = (id) => page.$eval(id, (node) => [node.style.width, node.classList.contains('indeterminate')]);
  await emitEvent(page, 'update-progress', { downloaded: 5 * 1048576, total: 12 * 1048576, phase: 'download' });
  await waitForText(page, '#update-progress-text', 'Downloading version 99.0.0: 5.0 MB of 12 MB');
  assert.deepEqual(await bar('#update-bar'), ['41.7%', false]);
  await page.click('[data-view="home"]');
  assert.equal(await text(page, '#home-update-progress-text'), 'Downloading version 99.0.0: 5.0 MB of 12 MB');
  assert.deepEqual(await bar('#home-update-bar'), ['41.7%', false]);

  await emitEvent(page, 'update-progress', { downloaded: 1536, total: null, phase: 'download' });
  await waitForText(page, '#home-update-progress-text', 'Downloading version 99.0.0: 1.5 KB');
  assert.deepEqual(await bar('#home-update-bar'), ['', true]);
  await emitEvent(page, 'update-progress', { downloaded: 0, total: null, phase: 'install' });
  await waitForText(page, '#home-update-progress-text', 'Installing version 99.0.0…');

  await page.evaluate(() => {
    window.__answers.install_update = { ok: true, value: '99.0.0' };
    window.__answers.restart_app = { ok: false, error: 'blocked:game' };
  });
  const installed = 'Version 99.0.0 is installed. Restart the app to finish; then it offers to rebuild the game if the port changed.';
  await waitForText(page, '#home-update-text', installed);
  assert.deepEqual(await visible(page, [...BANNER_BUTTONS, 'home-update-progress']), ['home-update-restart']);
  await page.click('#home-update-restart');
  await waitForText(page, '#home-update-text', 'Close the game before updating the app.');

  await openUpdates(page);
  assert.equal(await text(page, '#update-info p'), installed);
  assert.deepEqual(await visible(page, CARD_BUTTONS), ['update-restart', 'update-check']);
  assert.deepEqual(errors, []);
});

test('a failed install, a suggested rebuild and a build without updates', async (t) => {
  const { page } = await openStopping(t, {
    preset: 'fresh',
    answers: {
      check_updates: { ok: true, value: info({ rebuildSuggested: true, installedCommit: 'old1234' }) },
      install_update: { ok: false, error: 'the download failed: the connection ended before the whole update arrived' },
    },
  });
  const rebuildLine = 'The game was built from other port sources (old1234) than the ones this app carries (abc1234): rebuild it. Only the steps whose inputs changed run again.';
  await openUpdates(page);
  await page.waitForFunction((want) => document.querySelector('#update-info p')?.textContent === want, rebuildLine);
  assert.deepEqual(await visible(page, CARD_BUTTONS), ['update-rebuild', 'update-install', 'update-open', 'update-check']);

  await page.click('#update-install');
  const failed = 'Version 99.0.0 of the app is out (you have 0.1.0). The update did not install: the download failed: the connection ended before the whole update arrived';
  await page.waitForFunction((want) => [...document.querySelectorAll('#update-info p')].some((p) => p.textContent === want), failed);
  await page.click('[data-view="home"]');
  await waitForText(page, '#home-update-text', `${rebuildLine} ${failed}`);
  assert.deepEqual(await visible(page, BANNER_BUTTONS), ['home-update-rebuild', 'home-update-install', 'home-update-open']);

});

test('a build without updates shows only the rebuild line and button, and no switch', async (t) => {
  const { page } = await openStopping(t, {
    preset: 'fresh',
    answers: {
      check_updates: {
        ok: true, value: info({ disabled: true, newerRelease: false, rebuildSuggested: true, installedCommit: 'old1234' }),
      },
    },
  });
  const rebuildLine = 'The game was built from other port sources (old1234) than the ones this app carries (abc1234): rebuild it. Only the steps whose inputs changed run again.';
  await waitForText(page, '#home-update-text', rebuildLine);
  assert.deepEqual(await visible(page, BANNER_BUTTONS), ['home-update-rebuild']);
  await openUpdates(page);
  await page.waitForFunction(() => document.querySelectorAll('#update-info p').length === 2);
  assert.deepEqual(await page.$$eval('#update-info p', (ps) => ps.map((p) => p.textContent)),
    [rebuildLine, 'App version 0.1.0. This local build has no automatic updates.']);
  assert.deepEqual(await visible(page, ['update-auto-row', ...CARD_BUTTONS]), ['update-rebuild', 'update-check']);
});

test('the shader cache card shows the cache and clears it', async (t) => {
  const { page } = await openStopping(t, {
    preset: 'fresh',
    prepare: async (home) => {
      const cache = path.join(home, '.local/share/vesperun1-recomp/shader-cache');
      await mkdir(cache, { recursive: true });
      await writeFile(path.join(cache, 'vesperun1-a1.bin'), Buffer.alloc(1536));
      await writeFile(path.join(cache, 'vesperun1-b2.bin'), Buffer.alloc(512));
    },
  });
  await openUpdates(page);
  await waitForText(page, '#sc-info', '2.0 KB in 2 files');
  await page.click('#sc-clear');
  await waitForText(page, '#sc-info', '0 B in 0 files — cleared');
  assert.equal(await page.isDisabled('#sc-clear'), true);
});
