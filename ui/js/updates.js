// The Updates tab of the Advanced view (tab-updates): the update card and the
// shader cache card; and the update state every view shares: the release
// check run by each status refresh, Download and install, Restart to finish
// and the install's progress. Home's banner draws from the same state.
// Hooks: see shell.js.
//
// The functions that turn state into texts and flags are exported and free
// of the DOM; the draw* functions put their results into the page.
import { errorText, invoke, listen } from './bridge.js';
import { byId, el, show } from './dom.js';
import { announceUpdate, formatBytes, goTo, page, rebuild, scheduleSave, t } from './shell.js';

// The words of "blocked:WORD" refusals that have their own text.
export const BLOCKED = new Set(['game', 'rebuild', 'dmg', 'translocated', 'dev', 'platform', 'readonly', 'shared']);
export const NOTES_MAX = 1500;

// Copied from an online answer into a later offline one.
const ONLINE_FIELDS = ['checkedOnline', 'latestVersion', 'latestUrl', 'latestNotes', 'latestDate', 'newerRelease', 'checkError'];

// The check's own state: whether an online check was made since the page
// loaded and whether one is under way.
const checking = { onlineDone: false, underWay: false };

// ---- pure parts -------------------------------------------------------------

/** The text of a blocker word; a word without one gets the platform text. */
export function blockedText(word) {
  return t(`update.blocked.${BLOCKED.has(word) ? word : 'platform'}`);
}

/** The core's text of a download the user cancelled. */
export const CANCELLED = 'the download was cancelled (nothing was installed)';

/** An error of install_update or restart_app: "blocked:WORD" becomes that word's text, a cancel
 * its own, others stay. */
export function updateErrorText(text) {
  if (text === CANCELLED)
    return t('update.cancelled');
  const match = /^blocked:(\w+)$/.exec(text);
  return match && BLOCKED.has(match[1]) ? t(`update.blocked.${match[1]}`) : text;
}

// curl's exit codes a player may meet, by what they mean for a check.
const NET_ERRORS = { 6: 'offline', 7: 'offline', 28: 'slow', 35: 'secure', 60: 'secure', 22: 'server', 56: 'offline' };

/** Why a check failed, in the page's language when curl's own words say a known cause; else as given. */
export function checkErrorText(text) {
  const match = /curl: \((\d+)\)/.exec(String(text ?? ''));
  const cause = match ? NET_ERRORS[match[1]] : undefined;
  return cause ? t(`update.net.${cause}`) : text;
}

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

/** The progress block: {width (null: indeterminate), text, cancellable (while it downloads)}. */
export function progressBlock(install, info) {
  const v = install.version || info?.latestVersion || '';
  const progress = install.progress;
  const width = progress?.phase === 'download' && progress.total
    ? `${(Math.min(1, progress.downloaded / progress.total) * 100).toFixed(1)}%`
    : null;
  let text;
  if (!progress)
    text = t('update.starting', { v });
  else if (progress.phase === 'install')
    text = t('update.installing', { v });
  else if (progress.total)
    text = t('update.downloading', { v, done: formatBytes(progress.downloaded), total: formatBytes(progress.total) });
  else
    text = t('update.downloadingNoTotal', { v, done: formatBytes(progress.downloaded) });
  return { width, text, cancellable: !progress || progress.phase === 'download' };
}

function busyWord(flags) {
  if (flags.gameRunning)
    return 'game';
  return flags.rebuildRunning ? 'rebuild' : null;
}

function canRebuild(flags) {
  return !flags.rebuildRunning && !flags.gameRunning &&
    flags.status?.hostSupported === true && Boolean(flags.status?.rebuildScript);
}

const HIDDEN = { shown: false, enabled: false };

/**
 * The update card and the banner from the update state ({info, install})
 * and the page's flags ({status, gameRunning, rebuildRunning}):
 * {card: [lines], banner: [lines], notes, rebuild, install, restart, open,
 * bannerOpen, check, progress}; buttons are {shown, enabled}.
 */
export function updateView(update, flags, underWay = false) {
  const { info, install } = update;
  const running = install.state === 'running';
  const progress = running ? progressBlock(install, info) : null;
  const check = { shown: true, enabled: !underWay && !running };
  if (!info) {
    return {
      card: [], banner: [], notes: '', rebuild: HIDDEN, install: HIDDEN, restart: HIDDEN, open: HIDDEN,
      bannerOpen: HIDDEN, check, progress,
    };
  }

  const installed = install.state === 'done' ? install.version : (info.installedPending || '');
  const busy = busyWord(flags);
  const card = [];
  const banner = [];
  const both = (line) => {
    card.push(line);
    banner.push(line);
  };
  if (info.rebuildSuggested && !installed)
    both(t('update.rebuildNeeded', { built: info.installedCommit || '?', now: info.sourcesCommit || '?' }));
  if (installed) {
    both(t('update.installed', { v: installed }));
  } else if (info.disabled) {
    card.push(t('update.disabled', { cur: info.appVersion }));
  } else if (info.newerRelease) {
    let line = t('update.newRelease', { v: info.latestVersion ?? '', cur: info.appVersion });
    if (install.state === 'failed')
      line += ` ${t('update.installFailed', { e: install.error })}`;
    else if (!running && info.installBlocker)
      line += ` ${blockedText(info.installBlocker)}`;
    else if (!running && busy)
      line += ` ${blockedText(busy)}`;
    both(line);
  } else if (info.checkError) {
    card.push(t('update.checkFailed', { e: checkErrorText(info.checkError) }));
  } else if (info.checkedOnline) {
    card.push(t('update.upToDate', { cur: info.appVersion }));
  }
  if (card.length === 0)
    card.push(t('update.notChecked', { cur: info.appVersion }));

  const notes = info.newerRelease && info.latestNotes && !installed
    ? (info.latestNotes.length > NOTES_MAX ? `${info.latestNotes.slice(0, NOTES_MAX)}…` : info.latestNotes)
    : '';
  const openShown = Boolean(info.newerRelease && info.latestUrl && !installed);
  return {
    card,
    banner,
    notes,
    rebuild: { shown: Boolean(info.rebuildSuggested && !installed), enabled: canRebuild(flags) && !running },
    install: {
      shown: Boolean(info.newerRelease && !info.disabled && !installed && !info.installBlocker),
      enabled: !running && !busy,
    },
    restart: { shown: Boolean(installed), enabled: !busy },
    open: { shown: openShown, enabled: true },
    bannerOpen: { shown: openShown && Boolean(info.installBlocker || install.state === 'failed'), enabled: true },
    check,
    progress,
  };
}

// ---- drawing ---------------------------------------------------------------

/** Puts a progress block into its bar, its text and its Cancel button. */
export function drawProgress(box, bar, text, progress, cancel) {
  show(box, Boolean(progress));
  if (cancel)
    show(cancel, Boolean(progress?.cancellable));
  if (!progress)
    return;
  bar.classList.toggle('indeterminate', progress.width === null);
  bar.style.width = progress.width ?? '';
  text.textContent = progress.text;
}

function drawButton(id, state) {
  const node = byId(id);
  show(node, state.shown);
  node.disabled = !state.enabled;
}

/** Draws the update card and the side bar's version line. */
export function drawUpdateCard() {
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
export async function checkForUpdates(asked = false) {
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

/** Downloads and installs the newer release the update state names. */
export async function installUpdate() {
  const { info, install } = page.update;
  if (install.state === 'running' || !info?.newerRelease)
    return;
  Object.assign(install, { state: 'running', version: info.latestVersion ?? '', error: '', progress: null });
  announceUpdate();
  try {
    const version = await invoke('install_update');
    Object.assign(install, { state: 'done', version });
  } catch (error) {
    Object.assign(install, { state: 'failed', error: updateErrorText(errorText(error)) });
  }
  announceUpdate();
}

/** Asks the download under way to stop; install_update then fails with its cancel text. */
export function cancelUpdate() {
  if (page.update.install.state === 'running')
    invoke('cancel_update').catch(() => {});
}

/** Restarts the launcher; a refusal's text shows where the update's texts are. */
export async function restartApp() {
  page.update.restartError = '';
  try {
    await invoke('restart_app');
  } catch (error) {
    page.update.restartError = updateErrorText(errorText(error));
  }
  announceUpdate();
}

/** Goes to the Install tab and starts a full build. */
export async function rebuildGame() {
  goTo('advanced', 'install');
  await rebuild({ dryRun: false });
}

/** Opens the new version's release page. */
export function openRelease(say) {
  const url = page.update.info?.latestUrl;
  if (url)
    invoke('open_url', { url }).catch((error) => say(errorText(error)));
}

function onProgress(progress) {
  if (page.update.install.state !== 'running')
    return;
  page.update.install.progress = progress;
  announceUpdate();
}

function onAutoSwitch(event) {
  if (!page.settings)
    return;
  page.settings.autoUpdateCheck = event.target.checked;
  scheduleSave();
  if (event.target.checked && !checking.onlineDone)
    checkForUpdates(true);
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

function bindView() {
  listen('update-progress', onProgress);
  byId('update-rebuild').addEventListener('click', rebuildGame);
  byId('update-install').addEventListener('click', installUpdate);
  byId('update-cancel').addEventListener('click', cancelUpdate);
  byId('update-restart').addEventListener('click', restartApp);
  byId('update-open').addEventListener('click', () => openRelease((text) => {
    byId('update-info').append(el('p', { class: 'error-text', text }));
  }));
  byId('update-check').addEventListener('click', () => checkForUpdates(true));
  byId('update-auto').addEventListener('change', onAutoSwitch);
  byId('sc-clear').addEventListener('click', clearShaderCache);
}

export default {
  name: 'updates',
  bind: bindView,
  setup: drawUpdateCard,
  redraw: drawUpdateCard,
  status() {
    checkForUpdates(false);
  },
  update: drawUpdateCard,
  enterTab(page, tab) {
    if (tab !== 'updates')
      return;
    drawUpdateCard();
    loadShaderCache();
  },
};
