import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openLauncher } from './harness.js';

test('five quick changes give one save_settings 250 ms after the last, then the saved indicator', async (t) => {
  const { page, bridge, calls, close } = await openLauncher({ settings: { uiLang: 'pt-BR' } });
  t.after(close);

  // Five changes of the language select, 20 ms apart.
  const changes = await page.evaluate(async () => {
    const select = document.getElementById('ui-lang');
    const times = [];
    for (const code of ['en', 'pt-BR', 'en', 'pt-BR', 'en']) {
      select.value = code;
      // Timed before the handler: it starts the save timer and then redraws the page.
      times.push(performance.now());
      select.dispatchEvent(new Event('change'));
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    return times;
  });
  const last = changes.at(-1);

  await page.waitForFunction(() => document.getElementById('save-state').classList.contains('saving'));
  assert.equal(await page.textContent('#save-state-text'), 'Saved');
  assert.equal(await page.locator('.autosave-chip:not(.flash)').count(), 0);

  await page.waitForTimeout(400);
  const saves = await calls('save_settings');
  assert.equal(saves.length, 1);
  const delay = saves[0].at - last;
  assert.ok(delay >= 249 && delay < 400, `saved ${delay.toFixed(0)} ms after the last change`);
  assert.equal(saves[0].args.settings.uiLang, 'en');
  assert.equal((await bridge.readSettings()).uiLang, 'en');

  const previews = await calls('launch_preview');
  assert.equal(previews.length, 1);
  assert.ok(previews[0].at >= saves[0].at);

  // The indicator settles 1200 ms after the save.
  await page.waitForFunction(() => !document.getElementById('save-state').classList.contains('saving'), null, { timeout: 2000 });
  assert.equal(await page.textContent('#save-state-text'), 'Saved automatically');
  assert.equal(await page.locator('.autosave-chip.flash').count(), 0);
});
