import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { fakeGamepads, pressPad, setPad } from './gamepad.js';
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
  const { page, close } = await openLauncher({ preset: 'fresh' });
  t.after(close);
  await page.addScriptTag({ content: await readFile(path.join(ROOT, 'node_modules/axe-core/axe.min.js'), 'utf8') });

  const found = await everyView(page, 'en');
  await page.selectOption('#ui-lang', 'pt-BR');
  await page.waitForFunction(() => document.documentElement.lang.startsWith('pt'));
  found.push(...await everyView(page, 'pt-BR'));
  assert.deepEqual(found, []);
});

test("axe-core finds nothing in the page's own yes/no box, folder chooser and save dialog", async (t) => {
  const { page, close } = await openLauncher({ preset: 'fresh', init: fakeGamepads });
  t.after(close);
  await page.addScriptTag({ content: await readFile(path.join(ROOT, 'node_modules/axe-core/axe.min.js'), 'utf8') });
  // A pad press makes the pad the hand in use; the page then asks in its own dialogs.
  await setPad(page, { buttons: [] });
  await pressPad(page, 'down');
  const inDialog = async (where) => {
    await page.waitForFunction(() => document.getAnimations().every((a) => a.playState !== 'running'));
    const results = await page.evaluate(async () => window.axe.run(document.getElementById('pad-dialog'), { resultTypes: ['violations'] }));
    return results.violations.flatMap((rule) => rule.nodes.map((node) => `${where}: ${rule.id}: ${node.target.join(' ')}`));
  };
  const found = [];

  await page.evaluate(() => import('./js/bridge.js').then((bridge) => {
    window.__answer = bridge.confirmDialog('Delete the save?', { title: 'Confirm', kind: 'warning' });
  }));
  await page.waitForSelector('#pad-dialog[open].pad-confirm');
  found.push(...await inDialog('yes/no'));
  await pressPad(page, 'a'); // on No, where the box opens
  assert.equal(await page.evaluate(() => window.__answer), false);

  await page.evaluate(() => import('./js/bridge.js').then((bridge) => {
    window.__answer = bridge.openDialog({ directory: true, title: 'Choose the game folder' });
  }));
  await page.waitForSelector('#pad-dialog[open].pad-chooser');
  found.push(...await inDialog('chooser'));
  await page.$eval('#pad-dialog [data-action="browse"]', (node) => node.click());
  await page.waitForSelector('#pad-dialog [data-action="pick"]');
  found.push(...await inDialog('folder browser'));
  await pressPad(page, 'b'); // back to the chooser
  await page.waitForSelector('#pad-dialog [data-action="browse"]');
  await pressPad(page, 'b'); // called off
  assert.equal(await page.evaluate(() => window.__answer), null);

  await page.evaluate(() => import('./js/bridge.js').then((bridge) => {
    window.__answer = bridge.saveDialog({ defaultPath: 'saves.zip', filters: [{ name: 'ZIP', extensions: ['zip'] }] });
  }));
  await page.waitForSelector('#pad-dialog[open].pad-save');
  found.push(...await inDialog('save dialog'));
  await page.fill('#pad-save-name', '');
  await page.press('#pad-save-name', 'Enter');
  await page.waitForSelector('#pad-save-problem');
  found.push(...await inDialog('save dialog with a refused name'));
  await pressPad(page, 'b'); // called off
  assert.equal(await page.evaluate(() => window.__answer), null);
  assert.deepEqual(found, []);
});

test('the keyboard can pass the sidebar with a skip link, and each binding cell says what it is', async (t) => {
  const { page, close } = await openLauncher({ preset: 'fresh' });
  t.after(close);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Skip to the content');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'main');

  await page.click('.nav-btn[data-view="controls"]');
  assert.equal(await page.getAttribute('#controls-body [data-device="keyboard"][data-control="cross"]', 'aria-label'),
    'Keyboard for ✕: Space');
  assert.equal(await page.getAttribute('#controls-body [data-device="keyboard"][data-control="cross"] ~ .unbind', 'aria-label'),
    'Unbind Keyboard for ✕');
});
