import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { ARTIFACTS, openStopping } from './harness.js';

async function screenshot(page, selector, name) {
  await mkdir(ARTIFACTS, { recursive: true });
  await page.mouse.move(0, 0);
  await page.locator(selector).screenshot({ path: path.join(ARTIFACTS, name), animations: 'disabled' });
}

const ENTRY = 'io.github.vesperun-recomp.launcher.desktop';

test('a packaged app makes the Play shortcut on the desktop and refuses a foreign file', async (t) => {
  const { page, bridge } = await openStopping(t, {
    preset: 'installed',
    packaged: true,
  });
  const shortcut = path.join(bridge.home, 'Desktop/play-vesperun.desktop');
  await page.click('.nav-btn[data-view="home"]');
  await page.waitForSelector('#make-shortcut:visible');
  assert.equal(await page.textContent('#make-shortcut'), 'Play shortcut on the desktop');
  await screenshot(page, '#view-home .card:has(#make-shortcut)', 'home-play-shortcut.png');

  await page.click('#make-shortcut');
  await page.waitForFunction(() => document.getElementById('home-msg').textContent.startsWith('Made '));
  assert.match(await page.textContent('#home-msg'), /play-vesperun\.desktop/);
  const entry = await readFile(shortcut, 'utf8');
  assert.match(entry, /^Exec=.*--play/m);

  // Someone else's file of that name stays as it is.
  await writeFile(shortcut, '[Desktop Entry]\nName=Mine\n');
  await page.click('#make-shortcut');
  await page.waitForFunction(() => document.getElementById('home-msg').textContent.startsWith('Could not make'));
  assert.equal(await readFile(shortcut, 'utf8'), '[Desktop Entry]\nName=Mine\n');
});

test('with the game icon on, a packaged app puts it on its application menu entry and takes it back', async (t) => {
  const { page, bridge } = await openStopping(t, {
    preset: 'installed',
    packaged: true,
    settings: { uiLang: 'pt', gameIcon: true },
  });
  const entry = path.join(bridge.home, '.local/share/applications', ENTRY);
  await page.click('.nav-btn[data-view="graphics"]');
  await page.waitForSelector('#finder-icon-row:visible');
  assert.equal(await page.textContent('#finder-icon'), 'Usar no menu de aplicativos');
  await screenshot(page, '#finder-icon-row', 'graphics-menu-icon-row.png');

  await page.click('#finder-icon');
  await page.waitForFunction(() => document.getElementById('finder-icon').textContent.startsWith('Devolver'));
  assert.match(await readFile(entry, 'utf8'), /^Icon=.*app-icon\.png$/m);

  await page.click('#finder-icon');
  await page.waitForFunction(() => document.getElementById('finder-icon').textContent.startsWith('Usar'));
  await assert.rejects(readFile(entry, 'utf8'), { code: 'ENOENT' });
});
