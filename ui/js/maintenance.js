// The maintenance tabs of the Advanced view: Game log (tab-log), Debug mode
// (tab-diagnostics) and Environment (tab-env). The Updates tab has no body yet.
// Hooks: see shell.js.
import { copyText, errorText, invoke, isUnknownCommand, listen } from './bridge.js';
import { byId, el, followEnd, show } from './dom.js';
import { findingText, sessionExitWords } from './game-end.js';
import { captureFrame, formatBytes, formatDate, play, reveal, scheduleSave, t } from './shell.js';

export const LOG_MAX_BYTES = 524288;
export const LOG_MAX_LINES = 4000;
export const FOLLOW_MS = 2000;
export const REPORT_POLL_MS = 2000;
export const TOP_ENTRIES = 8;

// The tabs' own state; nothing of it is stored, and no other module reads it.
const own = {
  log: {
    record: null, // the last GameLog, or null
    key: '', // path|size|modified of the last rendered log; empty after a reset
    timer: null, // the follow timer
  },
  debug: {
    sessions: [], // report Info records from report_list
    timer: null, // polls report_info while a debug session is live
    actions: new Map(), // report id -> "triage" or "zip"
    outcomes: new Map(), // report id -> {text, style}: the last .zip or analysis outcome of that row
  },
};

// ---- pure parts -------------------------------------------------------------

const ERROR_LINE = /\b(error|fail(ed|ure)?|fatal|abort(ed)?|panic|exception|crash(ed)?|assert(ion)?)\b/i;
const WARNING_LINE = /\b(warn(ing)?|stub|unimplemented|missing)\b/i;

/** "error", "warning" or "" for one log line. */
export function lineClass(line) {
  if (ERROR_LINE.test(line))
    return 'error';
  if (WARNING_LINE.test(line))
    return 'warning';
  return '';
}

/** The lines to show: filtered by text (case-insensitive) and by class, the last `max` of them. */
export function visibleLines(text, { filter = '', errorsOnly = false } = {}, max = LOG_MAX_LINES) {
  const lines = String(text ?? '').split('\n');
  if (lines.at(-1) === '')
    lines.pop();
  const needle = filter.trim().toLowerCase();
  const kept = lines.filter((line) =>
    (needle === '' || line.toLowerCase().includes(needle)) && (!errorsOnly || lineClass(line) !== ''));
  return kept.slice(-max);
}

/** Which log a GameLog is: path, size and modification time joined by "|". */
export function logKey(log) {
  return [log.path, log.size, log.modified].join('|');
}

/** 3725 -> "1:02:05", 65 -> "1:05"; "-" for no value. */
export function formatDuration(seconds) {
  if (seconds === null || seconds === undefined || !Number.isFinite(Number(seconds)))
    return '-';
  const total = Math.round(Number(seconds));
  const hours = Math.floor(total / 3600);
  const minutes = Math.floor((total % 3600) / 60);
  const secs = String(total % 60).padStart(2, '0');
  if (hours > 0)
    return `${hours}:${String(minutes).padStart(2, '0')}:${secs}`;
  return `${minutes}:${secs}`;
}

const SESSION_ID = /^(\d{4})(\d{2})(\d{2})-(\d{2})(\d{2})(\d{2})/;

/** A session id "YYYYMMDD-HHMMSS…" (UTC) as a local date and time; any other id as it is. */
export function sessionTitle(id, lang) {
  const match = SESSION_ID.exec(id);
  if (!match)
    return id;
  const [year, month, day, hours, minutes, seconds] = match.slice(1).map(Number);
  const when = new Date(Date.UTC(year, month - 1, day, hours, minutes, seconds));
  return when.toLocaleString(lang === 'en' ? 'en' : 'pt-BR', { dateStyle: 'medium', timeStyle: 'short' });
}

/** The status pills of a session: [{key, params, tone}]. */
export function sessionPills(info, live, t) {
  const pills = [];
  if (live)
    pills.push({ key: 'report.live', tone: 'accent' });
  else if (info.debug !== true)
    pills.push({ key: 'report.oldReport', tone: 'muted' });
  else if (info.stopped)
    pills.push({ key: 'report.stopped', tone: 'muted' });
  else if (info.exit && info.exit !== 'code=0')
    pills.push({ key: 'report.crashed', params: { exit: sessionExitWords(t, info.exit, info.signalName) }, tone: 'bad' });
  else
    pills.push({ key: 'report.ended', tone: 'muted' });
  if (info.crashReport)
    pills.push({ key: 'report.crashReport', tone: 'bad' });
  return pills;
}

/** A session is live: the last report info names it live and the game runs. */
function isLive(page) {
  return page.reportInfo?.live === true && page.gameRunning;
}

export const KEPT_ON_RESTORE = ['uiLang', 'installDir', 'gamePaths', 'firmwarePath', 'saveBackupsKeep', 'autoUpdateCheck'];

/**
 * The settings with every member back to the core's `defaults`, except the
 * ones the user would not want lost (KEPT_ON_RESTORE).
 */
export function restoredSettings(settings, defaults) {
  const restored = { ...settings, ...structuredClone(defaults) };
  for (const key of KEPT_ON_RESTORE) {
    if (key in settings)
      restored[key] = settings[key];
  }
  return restored;
}

// ---- Game log -----------------------------------------------------------------

function followWanted(page) {
  return page.view === 'advanced' && page.lastTab === 'log' && byId('glog-follow').checked;
}

function updateFollowTimer(page) {
  if (followWanted(page)) {
    if (own.log.timer === null)
      own.log.timer = setInterval(() => followTick(page), FOLLOW_MS);
    return;
  }
  stopFollowTimer();
}

function stopFollowTimer() {
  if (own.log.timer === null)
    return;
  clearInterval(own.log.timer);
  own.log.timer = null;
}

function followTick(page) {
  if (!followWanted(page)) {
    stopFollowTimer();
    return;
  }
  loadLog(page);
}

/** Reads the end of the game's log and renders it when it changed. */
export async function loadLog(page) {
  let log;
  try {
    log = await invoke('read_game_log', { maxBytes: LOG_MAX_BYTES });
  } catch (error) {
    own.log.record = null;
    byId('glog-state').textContent = errorText(error);
    return;
  }
  own.log.record = log;
  const key = logKey(log);
  if (key !== own.log.key) {
    drawLog();
    own.log.key = key;
  }
  updateFollowTimer(page);
}

/** Forgets what was rendered and loads again (Refresh, showing the tab, the game's exit). */
function reloadLog(page) {
  own.log.key = '';
  return loadLog(page);
}

function drawLog() {
  const log = own.log.record;
  const box = byId('glog');
  byId('glog-path').textContent = log?.path ?? '';
  if (!log || log.exists === false) {
    box.replaceChildren();
    byId('glog-state').textContent = t('log.empty');
    return;
  }
  const lines = visibleLines(log.text, {
    filter: byId('glog-filter').value,
    errorsOnly: byId('glog-errors').checked,
  });
  // A log shown for the first time opens at its end.
  followEnd(box, () => box.replaceChildren(...lines.map((line) => {
    const kind = lineClass(line);
    return el('span', { class: kind ? `log-${kind}` : '', text: `${line}\n` });
  })), { always: own.log.key === '' });

  // A filter that hides every line says so in the box, which would otherwise stand empty.
  if (lines.length === 0 && log.text !== '')
    box.replaceChildren(el('span', { class: 'log-none', text: t('log.noMatch') }));
  let state = t('log.meta', {
    lines: t('log.lines', { n: lines.length }),
    size: formatBytes(log.size),
    date: formatDate(log.modified),
  });
  if (log.truncated)
    state += ` ${t('log.truncated', { size: formatBytes(LOG_MAX_BYTES) })}`;
  byId('glog-state').textContent = state;
}

function bindLog(page) {
  byId('glog-refresh').addEventListener('click', () => reloadLog(page));
  byId('glog-follow').addEventListener('change', () => updateFollowTimer(page));
  byId('glog-filter').addEventListener('input', drawLog);
  byId('glog-errors').addEventListener('change', drawLog);
  byId('glog-copy').addEventListener('click', () => copyText(byId('glog').textContent).catch((error) => {
    sayLog(errorText(error));
  }));
  byId('glog-open').addEventListener('click', () => reveal(own.log.record?.path, sayLog));
}

function sayLog(text) {
  byId('glog-state').textContent = text;
}

// ---- Debug mode -----------------------------------------------------------------

function sayReport(text) {
  byId('report-msg').textContent = text;
}

/** Asks report_info, renders, keeps the live poll in step and, on the Debug mode tab, loads the list. */
export async function loadReportState(page) {
  try {
    page.reportInfo = await invoke('report_info');
  } catch {
    page.reportInfo = null;
  }
  drawReportCard(page);
  const live = isLive(page);
  if (live && own.debug.timer === null)
    own.debug.timer = setInterval(() => loadReportState(page), REPORT_POLL_MS);
  else if (!live && own.debug.timer !== null) {
    clearInterval(own.debug.timer);
    own.debug.timer = null;
  }
  if (page.lastTab === 'diagnostics')
    await loadSessions(page);
}

async function loadSessions(page) {
  try {
    own.debug.sessions = (await invoke('report_list')) ?? [];
  } catch (error) {
    sayReport(errorText(error));
  }
  drawSessions(page);
}

function drawReportCard(page) {
  const info = page.reportInfo;
  const live = isLive(page);
  let hint = 'report.hintIdle';
  if (live)
    hint = 'report.hintLive';
  else if (page.gameRunning)
    hint = 'report.hintNotDiag';
  byId('report-hint').textContent = t(hint);

  const playButton = byId('report-play');
  show(playButton, !page.gameRunning);
  playButton.disabled = page.rebuildRunning || page.status?.hostSupported === false || !page.status?.install;
  show(byId('report-capture'), live);

  let state = '';
  if (live) {
    state = t('report.state', {
      id: info.id,
      captures: t('report.captures', { n: info.captures }),
      surfaces: t('report.surfaces', { n: info.surfaces }),
      shaders: t('report.shaders', { n: info.shaders }),
      size: formatBytes(info.bytes),
    });
    if (info.pending)
      state += t('report.pending');
  }
  byId('report-state').textContent = state;
  // The live session's row changes with the game: its .zip button follows.
  drawSessions(page);
}

function pill(text, tone) {
  return el('span', { class: `pill pill-${tone}`, text });
}

// One finding of the analysis. The session's end (a crash, an exit code, the
// player's Stop) is worded here by its kind; a finding in the log keeps its title.
function findingItem(entry) {
  const when = t('report.at', { first: formatDuration(entry.first), last: formatDuration(entry.last) });
  if (entry.kind === 'stopped')
    return el('li', { class: 'severity-info' }, findingText(t, entry), ' · ', when);
  return el(
    'li',
    { class: `severity-${entry.severity}` },
    pill(t(`cat.${entry.category}`), 'muted'),
    ` ${findingText(t, entry)} ×${entry.count} · `,
    when,
  );
}

function drawTriage(triage) {
  if (!triage)
    return [el('p', { class: 'muted', text: t('report.triageNone') })];
  const counts = t('report.triageCounts', {
    errors: t('report.errors', { n: triage.errors }),
    warnings: t('report.warnings', { n: triage.warnings }),
    expected: t('report.expected', { n: triage.expected }),
  });
  const row = el('div', { class: 'session-triage' }, pill(counts, triage.errors > 0 ? 'bad' : 'muted'));
  for (const [category, count] of triage.categories ?? [])
    row.append(pill(`${t(`cat.${category}`)} ${count}`, 'warn'));
  if (triage.stale)
    row.append(el('span', { class: 'muted', text: t('report.stale') }));
  const top = triage.top ?? [];
  if (top.length === 0)
    return [row, el('p', { class: 'muted', text: t('report.clean') })];
  const list = el('ol', { class: 'triage-top' }, ...top.slice(0, TOP_ENTRIES).map(findingItem));
  return [row, list];
}

function sessionRow(page, info) {
  // The list's own flag, as for the card: live only while the game runs.
  const live = info.live === true && page.gameRunning;
  const action = own.debug.actions.get(info.id);
  const head = el('div', { class: 'session-head' }, el('strong', { text: sessionTitle(info.id, page.lang) }));
  if (info.duration !== undefined && info.duration !== null)
    head.append(el('span', { class: 'muted', text: formatDuration(info.duration) }));
  for (const each of sessionPills(info, live, t))
    head.append(pill(t(each.key, each.params), each.tone));

  const meta = t('report.rowMeta', {
    captures: t('report.captures', { n: info.captures }),
    log: formatBytes(info.logBytes),
    size: formatBytes(info.bytes),
  });
  const analyse = el('button', {
    type: 'button',
    class: 'btn session-analyse',
    text: t(action === 'triage' ? 'report.analysing' : 'report.analyse'),
    disabled: Boolean(action),
  });
  analyse.addEventListener('click', () => runAction(page, info.id, 'triage'));
  const zip = el('button', {
    type: 'button',
    class: 'btn session-zip',
    text: t('report.zip') + (action === 'zip' ? '…' : ''),
    disabled: Boolean(action) || live,
  });
  zip.addEventListener('click', () => runAction(page, info.id, 'zip'));
  const buttons = el('div', { class: 'row' }, analyse, zip, revealButton('report.open', info.dir));
  if (info.triage)
    buttons.append(revealButton('report.openTriage', info.triage.md));
  if (info.zip)
    buttons.append(revealButton('report.showZip', info.zip));

  const row = el('li', { class: 'session', 'data-id': info.id },
    head, el('div', { class: 'muted', text: meta }), ...drawTriage(info.triage), buttons);
  // The outcome of this row's .zip or analysis stands under its buttons.
  const outcome = own.debug.outcomes.get(info.id);
  if (outcome)
    row.append(el('p', { class: `msg session-msg ${outcome.style}`.trim(), text: outcome.text }));
  return row;
}

function revealButton(key, path) {
  const button = el('button', { type: 'button', class: 'link', text: t(key) });
  button.addEventListener('click', () => reveal(path, sayReport));
  return button;
}

function drawSessions(page) {
  byId('report-sessions').replaceChildren(...own.debug.sessions.map((info) => sessionRow(page, info)));
  show(byId('report-none'), own.debug.sessions.length === 0);
}

async function runAction(page, id, kind) {
  if (own.debug.actions.has(id))
    return;
  own.debug.actions.set(id, kind);
  own.debug.outcomes.set(id, { text: t(kind === 'zip' ? 'report.zipping' : 'report.analysing'), style: '' });
  drawSessions(page);
  let outcome = null;
  try {
    const info = kind === 'zip'
      ? await invoke('report_zip', { id, notes: byId('report-notes').value })
      : await invoke('report_triage', { id });
    own.debug.sessions = own.debug.sessions.map((each) => (each.id === info.id ? info : each));
    if (kind === 'zip') {
      outcome = { text: t('report.zipped', { file: info.zip ?? '', size: formatBytes(info.zipBytes ?? 0) }), style: 'ok' };
      reveal(info.zip, sayReport);
    }
  } catch (error) {
    outcome = { text: errorText(error), style: 'bad' };
  }
  if (outcome)
    own.debug.outcomes.set(id, outcome);
  else
    own.debug.outcomes.delete(id);
  own.debug.actions.delete(id);
  drawSessions(page);
}

async function playDebug(page) {
  await play({ diagnostic: true });
  await loadReportState(page);
}

function bindDebug(page) {
  byId('report-play').addEventListener('click', () => playDebug(page));
  byId('report-capture').addEventListener('click', captureFrame);
  byId('report-refresh').addEventListener('click', () => loadSessions(page));
  listen('report-changed', () => loadSessions(page));
}

// ---- Environment -----------------------------------------------------------------

function bindEnv(page) {
  byId('extra-env').addEventListener('input', (event) => {
    if (!page.settings)
      return;
    page.settings.extraEnv = event.target.value;
    scheduleSave();
  });
  byId('reset').addEventListener('click', () => restoreDefaults(page));
}

/** Asks launch_preview for the current settings and shows it (or the error). */
async function refreshPreview(page) {
  if (!page.settings)
    return;
  let text;
  try {
    text = await invoke('launch_preview', { settings: page.settings });
  } catch (error) {
    if (isUnknownCommand(error))
      return;
    text = errorText(error);
  }
  byId('preview').textContent = text;
}

async function restoreDefaults(page) {
  if (!page.settings)
    return;
  try {
    const defaults = await invoke('default_settings');
    // In place, so an autosave still waiting for its timer saves the same.
    Object.assign(page.settings, restoredSettings(page.settings, defaults));
    await invoke('save_settings', { settings: page.settings });
  } catch (error) {
    byId('reset-msg').textContent = errorText(error);
    return;
  }
  location.reload();
}

// ---- hooks -------------------------------------------------------------------------

function onGameExit(page) {
  // "Capture n requested" no longer holds once the game is gone.
  sayReport('');
  loadReportState(page);
  if (page.lastTab === 'log')
    reloadLog(page);
}

export default {
  name: 'maintenance',
  bind(page) {
    bindLog(page);
    bindDebug(page);
    bindEnv(page);
    // The shell clears the game-running flag before this runs.
    listen('game-exit', () => onGameExit(page));
  },
  fill(page) {
    byId('extra-env').value = page.settings?.extraEnv ?? '';
  },
  redraw(page) {
    drawReportCard(page);
    if (own.log.record)
      drawLog();
  },
  status(page) {
    drawReportCard(page);
  },
  started(page) {
    return loadReportState(page);
  },
  enterView(page, name) {
    if (name !== 'advanced')
      updateFollowTimer(page);
  },
  gameStarted() {
    sayReport('');
  },
  captured(page, text) {
    sayReport(text);
    drawReportCard(page);
  },
  saved: refreshPreview,
  enterTab(page, tab) {
    if (tab === 'env')
      refreshPreview(page);
    if (tab === 'log')
      reloadLog(page);
    else
      updateFollowTimer(page);
    if (tab === 'diagnostics')
      loadReportState(page);
  },
};
