import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { fakeGamepads, padSeen, setPad } from './gamepad.js';
import { ARTIFACTS, openLauncher } from './harness.js';

async function open(t, inputToml) {
  const launcher = await openLauncher({
    preset: 'fresh',
    init: fakeGamepads,
    prepare: inputToml === undefined ? undefined : async (home) => {
      const dataRoot = path.join(home, '.local/share/vesperun1-recomp');
      await mkdir(dataRoot, { recursive: true });
      await writeFile(path.join(dataRoot, 'input.toml'), inputToml);
    },
  });
  t.after(launcher.close);
  const { page } = launcher;
  await page.click('.nav-btn[data-view="controls"]');
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'get_input_map' && call.answer));
  return launcher;
}

const cell = (device, control) => `.bind-cell[data-device="${device}"][data-control="${control}"]`;
const cellText = (page, device, control) => page.textContent(cell(device, control));
const message = (page) => page.textContent('#controls-msg');

// Waits until `count` save_input_map calls have been answered.
function saves(page, count) {
  return page.waitForFunction((n) =>
    window.__calls.filter((call) => call.cmd === 'save_input_map' && call.answer).length >= n, count);
}

// The entry lines of each section of a written file.
function sections(text) {
  const found = {};
  let current = null;
  for (const line of text.split('\n')) {
    const header = /^\[(.+)\]$/.exec(line);
    if (header) {
      current = header[1];
      found[current] = [];
    } else if (current && line.trim()) {
      found[current].push(line);
    }
  }
  return found;
}

test('Controls: the file over the defaults, a move with its message, and the whole map written', async (t) => {
  const { page, bridge, errors } = await open(t, '[keyboard]\ncross = "SPACE, K"\n\n[Mouse]\nsensitivity = 2 # fast\n');
  assert.equal(await page.locator('#controls-body tr').count(), 24);
  assert.equal(await cellText(page, 'keyboard', 'cross'), 'Space / K');
  assert.equal(await page.getAttribute(cell('keyboard', 'cross'), 'title'), 'Space, K');
  assert.equal(await cellText(page, 'keyboard', 'start'), 'Enter / Keypad Enter');
  assert.equal(await cellText(page, 'keyboard', 'up'), '↑');
  assert.equal(await cellText(page, 'mouseButtons', 'r1'), 'Left');
  assert.equal(await cellText(page, 'mouseButtons', 'cross'), '—');
  assert.equal(await cellText(page, 'controller', 'cross'), '✕ / A');
  assert.equal(await page.textContent('#controls-body tr[data-control="ls_up"] th'), 'Left stick\u00a0↑');
  assert.equal(await page.textContent('#controls-path'), path.join(bridge.dataRoot, 'input.toml'));

  // Space moves from cross to circle; cross keeps K.
  await page.click(cell('keyboard', 'circle'));
  assert.equal(await cellText(page, 'keyboard', 'circle'), 'Press a key…');
  assert.match(await message(page), /Press the input/);
  await page.keyboard.press('Space');
  await saves(page, 1);
  assert.equal(await cellText(page, 'keyboard', 'circle'), 'Space');
  assert.equal(await cellText(page, 'keyboard', 'cross'), 'K');
  assert.equal(await message(page), 'Space was moved here from ✕.');
  await mkdir(ARTIFACTS, { recursive: true });
  await page.screenshot({ path: path.join(ARTIFACTS, 'controls-moved.png'), animations: 'disabled' });

  const written = await readFile(path.join(bridge.dataRoot, 'input.toml'), 'utf8');
  const found = sections(written);
  assert.deepEqual(Object.keys(found), ['keyboard', 'mouse_buttons', 'controller', 'Mouse']);
  for (const name of ['keyboard', 'mouse_buttons', 'controller'])
    assert.equal(found[name].length, 24, `${name}: ${found[name].join(' | ')}`);
  assert.ok(found.keyboard.includes('cross    = "K"'), written);
  assert.ok(found.keyboard.includes('circle   = "Space"'), written);
  assert.ok(found.mouse_buttons.includes('cross    = ""'), written);
  assert.ok(written.endsWith('\n[Mouse]\nsensitivity = 2 # fast\n'), written);

  // Escape cancels; CapsLock can't be bound and the capture goes on.
  await page.click(cell('keyboard', 'triangle'));
  await page.keyboard.press('CapsLock');
  assert.equal(await message(page), 'CapsLock cannot be bound. Press another key, or Escape to cancel.');
  assert.equal(await cellText(page, 'keyboard', 'triangle'), 'Press a key…');
  await page.keyboard.press('Escape');
  assert.equal(await cellText(page, 'keyboard', 'triangle'), 'R');
  assert.equal(await message(page), '');

  // A wheel movement binds on the mouse; unbind empties a cell.
  await page.click(cell('mouseButtons', 'l2'));
  await page.mouse.wheel(0, -120);
  await saves(page, 2);
  assert.equal(await cellText(page, 'mouseButtons', 'l2'), 'Wheel up');
  await page.click(`#controls-body tr[data-control="r1"] td:nth-of-type(2) .unbind`);
  await saves(page, 3);
  assert.equal(await cellText(page, 'mouseButtons', 'r1'), '—');

  // Restore defaults brings every control back.
  await page.click('#controls-reset');
  await saves(page, 4);
  assert.equal(await cellText(page, 'keyboard', 'cross'), 'Space');
  assert.equal(await cellText(page, 'mouseButtons', 'r1'), 'Left');
  assert.equal(await message(page), 'The default layout is back.');
  assert.deepEqual(errors, []);
});

test('Controls: a held pad button binds only after release and press; the tester lights rows', async (t) => {
  const { page, errors } = await open(t);
  await setPad(page, { buttons: [] });
  await padSeen(page);

  // ✕ held (the focus on nothing, so it activates nothing) when the capture starts.
  await page.evaluate(() => document.activeElement?.blur());
  await setPad(page, { buttons: [0] });
  await padSeen(page);
  await page.click(cell('controller', 'square'));
  await padSeen(page);
  assert.equal(await cellText(page, 'controller', 'square'), 'Press a button…');
  assert.equal(await page.locator('.pad-pick').count(), 1);
  await setPad(page, { buttons: [] });
  await padSeen(page);
  assert.equal(await cellText(page, 'controller', 'square'), 'Press a button…');
  await setPad(page, { buttons: [0] });
  await page.waitForFunction(() => !document.querySelector('.bind-cell.capturing'));
  assert.equal(await cellText(page, 'controller', 'square'), '✕ / A');
  assert.equal(await cellText(page, 'controller', 'cross'), '—');
  assert.equal(await message(page), '✕ / A was moved here from ✕.');

  // The tester: ✕ still held lights square's row; a key, a mouse button and the D-pad light theirs.
  const held = () => page.$$eval('#controls-body tr.held', (rows) => rows.map((row) => row.dataset.control));
  await page.waitForFunction(() => document.querySelector('#controls-body tr[data-control="square"].held'));
  await setPad(page, { buttons: [12] });
  await page.waitForFunction(() => document.querySelector('#controls-body tr[data-control="up"].held'));
  assert.deepEqual(await held(), ['up']);
  await setPad(page, { buttons: [] });
  await page.waitForFunction(() => !document.querySelector('#controls-body tr.held'));
  await page.evaluate(() => document.activeElement?.blur());
  await page.keyboard.down('w');
  assert.deepEqual(await held(), ['ls_up']);
  await page.keyboard.up('w');
  const hint = await page.locator('#controls-test .hint').first().boundingBox();
  await page.mouse.move(hint.x + 5, hint.y + 5);
  await page.mouse.down();
  assert.deepEqual(await held(), ['r1']);
  await page.mouse.up();
  assert.deepEqual(await held(), []);

  // The pick list binds too.
  await page.click(cell('controller', 'l3'));
  await page.selectOption('.pad-pick', 'paddle1');
  assert.equal(await cellText(page, 'controller', 'l3'), 'Paddle 1');
  assert.deepEqual(errors, []);
});

// Where the keyboard's focus is: an id, "device control" for a binding, "× device control" for its unbind button.
const focusAt = (page) => page.evaluate(() => {
  const node = document.activeElement;
  const binding = node.classList.contains('unbind') ? node.previousElementSibling : node;
  const name = `${binding.dataset.device} ${binding.dataset.control}`;
  if (node.classList.contains('unbind'))
    return `× ${name}`;
  return node.id || (node.classList.contains('bind-cell') ? name : node.localName);
});

// Presses each key in turn; gives where the focus is after each.
async function walk(page, keys) {
  const seen = [];
  for (const key of keys) {
    await page.keyboard.press(key);
    seen.push(await focusAt(page));
  }
  return seen;
}

test('Controls by keyboard: the table is one Tab stop; arrows, Home and End move in it, Enter and Space rebind', async (t) => {
  const { page, errors } = await open(t);
  const stops = () => page.$$eval('#controls-body button', (nodes) => nodes.filter((node) => node.tabIndex === 0).length);

  // From the view's first control past the table in two presses, and back in.
  await page.focus('#controls-reset');
  assert.deepEqual(await walk(page, ['Tab', 'Tab', 'Shift+Tab']),
    ['keyboard cross', 'controls-open', 'keyboard cross']);

  // Rows of different shapes: the mouse column of square has no unbind button.
  assert.deepEqual(await walk(page, ['ArrowDown', 'ArrowDown', 'ArrowRight', 'ArrowRight', 'ArrowRight', 'End', 'Home',
    'ArrowLeft', 'ArrowUp', 'Control+End', 'ArrowDown', 'Control+Home']), [
    'keyboard circle', 'keyboard square', '× keyboard square', 'mouseButtons square', 'controller square',
    '× controller square', 'keyboard square', 'keyboard square', 'keyboard circle', 'controller rs_right',
    'controller rs_right', 'keyboard cross',
  ]);

  // The cell focused last, however it got the focus, is where Tab comes back to.
  await page.focus(cell('mouseButtons', 'r2'));
  assert.deepEqual(await walk(page, ['ArrowLeft', 'Tab', 'Shift+Tab']), ['× keyboard r2', 'controls-open', '× keyboard r2']);
  assert.equal(await stops(), 1);

  // Enter on a cell waits for a key: an arrow is bound, not moved along; the focus stays.
  await walk(page, ['ArrowLeft', 'Control+Home', 'ArrowDown']);
  await page.keyboard.press('Enter');
  assert.equal(await cellText(page, 'keyboard', 'circle'), 'Press a key…');
  await page.keyboard.press('ArrowUp');
  await saves(page, 1);
  assert.equal(await cellText(page, 'keyboard', 'circle'), '↑');
  assert.equal(await cellText(page, 'keyboard', 'up'), '—');
  assert.equal(await focusAt(page), 'keyboard circle');

  // Space too; Escape calls it off. Then Enter on an unbind button empties
  // the cell and leaves the focus on the binding beside it.
  assert.deepEqual(await walk(page, ['ArrowDown', 'Space']), ['keyboard square', 'keyboard square']);
  assert.equal(await cellText(page, 'keyboard', 'square'), 'Press a key…');
  await page.keyboard.press('Escape');
  assert.equal(await cellText(page, 'keyboard', 'square'), 'E');
  assert.deepEqual(await walk(page, ['ArrowRight', 'Enter']), ['× keyboard square', 'keyboard square']);
  await saves(page, 2);
  assert.equal(await cellText(page, 'keyboard', 'square'), '—');
  assert.equal(await stops(), 1);
  assert.deepEqual(errors, []);
});

test('Controls: vibration test without a pad, with one without effects, with one; mouse switch rules', async (t) => {
  const { page, errors } = await open(t);
  await page.click('#rumble-test');
  assert.equal(await page.textContent('#rumble-test-msg'), 'No controller found. Connect one and press any of its buttons.');
  await setPad(page, { buttons: [] });
  await page.click('#rumble-test');
  assert.equal(await page.textContent('#rumble-test-msg'), 'This controller does not offer vibration here.');
  await setPad(page, { buttons: [], vibration: true });
  await page.fill('#rumble-strength', '50');
  await page.click('#rumble-test');
  await page.waitForFunction(() => window.__rumble);
  assert.deepEqual(await page.evaluate(() => window.__rumble), {
    type: 'dual-rumble', params: { duration: 500, startDelay: 0, strongMagnitude: 0.5, weakMagnitude: 0.5 },
  });

  await page.uncheck('#rumble-on');
  assert.equal(await page.isDisabled('#rumble-strength'), true);
  assert.equal(await page.isDisabled('#rumble-test'), true);
  await page.fill('#mouse-sens', '2.5');
  assert.equal(await page.textContent('#mouse-sens-value'), '2.50×');
  await page.uncheck('#mouse-on');
  for (const id of ['#mouse-sens', '#mouse-invert', '#mouse-invert-x', '#mouse-dz', '#mouse-capture'])
    assert.equal(await page.isDisabled(id), true, id);
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'save_settings' && call.answer &&
    call.args.settings.mouse === false && call.args.settings.mouseSens === 2.5 && call.args.settings.rumble === false));
  assert.equal(await page.inputValue('#mouse-sens'), '2.5');
  assert.deepEqual(errors, []);
});
