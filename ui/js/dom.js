// Small DOM helpers. Text goes in through textContent only.

export function byId(id) {
  return document.getElementById(id);
}

export function all(selector, root = document) {
  return [...root.querySelectorAll(selector)];
}

/**
 * A new element. `props`: `class`, `text` (its text), `data-*`/`aria-*`
 * attributes, or element properties (`type`, `disabled`, `title` …).
 * Children are nodes or strings (added as text).
 */
export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(props)) {
    if (name === 'class')
      node.className = value;
    else if (name === 'text')
      node.textContent = value;
    else if (name.startsWith('data-') || name.startsWith('aria-'))
      node.setAttribute(name, value);
    else
      node[name] = value;
  }
  node.append(...children);
  return node;
}

/** Shows or hides through the class `hidden`. */
export function show(node, visible) {
  node.classList.toggle('hidden', !visible);
}

/** Marks `active` exactly the nodes for which isActive(node) holds. */
export function markActive(nodes, isActive) {
  for (const node of nodes)
    node.classList.toggle('active', isActive(node));
}

// A box scrolled to within this many pixels of its end follows new content.
const FOLLOW_SLACK_PX = 30;

/**
 * Changes a scrolling box's content through change(); a box that showed its
 * end before (or any box when `always`) is scrolled to its new end.
 */
export function followEnd(box, change, { always = false } = {}) {
  const following = always || box.scrollHeight - box.scrollTop - box.clientHeight <= FOLLOW_SLACK_PX;
  change();
  if (following)
    box.scrollTop = box.scrollHeight;
}
