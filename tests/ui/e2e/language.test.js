import assert from 'node:assert/strict';
import { test } from 'node:test';
import { DICTIONARY } from '../../../ui/js/i18n.js';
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

/** Collects every visible text of the Install tab (the log box aside) from now on into window.__texts. */
function collectInstallTexts(page) {
  return page.evaluate(() => {
    window.__texts = new Set();
    const panel = document.getElementById('tab-install');
    const collect = () => {
      const walker = document.createTreeWalker(panel, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const text = node.textContent.trim();
        // The log box holds the build's own output as written: a record, not the page's words.
        if (text !== '' && node.parentElement.getClientRects().length > 0 && !node.parentElement.closest('pre'))
          window.__texts.add(text);
      }
    };
    collect();
    new MutationObserver(collect).observe(panel, { subtree: true, childList: true, characterData: true, attributes: true });
  });
}

// What reads as English: the English dictionary's wording (where Portuguese
// differs), the check ids the script uses, and the stand-in's own phrases.
function englishMatchers() {
  const matchers = [];
  for (const [key, en] of Object.entries(DICTIONARY.en)) {
    const pt = DICTIONARY['pt-BR'][key];
    const letters = en.replace(/\{\w+\}/g, '').replace(/[^A-Za-z]/g, '');
    if (pt === undefined || pt === en || letters.length < 3)
      continue;
    const pattern = en.split(/\{\w+\}/).map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('.*');
    matchers.push({ what: `${key} (English)`, re: new RegExp(`^${pattern.trim()}$`) });
  }
  const en = (key) => DICTIONARY.en[key] ?? key;
  for (const id of ['host', 'python', 'compiler', 'cmake', 'ninja', 'sdl2', 'spirv-cross', 'venv', 'firmware', 'game', 'disk', 'out']) {
    if (en(`prereq.name.${id}`) !== id)
      matchers.push({ what: `raw check id ${id}`, re: new RegExp(`^${id}$`) });
  }
  matchers.push({ what: "the build script's English", re: /the stand-in|not found|will be created|\bunits\b|\bfunctions\b|doesn't|\bfound\b/ });
  return matchers;
}

test('with Portuguese chosen, the Install tab reads Portuguese before, during and after a build', async (t) => {
  const { page, errors, close } = await openLauncher({
    preset: 'copy',
    listCopy: true,
    settings: { uiLang: 'pt-BR' },
    env: { STANDIN_BUILD_SPEED: '4' },
  });
  t.after(close);
  await page.setViewportSize({ width: 1100, height: 2400 });
  await collectInstallTexts(page);

  await page.click('#start');
  // The compile step reports its units while it runs; the build then ends.
  await page.waitForFunction(() => document.getElementById('install-msg').textContent !== '', null, { timeout: 120000 });
  assert.equal(await page.textContent('#install-msg'), 'Pronto. O jogo já pode ser jogado.');
  const texts = await page.evaluate(() => [...window.__texts]);
  assert.ok(texts.some((text) => /^\d+ de 48 unidades · em andamento$/.test(text)), 'a compile step seen running');
  assert.ok(texts.includes('Sistema') && texts.includes('Compilador C/C++'), 'the checks named as step 1 names them');

  const matchers = englishMatchers();
  const english = texts.flatMap((text) => matchers.filter(({ re }) => re.test(text)).map(({ what }) => `${text} ← ${what}`));
  assert.deepEqual(english, []);
  assert.deepEqual(errors, []);
});

test('a message said in one language does not stay on screen after the switch to the other', async (t) => {
  const { page, close } = await openLauncher({ preset: 'fresh' });
  t.after(close);
  await page.click('[data-view="game"]');
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'saves_overview' && call.answer));
  await page.click('#saves-backup-all');
  await page.waitForFunction(() => document.getElementById('saves-msg').textContent === 'Nothing to back up.');
  await page.selectOption('#ui-lang', 'pt-BR');
  await page.waitForFunction(() => document.documentElement.lang === 'pt-BR');
  assert.notEqual(await page.textContent('#saves-msg'), 'Nothing to back up.');
});
