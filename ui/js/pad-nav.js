// Driving the whole page with a game controller, and the keyboard rules that
// go with it. With a pad connected: the D-pad or left stick moves the focus
// between the page's controls in screen order, A (cross) activates, B
// (circle) backs out of a capture or to the sidebar, L1/R1 switch views, and
// left/right change a focused slider or select. While the Controls view is
// capturing a controller button (page.capture) the pad belongs to that view.
// While a modal dialog of the page is open (pad-dialogs.js) the pad moves
// only inside it, and B is the dialog's cancel.
// Hooks: see shell.js.
import { buttonDown, capturing, firstPad, padOwnedAt } from './controls-map.js';
import { all, byId } from './dom.js';
import { notePad, notePointer } from './input-source.js';
import { cancelCapture, goTo, VIEWS } from './shell.js';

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

// A <summary> is the toggle of its section, reachable when the section is closed.
const FOCUSABLE = 'button, select, input, textarea, summary, a[href], [tabindex]:not([tabindex="-1"])';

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

/**
 * Whether the pad may move to a control. `control` is what the page shows of
 * it ({tag, disabled, hidden, width, height, visibility}); `ancestors` are the
 * elements around it from its parent up, each {tag, hidden, open}. Out of
 * reach: a disabled, hidden or invisible control, one without a box on
 * screen, and one inside a hidden part or a closed <details>, except that
 * section's own <summary>, which opens it.
 */
export function reachable(control, ancestors) {
  if (control.disabled || control.hidden || control.visibility === 'hidden' ||
      !(control.width > 0 && control.height > 0))
    return false;
  const ownToggle = (index) => index === 0 && control.tag === 'summary';
  return ancestors.every((each, index) =>
    !each.hidden && !(each.tag === 'details' && !each.open && !ownToggle(index)));
}

// ---- the page ------------------------------------------------------------------

function hiddenNode(node) {
  return node.classList.contains('hidden') || node.hidden || node.inert;
}

function visible(node) {
  const rect = node.getBoundingClientRect();
  const control = {
    tag: node.localName, disabled: node.disabled === true, hidden: hiddenNode(node),
    width: rect.width, height: rect.height, visibility: getComputedStyle(node).visibility,
  };
  const ancestors = [];
  for (let each = node.parentElement; each; each = each.parentElement)
    ancestors.push({ tag: each.localName, hidden: hiddenNode(each), open: each.open === true });
  return reachable(control, ancestors);
}

/** The page's open modal dialog (the pad's whole world while it is open), or null. */
function openModal() {
  return document.querySelector('dialog[open]');
}

/**
 * The controls the pad can reach in one part of the page, as boxes
 * {node, x, y, w, h} in viewport coordinates.
 */
export function targets(root) {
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

// The navigation's own state; nothing of it is stored, and no other module reads it.
const nav = {
  // Where the pad's focus last was in a view ({view, x, y}: the centre of its
  // box), so a press after a redraw took the focused control away goes on from there.
  lastSpot: null,
  before: new Set(), // the pad's logical buttons held at the last poll
  timers: new Map(), // a held direction -> when it next repeats
  frame: null, // the pending animation frame of the polling
};

function remember(page, node) {
  if (!byId(`view-${page.view}`)?.contains(node))
    return;
  const rect = node.getBoundingClientRect();
  nav.lastSpot = { view: page.view, x: rect.left + rect.width / 2, y: rect.top + rect.height / 2 };
}

/** The box nearest to a spot, or null. */
export function nearestBox(spot, items) {
  const distance = (box) => Math.hypot(box.x + box.w / 2 - spot.x, box.y + box.h / 2 - spot.y);
  return [...items].sort((a, b) => distance(a) - distance(b))[0] ?? null;
}

// The control nearest to where the focus was before it was lost, in the view shown.
function resumed(page, view) {
  if (!view || nav.lastSpot?.view !== page.view)
    return null;
  return nearestBox(nav.lastSpot, targets(view))?.node ?? null;
}

function focusNode(page, node) {
  showRing(true);
  node.focus({ preventScroll: false, focusVisible: true });
  node.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  remember(page, node);
}

function sidebarButton(page) {
  return document.querySelector(`.sidebar [data-view="${page.view}"]`);
}

// The sidebar and the view shown are two columns: up and down stay in one,
// right from the sidebar enters the view, left from the view's left edge
// returns to the sidebar.
function move(page, direction) {
  const modal = openModal();
  if (modal) {
    moveWithin(page, modal, direction);
    return;
  }
  const sidebar = document.querySelector('.sidebar');
  const view = byId(`view-${page.view}`);
  const node = document.activeElement;
  const inSidebar = sidebar?.contains(node) && node !== sidebar;
  const inView = view?.contains(node) && node !== view;
  if (!inSidebar && !inView) {
    const spot = resumed(page, view);
    if (spot) {
      focusNode(page, spot);
      return;
    }
    const button = sidebarButton(page);
    if (button)
      focusNode(page, button);
    return;
  }
  if ((direction === 'left' || direction === 'right') && changeValue(node, direction === 'right' ? 1 : -1))
    return;
  const items = targets(inSidebar ? sidebar : view);
  const current = items.find((item) => item.node === node);
  if (inSidebar && direction === 'right') {
    const first = screenOrder(targets(view))[0];
    if (first)
      focusNode(page, first.node);
    return;
  }
  const next = current ? nextBox(current, items, direction) : null;
  if (next && !(inView && direction === 'left' && !sameRow(current, next)))
    focusNode(page, next.node);
  else if (inView && direction === 'left' && sidebarButton(page))
    focusNode(page, sidebarButton(page));
}

// Inside one part of the page (a dialog): from control to control, starting at its first.
function moveWithin(page, root, direction) {
  const node = document.activeElement;
  const inside = root.contains(node) && node !== root;
  if (inside && (direction === 'left' || direction === 'right') && changeValue(node, direction === 'right' ? 1 : -1))
    return;
  const items = targets(root);
  const current = inside ? items.find((item) => item.node === node) : null;
  const next = current ? nextBox(current, items, direction) : screenOrder(items)[0];
  if (next)
    focusNode(page, next.node);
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

function activate(page) {
  const node = document.activeElement;
  if (!(node instanceof HTMLElement) || node === document.body) {
    move(page, 'down');
    return;
  }
  showRing(true);
  remember(page, node);
  if (node instanceof HTMLInputElement && ['checkbox', 'radio', 'button', 'submit'].includes(node.type))
    node.click();
  else if (node instanceof HTMLButtonElement || node instanceof HTMLAnchorElement || node.localName === 'summary')
    node.click();
}

// B: a dialog's cancel (one step back in it), out of a capture, else from the
// view back to its sidebar button.
function back(page) {
  const modal = openModal();
  if (modal) {
    if (modal.dispatchEvent(new Event('cancel', { cancelable: true })))
      modal.close();
    return;
  }
  if (cancelCapture())
    return;
  const button = sidebarButton(page);
  if (button && document.activeElement !== button)
    focusNode(page, button);
}

function switchView(page, step) {
  if (openModal())
    return;
  const index = VIEWS.indexOf(page.view);
  const view = VIEWS[(index + step + VIEWS.length) % VIEWS.length];
  goTo(view);
  const button = sidebarButton(page);
  if (button)
    focusNode(page, button);
}

// The Controls view's live tester lights its rows from the same presses; here
// they act as anywhere else (A on a cell starts its capture).
function act(page, press) {
  if (DIRECTIONS.includes(press))
    move(page, press);
  else if (press === 'a')
    activate(page);
  else if (press === 'b')
    back(page);
  else if (press === 'l1')
    switchView(page, -1);
  else if (press === 'r1')
    switchView(page, 1);
}

// ---- polling -------------------------------------------------------------------

function readPad() {
  try {
    return firstPad(navigator.getGamepads?.() ?? []);
  } catch {
    return null;
  }
}

function poll(page, now) {
  nav.frame = null;
  const current = readPad();
  if (!current) {
    nav.before = new Set();
    nav.timers.clear();
    return;
  }
  const held = padState(current);
  // Presses while the Controls view owns the pad are seen (so they don't act
  // later) but do nothing here.
  const presses = pressesOf(held, nav.before, nav.timers, now);
  nav.before = held;
  if (presses.length)
    notePad();
  if (!padOwnedAt(page, now)) {
    for (const press of presses)
      act(page, press);
  }
  nav.frame = requestAnimationFrame((time) => poll(page, time));
}

function startPolling(page) {
  if (nav.frame === null)
    nav.frame = requestAnimationFrame((time) => poll(page, time));
}

// ---- keyboard ------------------------------------------------------------------

function onKeyDown(page, event) {
  if (event.key === 'Escape' && openModal())
    return; // the dialog's own cancel
  if (event.key === 'Tab') {
    showRing(true);
    return;
  }
  if (capturing(page))
    return;
  const node = event.target;
  if (event.key === 'Enter' && node instanceof HTMLInputElement && node.type === 'checkbox') {
    event.preventDefault();
    showRing(true);
    node.click();
  } else if (event.key === 'Escape') {
    back(page);
  }
}

export default {
  name: 'pad-nav',

  bind(page) {
    window.addEventListener('gamepadconnected', () => startPolling(page));
    document.addEventListener('keydown', (event) => onKeyDown(page, event));
    document.addEventListener('keydown', notePointer, true);
    document.addEventListener('mousedown', notePointer, true);
    document.addEventListener('mousemove', () => showRing(false), { passive: true });
    document.addEventListener('mousedown', () => showRing(false), { passive: true });
  },

  started(page) {
    // A pad connected before the page loaded announces itself on its first press,
    // which Chromium reports through the list without an event.
    startPolling(page);
  },
};
