import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openLauncher } from './harness.js';

const texts = (page) =>
  page.evaluate(() => ({
    lang: document.documentElement.lang,
    select: document.getElementById('ui-lang').value,
    home: document.querySelector('[data-view="home"] span').textContent,
    tab: document.querySelector('[data-tab="install"]').textContent,
  }));

test('uiLang "en" shows English and every other value Portuguese', async (t) => {
  const english = { lang: 'en', select: 'en', home: 'Home', tab: 'Install / rebuild' };
  const portuguese = { lang: 'pt-BR', select: 'pt-BR', home: 'Início', tab: 'Instalar / recompilar' };
  const cases = [
    { uiLang: 'en', want: english },
    { uiLang: 'pt-BR', want: portuguese },
    { uiLang: 'fr', want: portuguese },
    { uiLang: '', want: portuguese },
  ];
  for (const { uiLang, want } of cases) {
    await t.test(JSON.stringify(uiLang), async (st) => {
      const { page, close } = await openLauncher({ settings: { uiLang } });
      st.after(close);
      assert.deepEqual(await texts(page), want);
    });
  }
});

test('picking a language translates the page, shows a missing key as itself and stores the choice', async (t) => {
  const { page, bridge, close } = await openLauncher({ settings: { uiLang: 'pt-BR' } });
  t.after(close);
  await page.evaluate(() => {
    const probe = document.createElement('span');
    probe.id = 'probe';
    probe.dataset.i18n = 'no.such.key';
    const field = document.createElement('input');
    field.id = 'field';
    field.dataset.i18nPlaceholder = 'nav.game';
    field.dataset.i18nTitle = 'tab.log';
    document.body.append(probe, field);
  });

  await page.selectOption('#ui-lang', 'en');

  assert.equal((await texts(page)).home, 'Home');
  assert.equal(await page.textContent('#probe'), 'no.such.key');
  assert.equal(await page.getAttribute('#field', 'placeholder'), 'Game');
  assert.equal(await page.getAttribute('#field', 'title'), 'Game log');
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'save_settings' && call.answer));
  assert.equal((await bridge.readSettings()).uiLang, 'en');
});
