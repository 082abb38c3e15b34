import assert from 'node:assert/strict';
import { test } from 'node:test';
import { activeState, openLauncher } from './harness.js';

const VIEWS = ['home', 'graphics', 'performance', 'game', 'controls', 'advanced'];
const TABS = ['install', 'updates', 'log', 'diagnostics', 'env'];

test('sidebar buttons and tabs show exactly one view and one tab', async (t) => {
  const { page, close } = await openLauncher();
  t.after(close);

  for (const view of VIEWS) {
    await page.click(`.nav-btn[data-view="${view}"]`);
    const state = await activeState(page);
    assert.deepEqual(state.views, [`view-${view}`]);
    assert.deepEqual(state.nav, [view]);
    assert.equal(await page.isVisible(`#view-${view}`), true);
  }
  for (const tab of TABS) {
    await page.click(`.tab[data-tab="${tab}"]`);
    const state = await activeState(page);
    assert.deepEqual(state.tabs, [tab]);
    assert.deepEqual(state.panels, [`tab-${tab}`]);
  }
  assert.equal(await page.isVisible('#view-home'), false);
  assert.equal(await page.isVisible('#tab-install'), false);
});

test('data-go and the install alias lead to Advanced tabs, and Advanced reopens on the last tab', async (t) => {
  const { page, close } = await openLauncher();
  t.after(close);
  await page.evaluate(() => {
    for (const go of ['install', 'advanced:log', 'saves']) {
      const button = document.createElement('button');
      button.dataset.go = go;
      button.textContent = go;
      document.body.append(button);
    }
  });

  const cases = [
    { go: 'advanced:log', view: 'view-advanced', tab: 'log' },
    { go: 'saves', view: 'view-game', tab: 'log' },
    { go: 'install', view: 'view-advanced', tab: 'install' },
  ];
  for (const { go, view, tab } of cases) {
    await page.click(`body > button[data-go="${go}"]`);
    const state = await activeState(page);
    assert.deepEqual(state.views, [view], go);
    assert.deepEqual(state.tabs, [tab], go);
  }

  await page.click('.tab[data-tab="diagnostics"]');
  await page.click('.nav-btn[data-view="home"]');
  await page.click('.nav-btn[data-view="advanced"]');
  assert.deepEqual((await activeState(page)).tabs, ['diagnostics']);

  // The last tab lives in page state only: a reload starts again on Install.
  await page.reload();
  await page.waitForFunction(() => window.__calls?.some((call) => call.cmd === 'page_started'));
  await page.click('.nav-btn[data-view="advanced"]');
  assert.deepEqual((await activeState(page)).tabs, ['install']);
  assert.equal(await page.evaluate(() => localStorage.length + sessionStorage.length), 0);
});
