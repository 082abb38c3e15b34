import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { openLauncher, ROOT } from './harness.js';

const VIEWS = ['home', 'graphics', 'performance', 'game', 'controls'];
const TABS = ['install', 'updates', 'log', 'diagnostics', 'env'];

/** axe-core's findings on what is shown now: "rule: target (impact)" for each node. */
async function violations(page, where) {
  // Colours are judged once a view has faded in.
  await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
  const results = await page.evaluate(async () => window.axe.run(document, { resultTypes: ['violations'] }));
  return results.violations.flatMap((rule) => rule.nodes.map((node) =>
    `${where}: ${rule.id}: ${node.target.join(' ')} (${rule.impact})`));
}

async function everyView(page, lang) {
  const found = [];
  for (const view of VIEWS) {
    await page.click(`.nav-btn[data-view="${view}"]`);
    found.push(...await violations(page, `${lang} ${view}`));
  }
  await page.click('.nav-btn[data-view="advanced"]');
  for (const tab of TABS) {
    await page.click(`.tab[data-tab="${tab}"]`);
    found.push(...await violations(page, `${lang} advanced ${tab}`));
  }
  return found;
}

test('axe-core finds nothing on any view or tab, in either language', async (t) => {
  const { page, close } = await openLauncher({ settings: { uiLang: 'en' } });
  t.after(close);
  await page.addScriptTag({ content: await readFile(path.join(ROOT, 'node_modules/axe-core/axe.min.js'), 'utf8') });

  const found = await everyView(page, 'en');
  await page.selectOption('#ui-lang', 'pt-BR');
  await page.waitForFunction(() => document.documentElement.lang.startsWith('pt'));
  found.push(...await everyView(page, 'pt-BR'));
  assert.deepEqual(found, []);
});
