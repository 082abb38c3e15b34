import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openLauncher } from './harness.js';

// Three monitors as xrandr lists them, two of them with the same name.
const XRANDR = `printf 'Monitors: 3\\n 0: +*A 1920/527x1080/296+0+0  A\\n 1: +B 1920/527x1080/296+1920+0  B\\n 2: +A 1280/340x1024/270+3840+0  A\\n'`;

async function open(t, settings, options = {}) {
  const launcher = await openLauncher({ preset: 'fresh', settings, ...options });
  t.after(launcher.close);
  return launcher;
}

const value = (page, selector) => page.inputValue(selector);
const text = (page, selector) => page.textContent(selector);

function options(page, selector) {
  return page.$$eval(`${selector} option`, (nodes) => nodes.map((node) => [node.value, node.textContent]));
}

// Waits for an answered save_settings whose settings hold `values`.
function saved(page, values) {
  return page.waitForFunction(
    (want) => window.__calls.some((call) => call.cmd === 'save_settings' && call.answer !== undefined &&
      Object.entries(want).every(([key, v]) => JSON.stringify(call.args.settings[key]) === JSON.stringify(v))),
    values,
  );
}

test('Graphics shows the stored settings, keeps unknown and hidden values, and derives the profile', async (t) => {
  const { page, bridge, calls, errors } = await open(t, {
    aniso: 4, aa: 'fxaa', upscale: '', sharpen: 0.2,
    windowSize: '3000x2000', contrast: 1, vibrance: 0.003, lutPath: '', lutPreset: 'film',
    display: 'GONE', gpuLight: true, aspect: '21:9',
  }, { fakes: { xrandr: XRANDR } });
  await page.click('.nav-btn[data-view="graphics"]');

  assert.equal(await value(page, '#preset'), 'balanced');
  assert.equal(await value(page, '#window-size'), '');
  assert.equal(await text(page, '#contrast-value'), 'normal');
  assert.equal(await text(page, '#vibrance-value'), 'Off');
  assert.equal(await text(page, '#sharpen-value'), '20%');
  assert.equal(await value(page, '#aniso'), '4');

  // The screens arrive from list_outputs, asked at start-up and again on entering the view.
  await page.waitForFunction(() => document.querySelectorAll('#screen option').length === 5);
  assert.deepEqual(await options(page, '#screen'), [
    ['', 'Main screen (default)'], ['1', 'A (1)'], ['B', 'B'], ['3', 'A (3)'], ['GONE', 'GONE (not connected)'],
  ]);
  assert.equal(await value(page, '#screen'), 'GONE');

  // A preset without a file: strength can be set, there is nothing to remove.
  assert.equal(await text(page, '#lut-file'), 'none');
  assert.equal(await page.isDisabled('#lut-strength'), false);
  assert.equal(await page.isDisabled('#lut-clear'), true);

  assert.equal(await page.isVisible('#aspect'), false);
  assert.equal(await page.isVisible('#display'), true);

  await page.fill('#sharpen', '0.25');
  assert.equal(await value(page, '#preset'), 'custom');
  assert.equal(await text(page, '#sharpen-value'), '25%');
  await saved(page, { sharpen: 0.25 });

  const stored = await bridge.readSettings();
  assert.equal(stored.sharpen, 0.25);
  assert.equal(stored.windowSize, '3000x2000');
  assert.equal(stored.display, 'GONE');
  assert.equal(stored.gpuLight, true);
  assert.equal(stored.aspect, '21:9');
  assert.equal((await calls('save_settings')).length, 1);
  assert.deepEqual(errors, []);
});

test('Performance shows only frame pacing; its switches are the ones on Home', async (t) => {
  const { page, bridge, errors } = await open(t, { vsync: true, showFps: false, gpuLight: true, skipOcclusionVolumes: true });
  await page.click('.nav-btn[data-view="performance"]');

  const visible = await page.$$eval('#view-performance input', (nodes) =>
    nodes.filter((node) => node.checkVisibility()).map((node) => node.id));
  assert.deepEqual(visible, ['vsync', 'show-fps']);
  assert.equal(await page.isVisible('[data-i18n="sec.gpu"]'), false);
  assert.equal(await page.isVisible('[data-i18n="sec.fixes"]'), false);
  assert.equal(await page.isChecked('#vsync'), true);

  await page.check('#show-fps');
  assert.equal(await page.isChecked('#q-fps'), true);
  await saved(page, { showFps: true });

  const stored = await bridge.readSettings();
  assert.equal(stored.showFps, true);
  assert.equal(stored.gpuLight, true);
  assert.equal(stored.skipOcclusionVolumes, true);
  assert.deepEqual(errors, []);
});

test('a profile sets its four keys everywhere; Home\'s upscaling moves the profile back', async (t) => {
  const { page, bridge, errors } = await open(t, { aniso: 0, aa: '', sharpen: 0, upscale: '' });
  await page.click('.nav-btn[data-view="graphics"]');
  assert.equal(await value(page, '#preset'), 'performance');

  await page.selectOption('#preset', 'quality');
  assert.deepEqual(
    [await value(page, '#aniso'), await value(page, '#aa'), await value(page, '#upscale'), await text(page, '#sharpen-value')],
    ['16', 'smaa', 'metalfx', '35%'],
  );
  assert.equal(await value(page, '#q-upscale'), 'metalfx');
  await saved(page, { aniso: 16 });
  const stored = await bridge.readSettings();
  assert.deepEqual([stored.aniso, stored.aa, stored.sharpen, stored.upscale], [16, 'smaa', 0.35, 'metalfx']);

  await page.click('.nav-btn[data-view="home"]');
  await page.selectOption('#q-upscale', '');
  await page.click('.nav-btn[data-view="graphics"]');
  assert.equal(await value(page, '#preset'), 'custom');
  assert.equal(await value(page, '#upscale'), '');

  // Anisotropic filtering is stored as a number.
  await page.selectOption('#aniso', '8');
  await saved(page, { aniso: 8 });
  assert.equal((await bridge.readSettings()).aniso, 8);
  assert.deepEqual(errors, []);
});

test('slider moves within the save delay give one save with every value', async (t) => {
  const { page, bridge, calls, errors } = await open(t, {});
  await page.click('.nav-btn[data-view="graphics"]');

  // Dispatched in one go, so the three changes fall within the 250 ms wait.
  await page.evaluate(() => {
    for (const [id, v] of [['vibrance', '-0.4'], ['clarity', '0.25'], ['contrast', '1.25']]) {
      const input = document.getElementById(id);
      input.value = v;
      input.dispatchEvent(new Event('input'));
    }
  });
  assert.deepEqual(
    [await text(page, '#vibrance-value'), await text(page, '#clarity-value'), await text(page, '#contrast-value')],
    ['-40%', '+25%', '125%'],
  );
  await saved(page, { contrast: 1.25 });
  assert.equal((await calls('save_settings')).length, 1);
  const stored = await bridge.readSettings();
  assert.deepEqual([stored.vibrance, stored.clarity, stored.contrast], [-0.4, 0.25, 1.25]);
  assert.deepEqual(errors, []);
});

test('colour LUT: choose a file, remove it; gamma follows its switch', async (t) => {
  const { page, bridge, calls, errors } = await open(t, { lutPath: '', lutPreset: '', gammaOverride: false });
  await page.click('.nav-btn[data-view="graphics"]');
  assert.equal(await page.isDisabled('#lut-strength'), true);
  assert.equal(await page.isDisabled('#gamma'), true);

  await bridge.queueDialog('/looks/teal.png');
  await page.click('#lut-pick');
  await page.waitForFunction(() => document.getElementById('lut-file').textContent === 'teal.png');
  const [asked] = await calls('dialog_open');
  assert.deepEqual(asked.args.filters, [{ name: 'LUT (PNG)', extensions: ['png'] }]);
  assert.equal(await page.isDisabled('#lut-strength'), false);
  assert.equal(await page.isDisabled('#lut-clear'), false);
  await saved(page, { lutPath: '/looks/teal.png' });
  assert.equal((await bridge.readSettings()).lutPath, '/looks/teal.png');

  await page.click('#lut-clear');
  assert.equal(await text(page, '#lut-file'), 'none');
  assert.equal(await page.isDisabled('#lut-clear'), true);

  await page.check('#gamma-on');
  assert.equal(await page.isDisabled('#gamma'), false);
  await saved(page, { lutPath: '', gammaOverride: true });
  const stored = await bridge.readSettings();
  assert.equal(stored.lutPath, '');
  assert.equal(stored.gammaOverride, true);

  // Script-built texts follow the language.
  await page.selectOption('#ui-lang', 'pt-BR');
  assert.equal(await text(page, '#lut-file'), 'nenhuma');
  assert.equal(await text(page, '#sharpen-value'), 'Desligado');
  assert.equal((await options(page, '#screen'))[0][1], 'Monitor principal (padrão)');
  assert.deepEqual(errors, []);
});
