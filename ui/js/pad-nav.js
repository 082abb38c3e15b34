// Driving the whole page with a game controller, and the keyboard rules that
// go with it. With a pad connected: the D-pad or left stick moves the focus
// between the page's controls in screen order, A (cross) activates, B
// (circle) backs out of a capture or to the sidebar, L1/R1 switch views, and
// left/right change a focused slider or select. While the Controls view is
// capturing a controller button, or the focus is in its table (the live
// tester), the pad belongs to that view and moves nothing here except the
// focus out of the table.
// Hooks: see shell.js.
import { cancelCapture, capturing, padOwnedAt } from './controls.js';
import { buttonDown, firstPad } from './controls-map.js';
import { all, byId } from './dom.js';
import { goTo, page, VIEWS } from './shell.js';

// Standard gamepad button indexes.
const A = 0;
const B = 1;
const L1 = 4;
const R1 = 5;
const UP = 12;
const DOWN = 13;
const LEFT = 14;
const RIGHT = 15;

const STICK_THRESHOLD = 0.5;
// A held direction repeats after this long, then at this pace.
export const REPEAT_DELAY_MS = 400;
export const REPEAT_EVERY_MS = 120;

const FOCUSABLE = 'button, select, input, textarea, a[href], [tabindex]:not([tabindex="-1"])';

/** The pad's logical buttons held now: a, b, l1, r1 and the four directions (D-pad or left stick). */
export function padState(pad) {
  const held = new Set();
  if (!pad)
    return held;
  const down = (index) => buttonDown(pad.buttons?.[index]);
  const [x = 0, y = 0] = pad.axes ?? [];
  if (down(A)) held.add('a');
  if (down(B)) held.add('b');
  if (down(L1)) held.add('l1');
  if (down(R1)) held.add('r1');
  if (down(UP) || y < -STICK_THRESHOLD) held.add('up');
  if (down(DOWN) || y > STICK_THRESHOLD) held.add('down');
  if (down(LEFT) || x < -STICK_THRESHOLD) held.add('left');
  if (down(RIGHT) || x > STICK_THRESHOLD) held.add('right');
  return held;
}

const DIRECTIONS = ['up', 'down', 'left', 'right'];

/**
 * The presses to act on this frame: buttons newly down, and held directions
 * whose repeat is due. `timers` maps a held direction to when it next repeats.
 */
export function pressesOf(held, before, timers, now) {
  const presses = [];
  for (const name of held) {
    if (!before.has(name)) {
      presses.push(name);
      if (DIRECTIONS.includes(name))
        timers.set(name, now + REPEAT_DELAY_MS);
    } else if (timers.has(name) && now >= timers.get(name)) {
      presses.push(name);
      timers.set(name, now + REPEAT_EVERY_MS);
    }
  }
  for (const name of [...timers.keys()]) {
    if (!held.has(name))
      timers.delete(name);
  }
  return presses;
}

/** Boxes {x, y, w, h} in screen order: by rows (tops within `slack` px), left to right. */
export function screenOrder(items, slack = 4) {
  return [...items].sort((a, b) => (Math.abs(a.y - b.y) > slack ? a.y - b.y : a.x - b.x));
}

/**
 * The box to move to from `from` in a direction, or null. Up and down pick
 * the nearest box wholly above or below, preferring the one closest
 * sideways; left and right stay on the row and else take the previous or
 * next box in screen order.
 */
export function nextBox(from, items, direction) {
  const centre = (box) => ({ x: box.x + box.w / 2, y: box.y + box.h / 2 });
  const c = centre(from);
  const others = items.filter((box) => box !== from);
  if (direction === 'up' || direction === 'down') {
    const sign = direction === 'down' ? 1 : -1;
    const candidates = others.filter((box) => sign * (centre(box).y - c.y) > Math.min(from.h, box.h) / 2);
    const score = (box) => Math.abs(centre(box).y - c.y) * 4 + Math.abs(centre(box).x - c.x);
    return candidates.sort((a, b) => score(a) - score(b))[0] ?? null;
  }
  const sign = direction === 'right' ? 1 : -1;
  const sameRow = others.filter((box) => box.y < from.y + from.h && from.y < box.y + box.h &&
    sign * (centre(box).x - c.x) > 0);
  if (sameRow.length)
    return sameRow.sort((a, b) => Math.abs(centre(a).x - c.x) - Math.abs(centre(b).x - c.x))[0];
  const ordered = screenOrder(items);
  return ordered[ordered.indexOf(from) + sign] ?? null;
}

// ---- the page ------------------------------------------------------------------

function visible(node) {
  if (node.disabled || node.closest('.hidden'))
    return false;
  const rect = node.getBoundingClientRect();
  return rect.width > 0 && rect.height > 0 && getComputedStyle(node).visibility !== 'hidden';
}

// The controls the pad can reach in one part of the page, as boxes in
// viewport coordinates.
function targets(root) {
  if (!root)
    return [];
  return all(FOCUSABLE, root).filter(visible).map((node) => {
    const rect = node.getBoundingClientRect();
    return { node, x: rect.left, y: rect.top, w: rect.width, h: rect.height };
  });
}

/** Shows the focus ring for pad and keyboard use, until the mouse moves. */
function showRing(on) {
  document.documentElement.classList.toggle('pad-nav', on);
}

function focusNode(node) {
  showRing(true);
  node.focus({ preventScroll: false, focusVisible: true });
  node.scrollIntoView({ block: 'nearest', inline: 'nearest' });
}

function sidebarButton() {
  return document.querySelector(`.sidebar [data-view="${page.view}"]`);
}

// The sidebar and the view shown are two columns: up and down stay in one,
// right from the sidebar enters the view, left from the view's left edge
// returns to the sidebar.
function move(direction) {
  const sidebar = document.querySelector('.sidebar');
  const view = byId(`view-${page.view}`);
  const node = document.activeElement;
  const inSidebar = sidebar?.contains(node) && node !== sidebar;
  const inView = view?.contains(node) && node !== view;
  if (!inSidebar && !inView) {
    const button = sidebarButton();
    if (button)
      focusNode(button);
    return;
  }
  if ((direction === 'left' || direction === 'right') && changeValue(node, direction === 'right' ? 1 : -1))
    return;
  const items = targets(inSidebar ? sidebar : view);
  const current = items.find((item) => item.node === node);
  if (inSidebar && direction === 'right') {
    const first = screenOrder(targets(view))[0];
    if (first)
      focusNode(first.node);
    return;
  }
  const next = current ? nextBox(current, items, direction) : null;
  if (next && !(inView && direction === 'left' && !sameRow(current, next)))
    focusNode(next.node);
  else if (inView && direction === 'left' && sidebarButton())
    focusNode(sidebarButton());
}

function sameRow(a, b) {
  return b.y < a.y + a.h && a.y < b.y + b.h;
}

/** Steps a focused slider or select by one; false for any other control. */
export function changeValue(node, step) {
  if (node instanceof HTMLInputElement && node.type === 'range') {
    const before = node.value;
    if (step > 0)
      node.stepUp();
    else
      node.stepDown();
    if (node.value !== before) {
      node.dispatchEvent(new Event('input', { bubbles: true }));
      node.dispatchEvent(new Event('change', { bubbles: true }));
    }
    return true;
  }
  if (node instanceof HTMLSelectElement) {
    const index = Math.min(node.options.length - 1, Math.max(0, node.selectedIndex + step));
    if (index !== node.selectedIndex) {
      node.selectedIndex = index;
      node.dispatchEvent(new Event('input', { bubbles: true }));
      node.dispatchEvent(new Event('change', { bubbles: true }));
    }
    return true;
  }
  return false;
}

function activate() {
  const node = document.activeElement;
  if (!(node instanceof HTMLElement) || node === document.body) {
    move('down');
    return;
  }
  showRing(true);
  if (node instanceof HTMLInputElement && ['checkbox', 'radio', 'button', 'submit'].includes(node.type))
    node.click();
  else if (node instanceof HTMLButtonElement || node instanceof HTMLAnchorElement)
    node.click();
}

// B: out of a capture, else from the view back to its sidebar button.
function back() {
  if (cancelCapture())
    return;
  const button = sidebarButton();
  if (button && document.activeElement !== button)
    focusNode(button);
}

function switchView(step) {
  const index = VIEWS.indexOf(page.view);
  const view = VIEWS[(index + step + VIEWS.length) % VIEWS.length];
  goTo(view);
  const button = sidebarButton();
  if (button)
    focusNode(button);
}

function inTester() {
  return page.view === 'controls' && byId('controls-body')?.contains(document.activeElement);
}

function act(press) {
  if (inTester()) {
    // The live tester keeps every button but the directions, which lead out of it.
    if (DIRECTIONS.includes(press))
      move(press);
    return;
  }
  if (DIRECTIONS.includes(press))
    move(press);
  else if (press === 'a')
    activate();
  else if (press === 'b')
    back();
  else if (press === 'l1')
    switchView(-1);
  else if (press === 'r1')
    switchView(1);
}

// ---- polling -------------------------------------------------------------------

const pad = { before: new Set(), timers: new Map(), frame: null };

function readPad() {
  try {
    return firstPad(navigator.getGamepads?.() ?? []);
  } catch {
    return null;
  }
}

function poll(now) {
  pad.frame = null;
  const current = readPad();
  if (!current) {
    pad.before = new Set();
    pad.timers.clear();
    return;
  }
  const held = padState(current);
  // Presses while the Controls view owns the pad are seen (so they don't act
  // later) but do nothing here.
  const presses = pressesOf(held, pad.before, pad.timers, now);
  pad.before = held;
  if (!padOwnedAt(now)) {
    for (const press of presses)
      act(press);
  }
  pad.frame = requestAnimationFrame(poll);
}

function startPolling() {
  if (pad.frame === null)
    pad.frame = requestAnimationFrame(poll);
}

// ---- keyboard ------------------------------------------------------------------

function onKeyDown(event) {
  if (event.key === 'Tab') {
    showRing(true);
    return;
  }
  if (capturing())
    return;
  const node = event.target;
  if (event.key === 'Enter' && node instanceof HTMLInputElement && node.type === 'checkbox') {
    event.preventDefault();
    showRing(true);
    node.click();
  } else if (event.key === 'Escape') {
    back();
  }
}

export default {
  name: 'pad-nav',

  bind() {
    window.addEventListener('gamepadconnected', startPolling);
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('mousemove', () => showRing(false), { passive: true });
    document.addEventListener('mousedown', () => showRing(false), { passive: true });
  },

  started() {
    // A pad connected before the page loaded announces itself on its first press,
    // which Chromium reports through the list without an event.
    startPolling();
  },
};
