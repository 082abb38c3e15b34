// Settings controls bound to keys of the page's one settings object. Every
// bound control of every view is in one list of refresh callbacks, so a change
// made on one view shows at once in the controls of the same key elsewhere.
import { byId } from './dom.js';
import { page, scheduleSave } from './shell.js';

const refreshers = [];

/** Puts the settings object's values back into every bound control. */
export function refreshControls() {
  if (!page.settings)
    return;
  for (const refresh of refreshers)
    refresh();
}

// `store` puts the control's value into the settings; false means it kept
// the stored value, and then nothing is refreshed or saved.
function bind(node, refresh, store) {
  refreshers.push(refresh);
  node.addEventListener('change', () => {
    if (!page.settings || store() === false)
      return;
    refreshControls();
    scheduleSave();
  });
  if (page.settings)
    refresh();
}

/** A checkbox that shows and stores the boolean `key`. */
export function bindSwitch(id, key) {
  const node = byId(id);
  bind(
    node,
    () => {
      node.checked = page.settings[key] === true;
    },
    () => {
      page.settings[key] = node.checked;
    },
  );
}

/**
 * Adds a refresh callback of a control that stores its value itself (a
 * slider, or a select whose change must not refresh everything).
 */
export function addRefresher(refresh) {
  refreshers.push(refresh);
  if (page.settings)
    refresh();
}

/**
 * A range input that shows and stores the number `key`, with its value shown
 * by `format` in the element `${id}-value`; `moved()`, when given, runs on each
 * move. A slider saves as it moves and refreshes nothing else.
 */
export function bindSlider(id, key, format, moved) {
  const input = byId(id);
  const output = byId(`${id}-value`);
  addRefresher(() => {
    input.value = String(page.settings[key]);
    output.textContent = format(Number(page.settings[key]));
  });
  input.addEventListener('input', () => {
    if (!page.settings)
      return;
    const value = Number(input.value);
    page.settings[key] = value;
    output.textContent = format(value);
    moved?.();
    scheduleSave();
  });
}

/**
 * A select that shows and stores the text `key` (`parse` turns the option's
 * text into the stored value). A stored value that is none of the options
 * shows the first option and stays stored until the user picks.
 */
export function bindSelect(id, key, parse = String) {
  const node = byId(id);
  bind(
    node,
    () => {
      const value = String(page.settings[key] ?? '');
      const known = [...node.options].some((option) => option.value === value);
      node.value = known ? value : (node.options[0]?.value ?? '');
    },
    () => {
      page.settings[key] = parse(node.value);
    },
  );
}

/**
 * A text or number field that shows and stores `key`. `take(text)` turns the
 * field's text into the value to store, or gives undefined to keep the stored
 * value (the field then keeps what was typed).
 */
export function bindField(id, key, take = (text) => text) {
  const node = byId(id);
  bind(
    node,
    () => {
      node.value = String(page.settings[key] ?? '');
    },
    () => {
      const value = take(node.value);
      if (value === undefined)
        return false;
      page.settings[key] = value;
      return true;
    },
  );
}

/** Stores `value` under `key` from code (a picker, say): every bound control shows it, and the settings are saved. */
export function storeSetting(key, value) {
  if (!page.settings)
    return;
  page.settings[key] = value;
  refreshControls();
  scheduleSave();
}
