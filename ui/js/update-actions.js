// The update state every view shares (page.update): what it says on the
// Updates tab's card and on Home's banner, its progress bar, and the actions
// both offer (Download and install, Cancel, Restart to finish, Rebuild the
// game, the release page). The release check itself is the Updates tab's
// (updates.js), which every status refresh runs.
//
// The functions that turn state into texts and flags are exported and free
// of the DOM; the actions take the page state and announce every change.
import { errorText, invoke } from './bridge.js';
import { show } from './dom.js';
import { announceUpdate, formatBytes, goTo, rebuild, t } from './shell.js';

// The words of "blocked:WORD" refusals that have their own text.
export const BLOCKED = new Set(['game', 'rebuild', 'dmg', 'translocated', 'dev', 'platform', 'readonly', 'shared']);
export const NOTES_MAX = 1500;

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

// ---- actions ----------------------------------------------------------------

/** Downloads and installs the newer release the update state names. */
export async function installUpdate(page) {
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
export function cancelUpdate(page) {
  if (page.update.install.state === 'running')
    invoke('cancel_update').catch(() => {});
}

/** Restarts the launcher; a refusal's text shows where the update's texts are. */
export async function restartApp(page) {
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

/** Opens the new version's release page; a failure's text goes to `say`. */
export function openRelease(page, say) {
  const url = page.update.info?.latestUrl;
  if (url)
    invoke('open_url', { url }).catch((error) => say(errorText(error)));
}
