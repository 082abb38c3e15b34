// The Updates tab of the Advanced view (tab-updates): the update card, the
// release check run by each status refresh, and the shader cache card. The
// update state and the actions the card shares with Home's banner are in
// update-actions.js.
// Hooks: see shell.js.
//
// The functions that turn state into texts and flags are exported and free
// of the DOM; the draw* functions put their results into the page.
import { errorText, invoke, listen } from './bridge.js';
import { byId, el, show } from './dom.js';
import { announceUpdate, formatBytes, scheduleSave, t } from './shell.js';
import {
  cancelUpdate, drawProgress, installUpdate, openRelease, rebuildGame, restartApp, updateView,
} from './update-actions.js';

// Copied from an online answer into a later offline one.
const ONLINE_FIELDS = ['checkedOnline', 'latestVersion', 'latestUrl', 'latestNotes', 'latestDate', 'newerRelease', 'checkError'];

// The check's own state: whether an online check was made since the page
// loaded and whether one is under way.
const checking = { onlineDone: false, underWay: false };

// ---- pure parts -------------------------------------------------------------

/** The record to keep after a check: an offline answer keeps the last online findings. */
export function mergeCheck(previous, next, online) {
  if (online || !previous?.checkedOnline)
    return next;
  const merged = { ...next };
  for (const field of ONLINE_FIELDS)
    merged[field] = previous[field];
  if (!merged.installBlocker)
    merged.installBlocker = previous.installBlocker;
  return merged;
}

/** Whether a check goes online: when asked, or the first one while automatic checks are on. */
export function goesOnline(asked, onlineDone, auto) {
  return asked || (!onlineDone && auto);
}

/** The automatic switch: the autoUpdateCheck setting, true when unset. */
export function autoCheck(settings) {
  return settings?.autoUpdateCheck !== false;
}

// ---- drawing ---------------------------------------------------------------

function drawButton(id, state) {
  const node = byId(id);
  show(node, state.shown);
  node.disabled = !state.enabled;
}

/** Draws the update card and the side bar's version line. */
export function drawUpdateCard(page) {
  const info = page.update.info;
  const view = updateView(page.update, page, checking.underWay);
  show(byId('update-auto-row'), !info?.disabled);
  show(byId('update-auto-hint'), !info?.disabled);
  byId('update-auto').checked = autoCheck(page.settings);

  const box = byId('update-info');
  if (!info) {
    box.replaceChildren(el('p', { class: 'muted', text: t(checking.underWay ? 'update.checking' : 'update.unknown') }));
  } else {
    const lines = view.card.map((line) => el('p', { text: line }));
    if (view.notes)
      lines.push(el('p', { class: 'update-notes', text: view.notes }));
    if (page.update.restartError)
      lines.push(el('p', { class: 'error-text', text: page.update.restartError }));
    box.replaceChildren(...lines);
  }
  for (const name of ['rebuild', 'install', 'restart', 'open'])
    drawButton(`update-${name}`, view[name]);
  drawButton('update-check', view.check);
  drawProgress(byId('update-progress'), byId('update-bar'), byId('update-progress-text'), view.progress,
    byId('update-cancel'));

  const version = byId('app-version');
  if (version && info)
    version.textContent = `${t('update.appVersion')} ${info.appVersion}`;
}

// ---- actions ----------------------------------------------------------------

/** The release check; `asked` when the user asked for it (Check again, the switch turned on). */
export async function checkForUpdates(page, asked = false) {
  if (checking.underWay)
    return;
  const online = goesOnline(asked, checking.onlineDone, autoCheck(page.settings));
  checking.underWay = online;
  announceUpdate();
  try {
    const next = await invoke('check_updates', { online });
    if (online)
      checking.onlineDone = true;
    page.update.info = mergeCheck(page.update.info, next, online);
  } catch {
    // A failed check keeps the last record.
  }
  checking.underWay = false;
  announceUpdate();
}

function onProgress(page, progress) {
  if (page.update.install.state !== 'running')
    return;
  page.update.install.progress = progress;
  announceUpdate();
}

function onAutoSwitch(page, event) {
  if (!page.settings)
    return;
  page.settings.autoUpdateCheck = event.target.checked;
  scheduleSave();
  if (event.target.checked && !checking.onlineDone)
    checkForUpdates(page, true);
}

// ---- shader cache -----------------------------------------------------------

/** The shader cache line: {text, clearable}. */
export function shaderCacheLine(info, suffix = '') {
  let text = info?.path ? t('sc.size', { size: formatBytes(info.bytes), n: info.files }) : t('sc.off');
  if (suffix)
    text += ` — ${suffix}`;
  return { text, clearable: Boolean(info?.path) && info.files > 0 };
}

async function loadShaderCache(suffix = '') {
  let info;
  try {
    info = await invoke('shader_cache_info');
  } catch {
    show(byId('shadercache-card'), false);
    return;
  }
  show(byId('shadercache-card'), true);
  const line = shaderCacheLine(info, suffix);
  byId('sc-info').textContent = line.text;
  byId('sc-clear').disabled = !line.clearable;
}

async function clearShaderCache() {
  byId('sc-clear').disabled = true;
  let suffix;
  try {
    await invoke('shader_cache_clear');
    suffix = t('sc.cleared');
  } catch (error) {
    suffix = errorText(error);
  }
  await loadShaderCache(suffix);
}

// ---- hooks -------------------------------------------------------------------

function bindView(page) {
  listen('update-progress', (progress) => onProgress(page, progress));
  byId('update-rebuild').addEventListener('click', () => rebuildGame());
  byId('update-install').addEventListener('click', () => installUpdate(page));
  byId('update-cancel').addEventListener('click', () => cancelUpdate(page));
  byId('update-restart').addEventListener('click', () => restartApp(page));
  byId('update-open').addEventListener('click', () => openRelease(page, (text) => {
    byId('update-info').append(el('p', { class: 'error-text', text }));
  }));
  byId('update-check').addEventListener('click', () => checkForUpdates(page, true));
  byId('update-auto').addEventListener('change', (event) => onAutoSwitch(page, event));
  byId('sc-clear').addEventListener('click', clearShaderCache);
}

export default {
  name: 'updates',
  bind: bindView,
  setup: drawUpdateCard,
  redraw: drawUpdateCard,
  status(page) {
    checkForUpdates(page, false);
  },
  update: drawUpdateCard,
  enterTab(page, tab) {
    if (tab !== 'updates')
      return;
    drawUpdateCard(page);
    loadShaderCache();
  },
};
