import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { fakeGamepads, padSeen, pressPad, setPad } from './gamepad.js';
import { activeState, ARTIFACTS, buildStandIn, openStopping } from './harness.js';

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
  const { page, errors, calls } = await openStopping(t, {
    prepare: async (home) => ({ uiLang: 'en', ...(await buildStandIn(home)) }),
    init: fakeGamepads,
  });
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
  const { page, errors } = await openStopping(t, { settings: { uiLang: 'en' }, init: fakeGamepads });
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
