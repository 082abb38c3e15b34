import { describe, expect, test } from 'vitest';
import {
  CONTROL_NAMES, bindInput, canonical, capturePadButton, capturing, defaultBindings, heldControls, inputLabel, keyName,
  loadBindings, mouseName, padCaptureStep, padOwnedAt, pressedPadButtons, rowLabel, rumbleMagnitude, wheelName,
} from '../../../ui/js/controls-map.js';
import { nearestBox, nextBox, padState, pressesOf, reachable, REPEAT_DELAY_MS, REPEAT_EVERY_MS } from '../../../ui/js/pad-nav.js';
import { translate } from '../../../ui/js/i18n.js';
import { cellName } from '../../../ui/js/controls.js';

const t = (key, params) => translate('en', key, params);

describe('input names', () => {
  test.each([
    ['KeyA', 'A'], ['KeyZ', 'Z'], ['Digit0', '0'], ['F1', 'F1'], ['F20', 'F20'], ['F21', null],
    ['Numpad7', 'Keypad7'], ['Enter', 'Return'], ['Delete', 'ForwardDelete'], ['Insert', 'Help'],
    ['Backquote', 'Grave'], ['IntlBackslash', 'Section'], ['NumpadEqual', 'KeypadEquals'], ['NumLock', 'KeypadClear'],
    ['ShiftRight', 'RightShift'], ['AltLeft', 'Option'], ['AltRight', 'RightOption'],
    ['Escape', null], ['CapsLock', null], ['MetaLeft', null], ['KeyAA', null], ['constructor', null],
  ])('key %s gives %s', (code, name) => {
    expect(keyName(code)).toBe(name);
  });

  test('mouse buttons, wheel and pad buttons', () => {
    expect([0, 1, 2, 3, 4, 5].map(mouseName)).toEqual(['Left', 'Middle', 'Right', 'Button4', 'Button5', null]);
    expect([wheelName(-3), wheelName(2), wheelName(0)]).toEqual(['WheelUp', 'WheelDown', null]);
    const buttons = Array.from({ length: 18 }, () => ({ pressed: false, value: 0 }));
    buttons[0] = { pressed: true, value: 1 };
    buttons[7] = { pressed: false, value: 0.6 }; // an analogue trigger past half way
    buttons[6] = { pressed: false, value: 0.5 };
    buttons[17] = { pressed: true, value: 1 };
    expect([...pressedPadButtons({ buttons })]).toEqual(['a', 'righttrigger', 'touchpad']);
  });

  test('file spellings become the page\'s, the device\'s own first; unknown names stay', () => {
    expect(canonical('SPACE', 'keyboard')).toBe('Space');
    expect(canonical('a', 'keyboard')).toBe('A');
    expect(canonical('A', 'controller')).toBe('a');
    expect(canonical('wheelup', 'mouseButtons')).toBe('WheelUp');
    expect(canonical('PADDLE2', 'controller')).toBe('paddle2');
    expect(canonical('F21', 'keyboard')).toBe('F21');
  });

  test('shown labels', () => {
    expect(inputLabel('controller', 'a', t)).toBe('✕ / A');
    expect(inputLabel('controller', 'misc9', t)).toBe('misc9');
    expect(inputLabel('mouseButtons', 'Button4', t)).toBe('Button 4');
    expect(inputLabel('mouseButtons', 'Odd', t)).toBe('Odd');
    expect(inputLabel('keyboard', 'Up', t)).toBe('↑');
    expect(inputLabel('keyboard', 'Space', t)).toBe('Space');
    // Named keys in the page's language, never the input map's own names.
    const pt = (key, params) => translate('pt-BR', key, params);
    expect(['Space', 'Return', 'KeypadEnter', 'Q'].map((name) => inputLabel('keyboard', name, pt)))
      .toEqual(['Espaço', 'Enter', 'Enter do teclado numérico', 'Q']);
    expect(['cross', 'l2', 'select', 'up', 'ls_left', 'rs_right', 'guide'].map((name) => rowLabel(name, t)))
      .toEqual(['✕', 'L2', 'SELECT', 'D-pad\u00a0↑', 'Left stick\u00a0←', 'Right stick\u00a0→', 'guide']);
  });
});

describe('bindings', () => {
  test('a file that binds only cross keeps the defaults elsewhere, every control on every device', () => {
    const bindings = loadBindings({ keyboard: { cross: ['K'], guide: ['F21'] }, mouseButtons: {}, controller: {} });
    expect(bindings.keyboard.cross).toEqual(['K']);
    expect(bindings.keyboard.guide).toEqual(['F21']);
    expect(bindings.keyboard.start).toEqual(['Return', 'KeypadEnter']);
    expect(bindings.mouseButtons.l1).toEqual(['Middle', 'Button4', 'Button5', 'Button6', 'Button7', 'Button8']);
    expect(bindings.mouseButtons.cross).toEqual([]);
    expect(bindings.controller.rs_up).toEqual([]);
    for (const device of ['keyboard', 'mouseButtons', 'controller'])
      expect(CONTROL_NAMES.every((name) => Array.isArray(bindings[device][name]))).toBe(true);
  });

  test('binding moves an input and drops the control\'s other inputs', () => {
    const start = defaultBindings();
    const moved = bindInput(start, 'keyboard', 'circle', 'Space');
    expect(moved.bindings.keyboard.circle).toEqual(['Space']);
    expect(moved.bindings.keyboard.cross).toEqual([]);
    expect(moved.from).toEqual(['cross']);
    expect(start.keyboard.cross).toEqual(['Space']);

    const tab = bindInput(start, 'keyboard', 'start', 'Tab');
    expect(tab.bindings.keyboard.start).toEqual(['Tab']);
    expect(tab.bindings.keyboard.select).toEqual([]);

    const fresh = bindInput(start, 'mouseButtons', 'cross', 'WheelUp');
    expect(fresh.from).toEqual([]);
  });

  test('an input bound to several controls is taken from all, named in table order', () => {
    const bindings = defaultBindings();
    bindings.keyboard.rs_left = ['Q'];
    bindings.keyboard.guide = ['Q'];
    const { from } = bindInput(bindings, 'keyboard', 'cross', 'Q');
    expect(from).toEqual(['circle', 'rs_left', 'guide']);
  });

  test('held inputs light the rows they drive on any device', () => {
    const held = { keyboard: new Set(['Space']), mouseButtons: new Set(['Left']), controller: new Set(['dpup']) };
    expect([...heldControls(defaultBindings(), held)].sort()).toEqual(['cross', 'r1', 'up']);
  });

  test('a pad button held when the capture starts binds only after release and press', () => {
    const stillHeld = new Set(['a']);
    expect(capturePadButton(new Set(['a']), stillHeld)).toBe(null);
    expect(capturePadButton(new Set(['a', 'b']), stillHeld)).toBe('b');
    expect(capturePadButton(new Set(), stillHeld)).toBe(null);
    expect(capturePadButton(new Set(['a']), stillHeld)).toBe('a');
  });

  test('a capture the pad started backs out on B; one the mouse started binds B like any button', () => {
    const byPad = { held: new Set(['a']), byPad: true };
    expect(padCaptureStep(new Set(['a']), byPad)).toBe(null);
    expect(padCaptureStep(new Set(['b']), byPad)).toEqual({ cancel: true });
    expect(padCaptureStep(new Set(['x']), byPad)).toEqual({ bind: 'x' });
    expect(padCaptureStep(new Set(['a']), byPad)).toEqual({ bind: 'a' }); // released, then pressed again
    expect(padCaptureStep(new Set(['b']), { held: new Set() })).toEqual({ bind: 'b' });
    // B held when a pad capture starts is no answer until it is pressed again.
    const heldB = { held: new Set(['b']), byPad: true };
    expect(padCaptureStep(new Set(['b']), heldB)).toBe(null);
    expect(padCaptureStep(new Set(), heldB)).toBe(null);
    expect(padCaptureStep(new Set(['b']), heldB)).toEqual({ cancel: true });
  });

  test('vibration magnitude', () => {
    expect([0, 50, 100, 200, -5].map(rumbleMagnitude)).toEqual([0, 0.5, 1, 1, 0]);
  });
});

describe('controller navigation', () => {
  const pad = ({ buttons = [], axes = [0, 0] } = {}) => ({
    buttons: Array.from({ length: 18 }, (_, i) => ({ pressed: buttons.includes(i), value: buttons.includes(i) ? 1 : 0 })),
    axes,
  });

  // The navigation leaves the keyboard to a capture shown on the Controls view,
  // and the pad to a controller capture and to the frame whose press ended one.
  test.each([
    ['no capture', { view: 'controls', capture: null, padBoundAt: null }, false, false],
    ['a keyboard capture', { view: 'controls', capture: { device: 'keyboard' }, padBoundAt: null }, true, false],
    ['a controller capture', { view: 'controls', capture: { device: 'controller' }, padBoundAt: null }, true, true],
    ['a capture left behind on another view', { view: 'home', capture: { device: 'controller' }, padBoundAt: null }, false, false],
    ['the frame a press ended a capture in', { view: 'controls', capture: null, padBoundAt: 1000 }, false, true],
    ['the next frame', { view: 'controls', capture: null, padBoundAt: 983 }, false, false],
  ])('%s: keyboard captured %s, pad owned %s', (_, page, keys, pad) => {
    expect([capturing(page), padOwnedAt(page, 1000)]).toEqual([keys, pad]);
  });

  test('the D-pad or the left stick give the directions', () => {
    expect([...padState(pad({ buttons: [0, 12] }))]).toEqual(['a', 'up']);
    expect([...padState(pad({ axes: [0.8, -0.9] }))]).toEqual(['up', 'right']);
    expect([...padState(pad({ axes: [0.3, 0.4] }))]).toEqual([]);
    expect([...padState(null)]).toEqual([]);
  });

  test('a press acts once; a held direction repeats after a delay', () => {
    const timers = new Map();
    expect(pressesOf(new Set(['down', 'a']), new Set(), timers, 0)).toEqual(['down', 'a']);
    expect(pressesOf(new Set(['down', 'a']), new Set(['down', 'a']), timers, REPEAT_DELAY_MS - 1)).toEqual([]);
    expect(pressesOf(new Set(['down', 'a']), new Set(['down', 'a']), timers, REPEAT_DELAY_MS)).toEqual(['down']);
    expect(pressesOf(new Set(['down']), new Set(['down']), timers, REPEAT_DELAY_MS + REPEAT_EVERY_MS)).toEqual(['down']);
    expect(pressesOf(new Set(), new Set(['down']), timers, 10000)).toEqual([]);
    expect(timers.size).toBe(0);
  });

  test('moving picks the nearest box that way, and left/right fall back to screen order', () => {
    const box = (name, x, y, w = 100, h = 30) => ({ name, x, y, w, h });
    // a b
    // c d
    //   e
    const a = box('a', 0, 0), b = box('b', 200, 0), c = box('c', 0, 50), d = box('d', 200, 50), e = box('e', 200, 100);
    const items = [a, b, c, d, e];
    expect(nextBox(a, items, 'down')).toBe(c);
    expect(nextBox(b, items, 'down')).toBe(d);
    expect(nextBox(d, items, 'up')).toBe(b);
    expect(nextBox(a, items, 'right')).toBe(b);
    expect(nextBox(b, items, 'right')).toBe(c);
    expect(nextBox(e, items, 'left')).toBe(d);
    expect(nextBox(a, items, 'left')).toBe(null);
    expect(nextBox(e, items, 'down')).toBe(null);
    // Focus lost to a redraw goes on from the control nearest to where it was.
    expect(nearestBox({ x: 240, y: 60 }, items)).toBe(d);
    expect(nearestBox({ x: 0, y: 0 }, [])).toBe(null);
  });

  describe('which controls the pad can reach', () => {
    const shown = { tag: 'input', disabled: false, hidden: false, width: 200, height: 30, visibility: 'visible' };
    const card = { tag: 'div', hidden: false, open: false };
    const details = (open) => ({ tag: 'details', hidden: false, open });
    test.each([
      ['a field in a card', shown, [card], true],
      ['a field in a closed section', shown, [details(false), card], false],
      ['a field deep in a closed section', shown, [card, card, details(false), card], false],
      ['a field in an open section', shown, [details(true), card], true],
      ["a closed section's own toggle", { ...shown, tag: 'summary' }, [details(false), card], true],
      ["an inner section's toggle when the outer one is closed", { ...shown, tag: 'summary' },
        [details(false), card, details(false)], false],
      ['a field in an open section inside a closed one', shown, [details(true), details(false)], false],
      ['a field in a hidden part', shown, [card, { ...card, hidden: true }], false],
      ['a hidden control', { ...shown, hidden: true }, [card], false],
      ['a disabled control', { ...shown, disabled: true }, [card], false],
      ['a control without a box', { ...shown, width: 0, height: 0 }, [card], false],
      ['a control one pixel wide', { ...shown, width: 1, height: 0 }, [card], false],
      ['an invisible control', { ...shown, visibility: 'hidden' }, [card], false],
    ])('%s: %s', (_name, control, ancestors, expected) => {
      expect(reachable(control, ancestors)).toBe(expected);
    });
  });

});

test('a cell says which device and control it binds, and what drives it, in the page language', () => {
  const en = (key, params) => translate('en', key, params);
  const pt = (key, params) => translate('pt-BR', key, params);
  expect(cellName('keyboard', 'cross', 'Space', en)).toBe('Keyboard for ✕: Space');
  expect(cellName('controller', 'ls_up', '—', pt)).toBe('Controle para Analógico esquerdo\u00a0↑: nada');
  expect(en('controls.unbindName', { device: en('controls.mouseCol'), control: rowLabel('r1', en) })).toBe('Unbind Mouse for R1');
});

test('the page names the 24 controls as the input map of the core does, in its order', async () => {
  const { readFileSync } = await import('node:fs');
  const header = readFileSync(new URL('../../../src/formats/input_map.hpp', import.meta.url), 'utf8');
  const list = /kControls = \{([^}]*)\}/.exec(header);
  expect(list).not.toBeNull();
  const core = [...list[1].matchAll(/"([a-z0-9_]+)"/g)].map((match) => match[1]);
  expect(core).toHaveLength(24);
  expect(CONTROL_NAMES).toEqual(core);
});
