import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { ARTIFACTS, openLauncher } from './harness.js';

test('start-up runs its steps in order, skips missing commands quietly, and loads the look', async (t) => {
  const { page, errors, close } = await openLauncher({ preset: 'fresh' });
  t.after(close);

  const order = await page.evaluate(() => window.__calls.map((call) => call.cmd));
  const steps = ['get_settings', 'get_status', 'take_play_request', 'page_started'];
  assert.deepEqual(order.filter((cmd) => steps.includes(cmd)), steps);
  assert.deepEqual(errors, []);
  assert.equal(await page.title(), 'Vesperun recomp');

  const fontLoaded = await page.evaluate(async () => {
    await document.fonts.load('600 16px Oswald');
    return [...document.fonts].some((face) => face.family.includes('Oswald') && face.status === 'loaded');
  });
  assert.equal(fontLoaded, true);

  await mkdir(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: path.join(ARTIFACTS, 'page-home.png') });
});
