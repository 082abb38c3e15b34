// The Graphics and Performance views (view-graphics, view-performance): the
// settings controls that shape how the game looks and runs.
// Hooks: see shell.js.
//
// Every control is bound to one key of page.settings through settings-bind.js,
// so Home's quick settings and these views show the same values. The texts,
// profiles and screen options are computed by exported functions free of the
// DOM; the rest puts them into the page.
import { errorText, invoke, isUnknownCommand, openDialog } from './bridge.js';
import { byId, el, show } from './dom.js';
import { addRefresher, bindSelect, bindSlider, bindSwitch, refreshControls } from './settings-bind.js';
import { ask, scheduleSave, t } from './shell.js';
import { latestOnly } from './timing.js';

/** The image-quality profiles, in the order they are matched; each fixes four keys. */
export const PROFILES = [
  { name: 'performance', aniso: 0, aa: '', sharpen: 0, upscale: '' },
  { name: 'balanced', aniso: 4, aa: 'fxaa', sharpen: 0.2, upscale: '' },
  { name: 'quality', aniso: 16, aa: 'smaa', sharpen: 0.35, upscale: 'metalfx' },
];

// Sliders move in steps of 0.05 or 0.01; closer than this counts as equal.
const EPSILON = 0.005;

/** The first profile whose four keys the settings hold, else "custom". */
export function profileOf(settings) {
  const match = PROFILES.find((profile) =>
    profile.aniso === settings.aniso && profile.aa === settings.aa && profile.upscale === settings.upscale &&
    Math.abs(profile.sharpen - settings.sharpen) < EPSILON);
  return match ? match.name : 'custom';
}

/** Copies a profile's four keys into the settings; false (nothing changed) for "custom". */
export function applyProfile(settings, name) {
  const profile = PROFILES.find((each) => each.name === name);
  if (!profile)
    return false;
  for (const key of ['aniso', 'aa', 'sharpen', 'upscale'])
    settings[key] = profile[key];
  return true;
}

// ---- slider texts ----------------------------------------------------------

const percent = (v) => `${Math.round(v * 100)}%`;

/** Sharpening, vignette, grain: a percentage above zero, else Off. */
export function amountText(v) {
  return v > 0 ? percent(v) : t('settings.off');
}

/** Colour shifts around zero: "+25%", "-40%", or Off near zero. */
export function signedText(v) {
  if (Math.abs(v) < EPSILON)
    return t('settings.off');
  return `${v > 0 ? '+' : '-'}${Math.round(Math.abs(v) * 100)}%`;
}

/** Contrast around 1: a percentage, or "normal" near 1. */
export function contrastText(v) {
  return Math.abs(v - 1) < EPSILON ? t('settings.normal') : percent(v);
}

export function gammaText(v) {
  return v.toFixed(2);
}

// Slider id, settings key and the text beside it (in the output "<id>-value").
const SLIDERS = [
  ['sharpen', 'sharpen', amountText],
  ['vibrance', 'vibrance', signedText],
  ['contrast', 'contrast', contrastText],
  ['clarity', 'clarity', signedText],
  ['shadows', 'shadows', signedText],
  ['midtones', 'midtones', signedText],
  ['highlights', 'highlights', signedText],
  ['vignette', 'vignette', amountText],
  ['grain', 'grain', amountText],
  ['lut-strength', 'lutStrength', percent],
  ['gamma', 'gamma', gammaText],
];

// ---- screens, LUT, Finder icon --------------------------------------------

/**
 * The `screen` select's options {value, label}: the main screen, then each
 * screen by name; a name listed twice or more is told apart by its 1-based
 * position, which is also its value. A stored screen that is not connected
 * gets an option of its own.
 */
export function screenOptions(screens, stored) {
  const counts = new Map();
  for (const name of screens)
    counts.set(name, (counts.get(name) ?? 0) + 1);
  const options = [{ value: '', label: t('settings.screenMain') }];
  screens.forEach((name, index) => {
    const position = String(index + 1);
    if (counts.get(name) > 1)
      options.push({ value: position, label: `${name} (${position})` });
    else
      options.push({ value: name, label: name });
  });
  if (!options.some((option) => option.value === stored))
    options.push({ value: stored, label: t('settings.screenMissing', { name: stored }) });
  return options;
}

/** The LUT row: the file name shown (null: none) and which controls are disabled. */
export function lutState(settings) {
  const path = settings.lutPath ?? '';
  return {
    file: path === '' ? null : path.slice(path.lastIndexOf('/') + 1),
    strengthDisabled: path === '' && !settings.lutPreset,
    clearDisabled: path === '',
  };
}

/**
 * Whether the app icon row shows, and its texts' keys. On macOS the icon is the app's Finder icon; on Linux it is
 * the icon of the app's entry in the application menu.
 */
export function finderRow(status) {
  const shown = Boolean(status?.appBundle) && (Boolean(status?.icon) || status?.finderIcon === true);
  const base = status?.os === 'linux' ? 'settings.menuIcon' : 'settings.finderIcon';
  return {
    shown,
    key: base + (status?.finderIcon === true ? 'Unset' : 'Set'),
    hint: base + 'Hint',
    failed: base + 'Failed',
  };
}

// ---- the views -------------------------------------------------------------

// The views' own state; nothing of it is stored, and no other module reads it.
const own = {
  screens: [], // names from the last list_outputs
  finderNote: null, // the message under the Finder icon button as {key, params}; null shows the hint
  finderAbsent: false, // the core answered finder_icon as unknown: the row stays hidden
};
// The latest list_outputs request wins.
const askOutputs = latestOnly(() => ask('list_outputs', {}, null));

// Shows `value` in a select, or its first option when no option has it.
function showValue(select, value) {
  const known = [...select.options].some((option) => option.value === value);
  select.value = known ? value : (select.options[0]?.value ?? '');
}

function drawPreset(page) {
  byId('preset').value = profileOf(page.settings);
}

function bindPreset(page) {
  const select = byId('preset');
  addRefresher(() => drawPreset(page));
  select.addEventListener('change', () => {
    if (!page.settings || !applyProfile(page.settings, select.value))
      return;
    refreshControls();
    scheduleSave();
  });
}

function drawLut(page) {
  const lut = lutState(page.settings);
  byId('lut-file').textContent = lut.file ?? t('settings.lutNone');
  byId('lut-strength').disabled = lut.strengthDisabled;
  byId('lut-clear').disabled = lut.clearDisabled;
}

function storeLut(page, key, value) {
  page.settings[key] = value;
  drawLut(page);
  scheduleSave();
}

async function pickLut(page) {
  if (!page.settings)
    return;
  let path;
  try {
    path = await openDialog({ filters: [{ name: 'LUT (PNG)', extensions: ['png'] }] });
  } catch (error) {
    console.error(errorText(error));
    return;
  }
  if (typeof path === 'string' && path !== '')
    storeLut(page, 'lutPath', path);
}

function bindLut(page) {
  const preset = byId('lut-preset');
  addRefresher(() => showValue(preset, String(page.settings.lutPreset ?? '')));
  addRefresher(() => drawLut(page));
  preset.addEventListener('change', () => {
    if (page.settings)
      storeLut(page, 'lutPreset', preset.value);
  });
  byId('lut-pick').addEventListener('click', () => pickLut(page));
  byId('lut-clear').addEventListener('click', () => {
    if (page.settings)
      storeLut(page, 'lutPath', '');
  });
}

function drawScreens(page) {
  const select = byId('screen');
  const stored = String(page.settings.display ?? '');
  select.replaceChildren(...screenOptions(own.screens, stored).map(({ value, label }) =>
    el('option', { value, text: label })));
  select.value = stored;
}

async function loadScreens(page) {
  const answer = await askOutputs();
  if (answer.stale)
    return;
  const outputs = answer.value;
  own.screens = Array.isArray(outputs?.screens) ? outputs.screens : [];
  if (page.settings)
    drawScreens(page);
}

function bindScreen(page) {
  const select = byId('screen');
  addRefresher(() => drawScreens(page));
  select.addEventListener('change', () => {
    if (!page.settings)
      return;
    page.settings.display = select.value;
    scheduleSave();
  });
}

function drawFinder(page) {
  const row = finderRow(page.status);
  show(byId('finder-icon-row'), row.shown && !own.finderAbsent);
  byId('finder-icon').textContent = t(row.key);
  const note = own.finderNote ?? { key: row.hint };
  byId('finder-icon-msg').textContent = t(note.key, note.params);
}

async function toggleFinderIcon(page) {
  const button = byId('finder-icon');
  const status = page.status;
  if (!status)
    return;
  button.disabled = true;
  try {
    const result = await invoke('finder_icon', { set: status.finderIcon !== true });
    status.finderIcon = result === true;
    own.finderNote = { key: 'settings.finderIconDone' };
  } catch (error) {
    own.finderAbsent = isUnknownCommand(error);
    own.finderNote = { key: finderRow(status).failed, params: { e: errorText(error) } };
  } finally {
    button.disabled = false;
  }
  drawFinder(page);
}

// Switches whose controls only make sense while another switch is on.
function applyEnableRules(page) {
  byId('gpu-ssao').disabled = page.settings.gpuLight !== true;
  byId('gamma').disabled = page.settings.gammaOverride !== true;
}

// Settings the game does not read: their rows stay bound but out of sight,
// so stored values survive untouched.
function hideUnusedRows() {
  for (const id of ['gpu-light', 'gpu-ssao', 'skip-occ', 'aspect'])
    show(byId(id).closest('.set-row'), false);
  for (const id of ['gpu-light', 'skip-occ'])
    show(byId(id).closest('.set-section'), false);
}

export default {
  name: 'graphics',

  bind(page) {
    byId('finder-icon').addEventListener('click', () => toggleFinderIcon(page));
    hideUnusedRows();
  },

  setup(page) {
    bindSelect('display', 'windowMode');
    bindSelect('window-size', 'windowSize');
    bindSelect('res-scale', 'resScale');
    bindSelect('aspect', 'aspect');
    bindScreen(page);
    bindSwitch('game-icon', 'gameIcon');

    bindPreset(page);
    bindSelect('upscale', 'upscale');
    bindSelect('aa', 'aa');
    bindSelect('aniso', 'aniso', Number);
    for (const [id, key, format] of SLIDERS)
      bindSlider(id, key, format, id === 'sharpen' ? () => drawPreset(page) : null);
    bindLut(page);
    bindSwitch('gamma-on', 'gammaOverride');

    bindSwitch('gpu-light', 'gpuLight');
    bindSwitch('gpu-ssao', 'gpuSsao');
    bindSwitch('skip-occ', 'skipOcclusionVolumes');
    bindSwitch('vsync', 'vsync');
    bindSwitch('show-fps', 'showFps');

    // Last, so the rules see every value the other refreshers put in.
    addRefresher(() => applyEnableRules(page));
    loadScreens(page);
  },

  redraw(page) {
    refreshControls();
    drawFinder(page);
  },

  status(page) {
    drawFinder(page);
  },

  enterView(page, name) {
    if (name === 'graphics' || name === 'game')
      loadScreens(page);
  },
};
