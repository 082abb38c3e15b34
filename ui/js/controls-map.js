// The Controls view's tables and pure logic: the 24 controls, the default
// layout, the names of keys, mouse buttons and controller buttons, the
// changes a capture makes to the bindings, and who owns the keyboard and the
// pad while one runs (from the page state). Free of the DOM, so vitest can
// check it.

export const DEVICES = ['keyboard', 'mouseButtons', 'controller'];

const ARROWS = ['↑', '↓', '←', '→'];

/** The controls in table order: {name, label} or {name, group, arrow} for the directions. */
export const CONTROLS = [
  { name: 'cross', label: '✕' },
  { name: 'circle', label: '○' },
  { name: 'square', label: '□' },
  { name: 'triangle', label: '△' },
  ...['l1', 'r1', 'l2', 'r2', 'l3', 'r3', 'start', 'select'].map((name) => ({ name, label: name.toUpperCase() })),
  ...[['', 'controls.dpad'], ['ls_', 'controls.ls'], ['rs_', 'controls.rs']].flatMap(([prefix, group]) =>
    ['up', 'down', 'left', 'right'].map((direction, index) => ({
      name: prefix + direction,
      group,
      arrow: ARROWS[index],
    }))),
];

export const CONTROL_NAMES = CONTROLS.map((control) => control.name);

/** The layout used for every control the file does not mention, and by Restore defaults. */
export const DEFAULTS = {
  keyboard: {
    cross: ['Space'], circle: ['Q'], square: ['E'], triangle: ['R'],
    l1: ['U'], r1: ['O'], l2: ['Y'], r2: ['P'], l3: ['G'], r3: ['H'],
    start: ['Return', 'KeypadEnter'], select: ['Tab'],
    up: ['Up'], down: ['Down'], left: ['Left'], right: ['Right'],
    ls_up: ['W'], ls_down: ['S'], ls_left: ['A'], ls_right: ['D'],
    rs_up: ['I'], rs_down: ['K'], rs_left: ['J'], rs_right: ['L'],
  },
  mouseButtons: {
    l1: ['Middle', 'Button4', 'Button5', 'Button6', 'Button7', 'Button8'],
    r1: ['Left'],
    r2: ['Right'],
  },
  controller: {
    cross: ['a'], circle: ['b'], square: ['x'], triangle: ['y'],
    l1: ['leftshoulder'], r1: ['rightshoulder'], l2: ['lefttrigger'], r2: ['righttrigger'],
    l3: ['leftstick'], r3: ['rightstick'], start: ['start'], select: ['back'],
    up: ['dpup'], down: ['dpdown'], left: ['dpleft'], right: ['dpright'],
  },
};

// ---- input names -------------------------------------------------------------

const KEY_CODES = {
  Space: 'Space', Enter: 'Return', Tab: 'Tab', Backspace: 'Backspace', Delete: 'ForwardDelete',
  ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left', ArrowRight: 'Right',
  Home: 'Home', End: 'End', PageUp: 'PageUp', PageDown: 'PageDown', Insert: 'Help', Help: 'Help',
  Minus: 'Minus', Equal: 'Equal', BracketLeft: 'LeftBracket', BracketRight: 'RightBracket',
  Backslash: 'Backslash', Semicolon: 'Semicolon', Quote: 'Quote', Comma: 'Comma', Period: 'Period',
  Slash: 'Slash', Backquote: 'Grave', IntlBackslash: 'Section',
  NumpadEnter: 'KeypadEnter', NumpadAdd: 'KeypadPlus', NumpadSubtract: 'KeypadMinus',
  NumpadMultiply: 'KeypadMultiply', NumpadDivide: 'KeypadDivide', NumpadDecimal: 'KeypadDecimal',
  NumpadEqual: 'KeypadEquals', NumLock: 'KeypadClear',
  ShiftLeft: 'Shift', ShiftRight: 'RightShift', ControlLeft: 'Control', ControlRight: 'RightControl',
  AltLeft: 'Option', AltRight: 'RightOption',
};

/** The input name of a key event's `code`, or null for a key that cannot be bound. */
export function keyName(code) {
  if (typeof code !== 'string')
    return null;
  let match = /^Key([A-Z])$/.exec(code) ?? /^Digit([0-9])$/.exec(code);
  if (match)
    return match[1];
  match = /^F([1-9]|1[0-9]|20)$/.exec(code);
  if (match)
    return code;
  match = /^Numpad([0-9])$/.exec(code);
  if (match)
    return `Keypad${match[1]}`;
  return Object.hasOwn(KEY_CODES, code) ? KEY_CODES[code] : null;
}

export const MOUSE_BUTTONS = ['Left', 'Middle', 'Right', 'Button4', 'Button5'];
const MOUSE_NAMES = ['Left', 'Middle', 'Right', 'Button4', 'Button5', 'Button6', 'Button7', 'Button8', 'WheelUp', 'WheelDown'];

/** The input name of a mouse event's `button`, or null. */
export function mouseName(button) {
  return MOUSE_BUTTONS[button] ?? null;
}

/** The input name of a wheel movement: up (negative deltaY) or down; null without vertical movement. */
export function wheelName(deltaY) {
  if (deltaY < 0)
    return 'WheelUp';
  return deltaY > 0 ? 'WheelDown' : null;
}

/** Standard gamepad button indexes 0 to 17. */
export const PAD_BUTTONS = [
  'a', 'b', 'x', 'y', 'leftshoulder', 'rightshoulder', 'lefttrigger', 'righttrigger', 'back', 'start',
  'leftstick', 'rightstick', 'dpup', 'dpdown', 'dpleft', 'dpright', 'guide', 'touchpad',
];

/** The controller pick list, offered while a controller cell is being bound. */
export const PAD_PICKS = [
  ['a', '✕ / A'], ['b', '○ / B'], ['x', '□ / X'], ['y', '△ / Y'],
  ['leftshoulder', 'L1 / LB'], ['rightshoulder', 'R1 / RB'], ['lefttrigger', 'L2 / LT'], ['righttrigger', 'R2 / RT'],
  ['leftstick', 'L3 / LS'], ['rightstick', 'R3 / RS'], ['back', 'Create, Share / View'], ['start', 'Options / Menu'],
  ['guide', 'PS / Xbox'], ['touchpad', 'Touchpad'], ['misc1', 'Mic / Share (Xbox)'],
  ['dpup', 'D-pad ↑'], ['dpdown', 'D-pad ↓'], ['dpleft', 'D-pad ←'], ['dpright', 'D-pad →'],
  ['paddle1', 'Paddle 1'], ['paddle2', 'Paddle 2'], ['paddle3', 'Paddle 3'], ['paddle4', 'Paddle 4'],
].map(([value, label]) => ({ value, label }));

/** Whether a gamepad button counts as pressed. */
export function buttonDown(button) {
  return Boolean(button) && (button.pressed === true || Number(button.value) > 0.5);
}

/** The names of the pressed buttons of a gamepad. */
export function pressedPadButtons(pad) {
  const held = new Set();
  (pad?.buttons ?? []).forEach((button, index) => {
    if (index < PAD_BUTTONS.length && buttonDown(button))
      held.add(PAD_BUTTONS[index]);
  });
  return held;
}

/** The first connected gamepad the browser reports, or null. */
export function firstPad(pads) {
  return [...(pads ?? [])].find((pad) => pad && pad.connected !== false) ?? null;
}

// ---- spelling and labels -------------------------------------------------------

function spellings(names) {
  return new Map(names.map((name) => [name.toLowerCase(), name]));
}

// Every known name, and each device's own (so "a" is A on the keyboard and
// stays a on the controller).
const ALL_SPELLINGS = spellings([
  ...Object.values(DEFAULTS).flatMap((map) => Object.values(map).flat()),
  ...MOUSE_NAMES,
  ...PAD_PICKS.map((pick) => pick.value),
]);
const DEVICE_SPELLINGS = {
  keyboard: spellings(Object.values(DEFAULTS.keyboard).flat()),
  mouseButtons: spellings(MOUSE_NAMES),
  controller: spellings(PAD_PICKS.map((pick) => pick.value)),
};

/**
 * The spelling the page uses for an input name read from the file (SPACE →
 * Space), the device's own names first; other names stay as written.
 */
export function canonical(name, device) {
  const lower = String(name).toLowerCase();
  return DEVICE_SPELLINGS[device]?.get(lower) ?? ALL_SPELLINGS.get(lower) ?? name;
}

const KEY_ARROWS = { Up: '↑', Down: '↓', Left: '←', Right: '→' };
const PICK_LABELS = new Map(PAD_PICKS.map((pick) => [pick.value, pick.label]));

/** The shown label of an input on a device; `t` translates dictionary keys. */
export function inputLabel(device, name, t) {
  if (device === 'controller')
    return PICK_LABELS.get(name) ?? name;
  if (device === 'mouseButtons') {
    const key = `controls.mouse.${name}`;
    const text = t(key);
    return text === key ? name : text;
  }
  const key = `controls.key.${name}`;
  const text = t(key);
  return text !== key ? text : (KEY_ARROWS[name] ?? name);
}

/** The row label of a control ("✕", "L1", "D-pad ↑"). */
export function rowLabel(name, t) {
  const control = CONTROLS.find((each) => each.name === name);
  if (!control)
    return name;
  // The arrow is what tells the four rows of a stick apart: it never wraps away from the name.
  return control.group ? `${t(control.group)}\u00a0${control.arrow}` : control.label;
}

// ---- bindings ---------------------------------------------------------------

function copyMap(map) {
  return Object.fromEntries(Object.entries(map).map(([control, inputs]) => [control, [...inputs]]));
}

/** The default layout with every control present on every device ([] where it has none). */
export function defaultBindings() {
  const bindings = {};
  for (const device of DEVICES) {
    bindings[device] = {};
    for (const control of CONTROL_NAMES)
      bindings[device][control] = [...(DEFAULTS[device][control] ?? [])];
  }
  return bindings;
}

/**
 * The page's bindings from the file's: the defaults, then every entry of the
 * file (canonical spelling) replacing its control's list. Control names the
 * table does not show are kept as they are.
 */
export function loadBindings(fileBindings) {
  const bindings = defaultBindings();
  for (const device of DEVICES) {
    const map = fileBindings?.[device];
    if (!map || typeof map !== 'object')
      continue;
    for (const [control, inputs] of Object.entries(map)) {
      if (Array.isArray(inputs))
        bindings[device][control] = inputs.map((input) => canonical(String(input), device));
    }
  }
  return bindings;
}

/**
 * Binds `input` to `control` on `device`: the control's list becomes that
 * input alone, and the input leaves every other control of the device.
 * Gives the new bindings and the controls it was taken from, in table order.
 */
export function bindInput(bindings, device, control, input) {
  const next = { ...bindings, [device]: copyMap(bindings[device]) };
  const from = [];
  for (const [other, inputs] of Object.entries(next[device])) {
    if (other === control || !inputs.includes(input))
      continue;
    next[device][other] = inputs.filter((each) => each !== input);
    from.push(other);
  }
  next[device][control] = [input];
  const order = (name) => {
    const index = CONTROL_NAMES.indexOf(name);
    return index < 0 ? CONTROL_NAMES.length : index;
  };
  from.sort((a, b) => order(a) - order(b));
  return { bindings: next, from };
}

/** The bindings with the control's list on that device emptied. */
export function unbind(bindings, device, control) {
  return { ...bindings, [device]: { ...copyMap(bindings[device]), [control]: [] } };
}

/** The controls that any held input drives, on any device. */
export function heldControls(bindings, held) {
  const rows = new Set();
  for (const device of DEVICES) {
    for (const [control, inputs] of Object.entries(bindings?.[device] ?? {})) {
      if (inputs.some((input) => held[device]?.has(input)))
        rows.add(control);
    }
  }
  return rows;
}

/**
 * A controller capture's next input: the first pressed named button that was
 * not held when the capture started. `stillHeld` (the start's buttons) loses
 * every button that has been released, so pressing it again binds it.
 */
export function capturePadButton(pressed, stillHeld) {
  for (const name of [...stillHeld]) {
    if (!pressed.has(name))
      stillHeld.delete(name);
  }
  return PAD_BUTTONS.find((name) => pressed.has(name) && !stillHeld.has(name)) ?? null;
}

/**
 * What a controller capture does with the buttons pressed now: {bind: name}
 * for its next input (capturePadButton), {cancel: true} when that is B and the
 * pad itself started the capture (`byPad`: B backs out, as it does everywhere
 * for a pad player; the pick list still offers B), or null to keep waiting.
 */
export function padCaptureStep(pressed, { held, byPad = false }) {
  const name = capturePadButton(pressed, held);
  if (!name)
    return null;
  return name === 'b' && byPad ? { cancel: true } : { bind: name };
}

/** The vibration test's magnitude for a strength setting in percent. */
export function rumbleMagnitude(strength) {
  return Math.min(1, Math.max(0, Number(strength) || 0) / 100);
}

// ---- the capture in progress ------------------------------------------------------

/** Whether a Controls cell is waiting for an input (page.capture) while that view shows. */
export function capturing(page) {
  return page.view === 'controls' && page.capture !== null;
}

/** Whether a Controls cell is waiting for a controller button (controller navigation pauses then). */
export function capturingPad(page) {
  return page.view === 'controls' && page.capture?.device === 'controller';
}

/**
 * Whether the pad's buttons in the frame of time `now` belong to the Controls
 * view: a cell waits for a controller button, or one was bound in that frame.
 */
export function padOwnedAt(page, now) {
  return capturingPad(page) || page.padBoundAt === now;
}
