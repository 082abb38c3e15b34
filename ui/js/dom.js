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
