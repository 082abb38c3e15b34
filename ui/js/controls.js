// The Controls view (view-controls): the input map table with capture and
// live test, and the mouse, vibration and button-icon settings.
// Hooks: see shell.js.
//
// The tables and the changes a capture makes are in controls-map.js; this
// module keeps the view's state (bindings, capture, held inputs), draws the
// table and listens to the keyboard, the mouse and the first gamepad.
import { errorText, invoke } from './bridge.js';
import {
  CONTROLS, DEVICES, bindInput, defaultBindings, firstPad, heldControls, inputLabel, keyName,
  loadBindings, mouseName, PAD_PICKS, padCaptureStep, pressedPadButtons, rowLabel, rumbleMagnitude, unbind, wheelName,
} from './controls-map.js';
import { byId, el } from './dom.js';
import { padInUse } from './input-source.js';
import { rovingGrid } from './roving-grid.js';
import { addRefresher, bindSelect, bindSlider, bindSwitch } from './settings-bind.js';
import { flashSaved, page, reveal, t } from './shell.js';

const PRESS_KEYS = { keyboard: 'controls.pressKey', mouseButtons: 'controls.pressMouse', controller: 'controls.pressPad' };
const DEVICE_NAMES = { keyboard: 'controls.keyboard', mouseButtons: 'controls.mouseCol', controller: 'controls.controller' };

/** What a screen reader says of a cell's button: the device, the control and what drives it. */
export function cellName(device, control, shown, translate) {
  const inputs = shown === '—' ? translate('controls.nothing') : shown;
  return translate('controls.cellName', { device: translate(DEVICE_NAMES[device]), control: rowLabel(control, translate), inputs });
}

const state = {
  bindings: defaultBindings(),
  path: '',
  // null, or {device, control, held, byPad} (held: the pad buttons down when it
  // began; byPad: the pad began it, so its B backs out)
  capture: null,
  held: { keyboard: new Set(), mouseButtons: new Set(), controller: new Set() },
  message: null, // {key, params} or {text}
  frame: null, // the animation frame of the gamepad polling
  padBoundAt: null, // the frame time at which a pad button last ended a capture
  keyBound: null, // the key code that last ended a keyboard capture, until its release
  loads: 0, // the latest get_input_map request
};

/** Whether a Controls cell is waiting for a controller button (controller navigation pauses then). */
export function capturingPad() {
  return page.view === 'controls' && state.capture?.device === 'controller';
}

/**
 * Whether the pad's buttons in the frame of time `now` belong to this view:
 * a cell waits for a controller button, or one was bound in that frame.
 */
export function padOwnedAt(now) {
  return capturingPad() || state.padBoundAt === now;
}

/** Whether any Controls cell is waiting for an input. */
export function capturing() {
  return page.view === 'controls' && state.capture !== null;
}

/** Ends a capture without binding; false when none was running. */
export function cancelCapture() {
  if (!state.capture)
    return false;
  state.capture = null;
  say(null);
  drawTable();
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

// The table is one Tab stop (roving-grid.js); each row's cells are the binding
// buttons and unbind buttons, in this column order.
let grid = null;
const bindColumn = (device) => 2 * DEVICES.indexOf(device);

function cellButton(device, control) {
  const inputs = state.bindings[device]?.[control] ?? [];
  const capturing = state.capture?.device === device && state.capture?.control === control;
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
    startCapture(device, control);
  });
  return button;
}

function padPicker(control) {
  const select = el('select', { class: 'pad-pick', 'aria-label': t('controls.pickPad') },
    el('option', { value: '', text: t('controls.pickPad') }),
    ...PAD_PICKS.map(({ value, label }) => el('option', { value, text: label })));
  select.addEventListener('click', (event) => event.stopPropagation());
  select.addEventListener('change', () => {
    if (select.value)
      bind('controller', control, select.value);
  });
  return select;
}

function unbindButton(device, control) {
  const button = el('button', {
    type: 'button', class: 'unbind', text: '×', title: t('controls.unbind'),
    'aria-label': t('controls.unbindName', { device: t(DEVICE_NAMES[device]), control: rowLabel(control, t) }),
    'data-col': bindColumn(device) + 1,
  });
  button.addEventListener('click', (event) => {
    event.stopPropagation();
    state.bindings = unbind(state.bindings, device, control);
    state.capture = null;
    say(null);
    drawTable();
    save();
  });
  return button;
}

function cell(device, control) {
  const capturing = state.capture?.device === device && state.capture?.control === control;
  const parts = [cellButton(device, control)];
  if (capturing && device === 'controller')
    parts.push(padPicker(control));
  if (!capturing && (state.bindings[device]?.[control] ?? []).length)
    parts.push(unbindButton(device, control));
  return el('td', {}, el('div', { class: 'bind' }, ...parts));
}

function drawTable() {
  const body = byId('controls-body');
  // A redraw keeps the focus on the same cell (or, when an unbind button went
  // away, on the binding beside it).
  const refocus = body.contains(document.activeElement);
  body.replaceChildren(...CONTROLS.map(({ name }) =>
    el('tr', { 'data-control': name },
      el('th', { scope: 'row', text: rowLabel(name, t) }),
      ...DEVICES.map((device) => cell(device, name)))));
  if (refocus)
    grid.focus();
  else
    grid.refresh();
  drawHeld();
}

function drawHeld() {
  const rows = heldControls(state.bindings, state.held);
  for (const row of byId('controls-body').rows)
    row.classList.toggle('held', rows.has(row.dataset.control));
}

// ---- binding -------------------------------------------------------------------

function startCapture(device, control) {
  if (state.capture?.device === device && state.capture?.control === control)
    return;
  const held = device === 'controller' ? pressedPadButtons(firstPad(readPads())) : new Set();
  const byPad = device === 'controller' && padInUse();
  state.capture = { device, control, held, byPad };
  say({ key: byPad ? 'controls.captureHintPad' : 'controls.captureHint' });
  drawTable();
  byId('controls-body')
    .querySelector(`.bind-cell[data-device="${device}"][data-control="${control}"]`)?.focus();
}

function bind(device, control, input) {
  const { bindings, from } = bindInput(state.bindings, device, control, input);
  state.bindings = bindings;
  state.capture = null;
  if (from.length) {
    say({
      key: 'controls.moved',
      params: { input: inputLabel(device, input, t), from: from.map((name) => rowLabel(name, t)).join(', ') },
    });
  } else {
    say(null);
  }
  drawTable();
  save();
}

function restoreDefaults() {
  state.bindings = defaultBindings();
  state.capture = null;
  say({ key: 'controls.resetDone' });
  drawTable();
  save();
}

// Saves run one after another, so the file always ends with the latest bindings.
let saving = Promise.resolve();

function save() {
  const bindings = state.bindings;
  saving = saving.then(async () => {
    try {
      state.path = await invoke('save_input_map', { bindings });
      byId('controls-path').textContent = state.path;
      flashSaved();
    } catch (error) {
      say({ text: errorText(error) });
    }
  });
  return saving;
}

async function showFile() {
  if (!state.path)
    return;
  await save();
  await reveal(state.path, (text) => say({ text }));
}

async function load() {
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
  state.capture = null;
  byId('controls-path').textContent = state.path;
  drawTable();
  startPolling();
}

// ---- input events ----------------------------------------------------------------

function onControl(target) {
  return target instanceof Element && Boolean(target.closest('button, a[href], input, select, textarea'));
}

function typingInto(target) {
  return target instanceof Element && Boolean(target.closest('input, select, textarea'));
}

function onKeyDown(event) {
  if (page.view !== 'controls' || event.metaKey)
    return;
  const capture = state.capture;
  if (capture) {
    if (capture.device !== 'keyboard')
      return;
    event.preventDefault();
    event.stopPropagation();
    if (event.code === 'Escape') {
      cancelCapture();
      return;
    }
    const name = keyName(event.code);
    if (name) {
      state.keyBound = event.code;
      bind('keyboard', capture.control, name);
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

function mouseCapture() {
  return page.view === 'controls' && state.capture?.device === 'mouseButtons' ? state.capture : null;
}

function onMouseDown(event) {
  const capture = mouseCapture();
  if (capture) {
    const name = mouseName(event.button);
    event.preventDefault();
    event.stopPropagation();
    if (name)
      bind('mouseButtons', capture.control, name);
    return;
  }
  if (page.view !== 'controls' || state.capture?.device === 'mouseButtons')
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

// The click (and context menu) that ended a mouse capture is the page's no more.
let swallowNextClick = false;

function onMouseDownCapturePhase(event) {
  swallowNextClick = mouseCapture() !== null;
  if (swallowNextClick)
    onMouseDown(event);
}

function onClickCapturePhase(event) {
  if (swallowNextClick) {
    swallowNextClick = false;
    event.preventDefault();
    event.stopPropagation();
  }
}

function onWheel(event) {
  const capture = mouseCapture();
  if (!capture)
    return;
  const name = wheelName(event.deltaY);
  event.preventDefault();
  event.stopPropagation();
  if (name)
    bind('mouseButtons', capture.control, name);
}

// A click elsewhere cancels a keyboard or controller capture (not one on the pick list).
function onDocumentClick(event) {
  const capture = state.capture;
  if (!capture || capture.device === 'mouseButtons' || page.view !== 'controls')
    return;
  if (event.target instanceof Element && event.target.closest('.pad-pick'))
    return;
  cancelCapture();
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

function poll(now) {
  state.frame = null;
  if (page.view !== 'controls')
    return;
  const pressed = pressedPadButtons(firstPad(readPads()));
  const capture = state.capture;
  const step = capture?.device === 'controller' ? padCaptureStep(pressed, capture) : null;
  if (step) {
    // The press that ends a capture is this view's, not the page navigation's.
    state.padBoundAt = now;
    if (step.cancel)
      cancelCapture();
    else
      bind('controller', capture.control, step.bind);
  }
  if (!sameSet(pressed, state.held.controller)) {
    state.held.controller = pressed;
    drawHeld();
  }
  state.frame = requestAnimationFrame(poll);
}

function startPolling() {
  if (state.frame === null && page.view === 'controls')
    state.frame = requestAnimationFrame(poll);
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

async function testRumble() {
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

function applyEnableRules() {
  const mouse = page.settings.mouse === true;
  for (const id of ['mouse-sens', 'mouse-invert', 'mouse-invert-x', 'mouse-dz', 'mouse-capture'])
    byId(id).disabled = !mouse;
  const rumble = page.settings.rumble === true;
  byId('rumble-strength').disabled = !rumble;
  byId('rumble-test').disabled = !rumble;
}

export default {
  name: 'controls',

  bind() {
    grid = rovingGrid(byId('controls-body'), { cells: '.bind-cell, .unbind' });
    byId('controls-reset').addEventListener('click', (event) => {
      event.stopPropagation();
      restoreDefaults();
    });
    byId('controls-open').addEventListener('click', showFile);
    byId('rumble-test').addEventListener('click', testRumble);
    document.addEventListener('keydown', onKeyDown, true);
    document.addEventListener('keyup', onKeyUp, true);
    document.addEventListener('mousedown', onMouseDownCapturePhase, true);
    document.addEventListener('mousedown', onMouseDown);
    document.addEventListener('mouseup', onMouseUp, true);
    document.addEventListener('click', onClickCapturePhase, true);
    document.addEventListener('click', onDocumentClick);
    document.addEventListener('auxclick', onClickCapturePhase, true);
    document.addEventListener('contextmenu', (event) => {
      if (mouseCapture() || swallowNextClick)
        event.preventDefault();
    }, true);
    document.addEventListener('wheel', onWheel, { capture: true, passive: false });
    window.addEventListener('blur', onBlur);
    window.addEventListener('gamepadconnected', startPolling);
    drawTable();
  },

  setup() {
    bindSwitch('mouse-on', 'mouse');
    bindSlider('mouse-sens', 'mouseSens', (v) => `${v.toFixed(2)}×`);
    bindSwitch('mouse-invert', 'mouseInvertY');
    bindSwitch('mouse-invert-x', 'mouseInvertX');
    bindSlider('mouse-dz', 'mouseDeadzone', (v) => String(Math.round(v)));
    bindSwitch('mouse-capture', 'mouseCapture');
    bindSwitch('rumble-on', 'rumble');
    bindSlider('rumble-strength', 'rumbleStrength', (v) => `${Math.round(v)}%`);
    bindSelect('button-icons', 'buttonIcons');
    addRefresher(applyEnableRules);
  },

  redraw() {
    drawTable();
    drawMessage();
  },

  enterView(_page, name) {
    if (name === 'controls') {
      load();
      return;
    }
    state.capture = null;
    stopPolling();
  },
};
