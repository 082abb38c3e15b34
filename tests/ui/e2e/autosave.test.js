import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openLauncher } from './harness.js';

// The save delay and the indicator's timing are covered with fake timers in
// tests/ui/unit (timing.test.js, shell.test.js); here the real page and core.
test('five quick changes give one save_settings with the last value, then the saved indicator', async (t) => {
  const { page, bridge, calls, close } = await openLauncher({ settings: { uiLang: 'pt-BR' } });
  t.after(close);

  // Five changes of the language select in one go, well within the save delay.
  await page.evaluate(() => {
    const select = document.getElementById('ui-lang');
    for (const code of ['en', 'pt-BR', 'en', 'pt-BR', 'en']) {
      select.value = code;
      select.dispatchEvent(new Event('change'));
    }
  });

  await page.waitForFunction(() => document.getElementById('save-state').classList.contains('saving'));
  assert.equal(await page.textContent('#save-state-text'), 'Saved');
  assert.equal(await page.locator('.autosave-chip:not(.flash)').count(), 0);
  const [saved] = await calls('save_settings');
  assert.equal(saved.args.settings.uiLang, 'en');
  assert.equal((await bridge.readSettings()).uiLang, 'en');

  // The preview is asked again after the save.
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'launch_preview' && call.answer));
  const previews = await calls('launch_preview');
  assert.equal(previews.length, 1);
  assert.ok(previews[0].seq > saved.seq);

  // The indicator settles; by then any second save would have been sent.
  await page.waitForFunction(() => !document.getElementById('save-state').classList.contains('saving'));
  assert.equal(await page.textContent('#save-state-text'), 'Saved automatically');
  assert.equal(await page.locator('.autosave-chip.flash').count(), 0);
  assert.equal((await calls('save_settings')).length, 1);
});
