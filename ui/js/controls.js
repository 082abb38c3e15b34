// The Controls view (view-controls): the input map table with capture and
// live test, and the mouse, vibration and button-icon settings.
// Hooks: see shell.js.
//
// The tables and the changes a capture makes are in controls-map.js; this
// module keeps the view's state (bindings, held inputs), draws the table and
// listens to the keyboard, the mouse and the first gamepad. The capture in
// progress is page state (page.capture), which the page navigation respects.
import { errorText, invoke } from './bridge.js';
import {
  CONTROLS, DEVICES, bindInput, defaultBindings, firstPad, heldControls, inputLabel, keyName,
  loadBindings, mouseName, PAD_PICKS, padCaptureStep, pressedPadButtons, rowLabel, rumbleMagnitude, unbind, wheelName,
} from './controls-map.js';
import { byId, el } from './dom.js';
import { padInUse } from './input-source.js';
import { rovingGrid } from './roving-grid.js';
import { addRefresher, bindSelect, bindSlider, bindSwitch } from './settings-bind.js';
import { flashSaved, reveal, t } from './shell.js';

const PRESS_KEYS = { keyboard: 'controls.pressKey', mouseButtons: 'controls.pressMouse', controller: 'controls.pressPad' };
const DEVICE_NAMES = { keyboard: 'controls.keyboard', mouseButtons: 'controls.mouseCol', controller: 'controls.controller' };

/** What a screen reader says of a cell's button: the device, the control and what drives it. */
export function cellName(device, control, shown, translate) {
  const inputs = shown === '—' ? translate('controls.nothing') : shown;
  return translate('controls.cellName', { device: translate(DEVICE_NAMES[device]), control: rowLabel(control, translate), inputs });
}

// The view's own state; nothing of it is stored, and no other module reads it.
const state = {
  bindings: defaultBindings(),
  path: '',
  held: { keyboard: new Set(), mouseButtons: new Set(), controller: new Set() },
  message: null, // {key, params} or {text}
  frame: null, // the animation frame of the gamepad polling
  keyBound: null, // the key code that last ended a keyboard capture, until its release
  loads: 0, // the latest get_input_map request
  saving: Promise.resolve(), // the last save_input_map: saves run one after another
  swallowNextClick: false, // the click (and context menu) that ended a mouse capture is the page's no more
  grid: null, // the table's one Tab stop and its arrow keys
};

/** Ends a capture without binding; false when none was running. */
function cancelCapture(page) {
  if (!page.capture)
    return false;
  page.capture = null;
  say(null);
  drawTable(page);
  return true;
}

// ---- message line --------------------------------------------------------------

function say(message) {
  state.message = message;
  drawMessage();
}

function drawMessage() {
  const line = byId('controls-msg');
  const message = state.message;
  if (!message)
    line.textContent = '';
  else
    line.textContent = message.key ? t(message.key, message.params) : message.text;
}

// ---- the table -----------------------------------------------------------------

// The table is one Tab stop (roving-grid.js, state.grid); each row's cells
// are the binding buttons and unbind buttons, in this column order.
const bindColumn = (device) => 2 * DEVICES.indexOf(device);

function cellButton(page, device, control) {
  const inputs = state.bindings[device]?.[control] ?? [];
  const capturing = page.capture?.device === device && page.capture?.control === control;
  const text = capturing
    ? t(PRESS_KEYS[device])
    : (inputs.length ? inputs.map((input) => inputLabel(device, input, t)).join(' / ') : '—');
  const button = el('button', {
    type: 'button',
    class: `bind-cell${capturing ? ' capturing' : ''}${inputs.length ? '' : ' empty'}`,
    text,
    title: inputs.join(', '),
    'aria-label': cellName(device, control, text, t),
    'data-device': device,
    'data-control': control,
    'data-col': bindColumn(device),
  });
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    startCapture(page, device, control);
  });
  return button;
}

function padPicker(page, control) {
  const select = el('select', { class: 'pad-pick', 'aria-label': t('controls.pickPad') },
    el('option', { value: '', text: t('controls.pickPad') }),
    ...PAD_PICKS.map(({ value, label }) => el('option', { value, text: label })));
  select.addEventListener('click', (event) => event.stopPropagation());
  select.addEventListener('change', () => {
    if (select.value)
      bind(page, 'controller', control, select.value);
  });
  return select;
}

function unbindButton(page, device, control) {
  const button = el('button', {
    type: 'button', class: 'unbind', text: '×', title: t('controls.unbind'),
    'aria-label': t('controls.unbindName', { device: t(DEVICE_NAMES[device]), control: rowLabel(control, t) }),
    'data-col': bindColumn(device) + 1,
  });
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    state.bindings = unbind(state.bindings, device, control);
    page.capture = null;
    say(null);
    drawTable(page);
    save();
  });
  return button;
}

function cell(page, device, control) {
  const capturing = page.capture?.device === device && page.capture?.control === control;
  const parts = [cellButton(page, device, control)];
  if (capturing && device === 'controller')
    parts.push(padPicker(page, control));
  if (!capturing && (state.bindings[device]?.[control] ?? []).length)
    parts.push(unbindButton(page, device, control));
  return el('td', {}, el('div', { class: 'bind' }, ...parts));
}

function drawTable(page) {
  const body = byId('controls-body');
  // A redraw keeps the focus on the same cell (or, when an unbind button went
  // away, on the binding beside it).
  const refocus = body.contains(document.activeElement);
  body.replaceChildren(...CONTROLS.map(({ name }) =>
    el('tr', { 'data-control': name },
      el('th', { scope: 'row', text: rowLabel(name, t) }),
      ...DEVICES.map((device) => cell(page, device, name)))));
  if (refocus)
    state.grid.focus();
  else
    state.grid.refresh();
  drawHeld();
}

function drawHeld() {
  const rows = heldControls(state.bindings, state.held);
  for (const row of byId('controls-body').rows)
    row.classList.toggle('held', rows.has(row.dataset.control));
}

// ---- binding -------------------------------------------------------------------

function startCapture(page, device, control) {
  if (page.capture?.device === device && page.capture?.control === control)
    return;
  const held = device === 'controller' ? pressedPadButtons(firstPad(readPads())) : new Set();
  const byPad = device === 'controller' && padInUse();
  page.capture = { device, control, held, byPad };
  say({ key: byPad ? 'controls.captureHintPad' : 'controls.captureHint' });
  drawTable(page);
  byId('controls-body')
    .querySelector(`.bind-cell[data-device="${device}"][data-control="${control}"]`)?.focus();
}

function bind(page, device, control, input) {
  const { bindings, from } = bindInput(state.bindings, device, control, input);
  state.bindings = bindings;
  page.capture = null;
  if (from.length) {
    say({
      key: 'controls.moved',
      params: { input: inputLabel(device, input, t), from: from.map((name) => rowLabel(name, t)).join(', ') },
    });
  } else {
    say(null);
  }
  drawTable(page);
  save();
}

function restoreDefaults(page) {
  state.bindings = defaultBindings();
  page.capture = null;
  say({ key: 'controls.resetDone' });
  drawTable(page);
  save();
}

// Saves run one after another, so the file always ends with the latest bindings.
function save() {
  const bindings = state.bindings;
  state.saving = state.saving.then(async () => {
    try {
      state.path = await invoke('save_input_map', { bindings });
      byId('controls-path').textContent = state.path;
      flashSaved();
    } catch (error) {
      say({ text: errorText(error) });
    }
  });
  return state.saving;
}

async function showFile() {
  if (!state.path)
    return;
  await save();
  await reveal(state.path, (text) => say({ text }));
}

async function load(page) {
  const request = ++state.loads;
  let view;
  try {
    view = await invoke('get_input_map');
  } catch (error) {
    if (request === state.loads)
      say({ text: errorText(error) });
    return;
  }
  if (request !== state.loads)
    return;
  state.bindings = loadBindings(view?.bindings);
  state.path = String(view?.path ?? '');
  page.capture = null;
  byId('controls-path').textContent = state.path;
  drawTable(page);
  startPolling(page);
}

// ---- input events ----------------------------------------------------------------

function onControl(target) {
  return target instanceof Element && Boolean(target.closest('button, a[href], input, select, textarea'));
}

function typingInto(target) {
  return target instanceof Element && Boolean(target.closest('input, select, textarea'));
}

function onKeyDown(page, event) {
  if (page.view !== 'controls' || event.metaKey)
    return;
  const capture = page.capture;
  if (capture) {
    if (capture.device !== 'keyboard')
      return;
    event.preventDefault();
    event.stopPropagation();
    if (event.code === 'Escape') {
      cancelCapture(page);
      return;
    }
    const name = keyName(event.code);
    if (name) {
      state.keyBound = event.code;
      bind(page, 'keyboard', capture.control, name);
    }
    else
      say({ key: 'controls.notBindable', params: { key: event.code } });
    return;
  }
  const name = keyName(event.code);
  if (!name || typingInto(event.target))
    return;
  // Testing these keys must not scroll the page; on a control they keep their
  // meaning (Return and Space open a focused cell, the arrows move in the
  // table), so the page stays usable from the keyboard.
  const keepsMeaning = onControl(event.target);
  if (['Space', 'Return', 'Up', 'Down'].includes(name) && !keepsMeaning)
    event.preventDefault();
  state.held.keyboard.add(name);
  drawHeld();
}

function onKeyUp(event) {
  // The release of the key that was just bound is not the page's (Space would click the cell again).
  if (state.keyBound === event.code) {
    state.keyBound = null;
    event.preventDefault();
    event.stopPropagation();
  }
  const name = keyName(event.code);
  if (name && state.held.keyboard.delete(name))
    drawHeld();
}

function mouseCapture(page) {
  return page.view === 'controls' && page.capture?.device === 'mouseButtons' ? page.capture : null;
}

function onMouseDown(page, event) {
  const capture = mouseCapture(page);
  if (capture) {
    const name = mouseName(event.button);
    event.preventDefault();
    event.stopPropagation();
    if (name)
      bind(page, 'mouseButtons', capture.control, name);
    return;
  }
  if (page.view !== 'controls' || page.capture?.device === 'mouseButtons')
    return;
  if (!(event.target instanceof Element) || !event.target.closest('#controls-test'))
    return;
  const name = mouseName(event.button);
  if (name) {
    state.held.mouseButtons.add(name);
    drawHeld();
  }
}

function onMouseUp(event) {
  const name = mouseName(event.button);
  if (name && state.held.mouseButtons.delete(name))
    drawHeld();
}

function onMouseDownCapturePhase(page, event) {
  state.swallowNextClick = mouseCapture(page) !== null;
  if (state.swallowNextClick)
    onMouseDown(page, event);
}

function onClickCapturePhase(event) {
  if (state.swallowNextClick) {
    state.swallowNextClick = false;
    event.preventDefault();
    event.stopPropagation();
  }
}

function onWheel(page, event) {
  const capture = mouseCapture(page);
  if (!capture)
    return;
  const name = wheelName(event.deltaY);
  event.preventDefault();
  event.stopPropagation();
  if (name)
    bind(page, 'mouseButtons', capture.control, name);
}

// A click elsewhere cancels a keyboard or controller capture (not one on the pick list).
function onDocumentClick(page, event) {
  const capture = page.capture;
  if (!capture || capture.device === 'mouseButtons' || page.view !== 'controls')
    return;
  if (event.target instanceof Element && event.target.closest('.pad-pick'))
    return;
  cancelCapture(page);
}

function onBlur() {
  state.held.keyboard.clear();
  state.held.mouseButtons.clear();
  drawHeld();
}

// ---- the gamepad -----------------------------------------------------------------

function readPads() {
  try {
    return navigator.getGamepads?.() ?? [];
  } catch {
    return [];
  }
}

function sameSet(a, b) {
  return a.size === b.size && [...a].every((name) => b.has(name));
}

function poll(page, now) {
  state.frame = null;
  if (page.view !== 'controls')
    return;
  const pressed = pressedPadButtons(firstPad(readPads()));
  const capture = page.capture;
  const step = capture?.device === 'controller' ? padCaptureStep(pressed, capture) : null;
  if (step) {
    // The press that ends a capture is this view's, not the page navigation's.
    page.padBoundAt = now;
    if (step.cancel)
      cancelCapture(page);
    else
      bind(page, 'controller', capture.control, step.bind);
  }
  if (!sameSet(pressed, state.held.controller)) {
    state.held.controller = pressed;
    drawHeld();
  }
  state.frame = requestAnimationFrame((time) => poll(page, time));
}

function startPolling(page) {
  if (state.frame === null && page.view === 'controls')
    state.frame = requestAnimationFrame((time) => poll(page, time));
}

function stopPolling() {
  if (state.frame !== null)
    cancelAnimationFrame(state.frame);
  state.frame = null;
  if (state.held.controller.size) {
    state.held.controller = new Set();
    drawHeld();
  }
}

// ---- vibration test ----------------------------------------------------------------

async function testRumble(page) {
  const line = byId('rumble-test-msg');
  const show = (key) => {
    line.textContent = key ? t(key) : '';
  };
  const pad = firstPad(readPads());
  if (!pad) {
    show('settings.rumbleTestNoPad');
    return;
  }
  const actuator = pad.vibrationActuator;
  if (!actuator || typeof actuator.playEffect !== 'function' ||
      (Array.isArray(actuator.effects) && !actuator.effects.includes('dual-rumble'))) {
    show('settings.rumbleTestNoSupport');
    return;
  }
  const magnitude = rumbleMagnitude(page.settings?.rumbleStrength ?? 100);
  try {
    await actuator.playEffect('dual-rumble', {
      duration: 500, startDelay: 0, strongMagnitude: magnitude, weakMagnitude: magnitude,
    });
    show(null);
  } catch {
    show('settings.rumbleTestNoSupport');
  }
}

// ---- settings ----------------------------------------------------------------------

function applyEnableRules(page) {
  const mouse = page.settings.mouse === true;
  for (const id of ['mouse-sens', 'mouse-invert', 'mouse-invert-x', 'mouse-dz', 'mouse-capture'])
    byId(id).disabled = !mouse;
  const rumble = page.settings.rumble === true;
  byId('rumble-strength').disabled = !rumble;
  byId('rumble-test').disabled = !rumble;
}

export default {
  name: 'controls',

  bind(page) {
    state.grid = rovingGrid(byId('controls-body'), { cells: '.bind-cell, .unbind' });
    byId('controls-reset').addEventListener('click', (event) => {
      event.stopPropagation();
      restoreDefaults(page);
    });
    byId('controls-open').addEventListener('click', showFile);
    byId('rumble-test').addEventListener('click', () => testRumble(page));
    document.addEventListener('keydown', (event) => onKeyDown(page, event), true);
    document.addEventListener('keyup', onKeyUp, true);
    document.addEventListener('mousedown', (event) => onMouseDownCapturePhase(page, event), true);
    document.addEventListener('mousedown', (event) => onMouseDown(page, event));
    document.addEventListener('mouseup', onMouseUp, true);
    document.addEventListener('click', onClickCapturePhase, true);
    document.addEventListener('click', (event) => onDocumentClick(page, event));
    document.addEventListener('auxclick', onClickCapturePhase, true);
    document.addEventListener('contextmenu', (event) => {
      if (mouseCapture(page) || state.swallowNextClick)
        event.preventDefault();
    }, true);
    document.addEventListener('wheel', (event) => onWheel(page, event), { capture: true, passive: false });
    window.addEventListener('blur', onBlur);
    window.addEventListener('gamepadconnected', () => startPolling(page));
    drawTable(page);
  },

  setup(page) {
    bindSwitch('mouse-on', 'mouse');
    bindSlider('mouse-sens', 'mouseSens', (v) => `${v.toFixed(2)}×`);
    bindSwitch('mouse-invert', 'mouseInvertY');
    bindSwitch('mouse-invert-x', 'mouseInvertX');
    bindSlider('mouse-dz', 'mouseDeadzone', (v) => String(Math.round(v)));
    bindSwitch('mouse-capture', 'mouseCapture');
    bindSwitch('rumble-on', 'rumble');
    bindSlider('rumble-strength', 'rumbleStrength', (v) => `${Math.round(v)}%`);
    bindSelect('button-icons', 'buttonIcons');
    addRefresher(() => applyEnableRules(page));
  },

  redraw(page) {
    drawTable(page);
    drawMessage();
  },

  enterView(page, name) {
    if (name === 'controls') {
      load(page);
      return;
    }
    page.capture = null;
    stopPolling();
  },

  cancelCapture,
};
