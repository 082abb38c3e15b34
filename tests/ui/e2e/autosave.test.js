import assert from 'node:assert/strict';
import { mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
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

test('a settings file that cannot be read is kept aside by the first save, and the page says so in its language with a way to show it', async (t) => {
  const typed = '{"uiLang": "en", "fullscreen": yes}\n';
  const { page, bridge, calls, close } = await openLauncher({
    prepare: async (home) => {
      const root = path.join(home, '.local/share/vesperun1-recomp');
      await mkdir(root, { recursive: true });
      await writeFile(path.join(root, 'launcher.json'), typed);
    },
  });
  t.after(close);
  const choose = (code) => page.evaluate((value) => {
    const select = document.getElementById('ui-lang');
    select.value = value;
    select.dispatchEvent(new Event('change'));
  }, code);

  await choose('en');
  await page.waitForSelector('#kept-aside:not(.hidden)');
  const kept = (await readdir(bridge.dataRoot)).filter((name) => name.startsWith('launcher.json.unreadable-'));
  assert.equal(kept.length, 1);
  assert.equal(await readFile(path.join(bridge.dataRoot, kept[0]), 'utf8'), typed);
  assert.equal(await page.textContent('#kept-aside-list li span'),
    `launcher.json could not be read, so it was kept as ${kept[0]} before your changes were saved. Nothing you wrote in it is lost.`);

  // The next save finds a file it can read: nothing more is kept or said.
  await choose('pt-BR');
  await page.waitForFunction(() => window.__calls.filter((call) => call.cmd === 'save_settings' && call.answer).length === 2);
  assert.equal(await page.locator('#kept-aside-list li').count(), 1);
  assert.match(await page.textContent('#kept-aside-list li span'), /^launcher\.json não pôde ser lido/);

  await page.click('#kept-aside-list button');
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'reveal' && call.answer));
  assert.deepEqual((await calls('reveal')).map((call) => call.args.path), [path.join(bridge.dataRoot, kept[0])]);
  await page.click('#kept-aside-ok');
  assert.equal(await page.isHidden('#kept-aside'), true);
  assert.equal((await readdir(bridge.dataRoot)).filter((name) => name.includes('.unreadable-')).length, 1);
});
