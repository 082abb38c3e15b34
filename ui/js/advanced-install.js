// The Install tab of the Advanced view (tab-install): what this computer needs
// (the prerequisite report, with the Command Line Tools and Homebrew installs),
// the user's copy of the game (game paths, install folder, firmware), and the
// build run with its progress, requirement lines, steps and log.
import { confirmDialog, copyText, errorText, invoke, listen, openDialog } from './bridge.js';
import { BuildTracker, levelMark } from './build-tracker.js';
import { byId, el, followEnd, show } from './dom.js';
import { fixButton, itemTitle, mapItem, needsBrew, orderItems, summaryPill } from './prereqs.js';
import { bindField, storeSetting } from './settings-bind.js';
import {
  announceBuildProgress, announceBuilt, ask, formatDate, goTo, page, refreshStatus, scheduleSave, setKeyedText, shortenPath, t,
} from './shell.js';
import { StallWatch } from './stall-watch.js';
import { debounce, latestOnly } from './timing.js';

const QUICKSTART_URL = 'https://rpcs3.net/quickstart';

export const CLT_POLL_MS = 15000;
export const FIRMWARE_DELAY_MS = 300;
export const LOG_LINES = 2000;

const NO_COPY = Object.freeze({ gameDir: null, title: null, appVer: null });

// The tab's own state; nothing of it is stored.
const tab = {
  report: null, // the last Prereqs answer that was still the latest request's
  cltTimer: null, // re-checks every 15 s while Apple's installer runs
  setupRunning: false, // a Homebrew install started here is running
  copy: NO_COPY, // the copy record shown in the summary
  lookupMissed: false, // the message line says the RPCS3 look-up found nothing
  dryRun: false, // of the current or last run
  starting: false, // start_rebuild has not answered yet
  tracker: new BuildTracker(),
  // Says so when the running build goes quiet for longer than its step ever took here.
  stall: new StallWatch({ current: () => tab.tracker.running(), onChange: (notice) => drawStall(notice) }),
  frame: null, // the pending animation frame that draws build output
  ran: false, // a run was started on this page: its bar, lists and log show
  exitCode: null, // how the last run ended, once it has
};

// ---- pure parts ---------------------------------------------------------------

const isPkg = (path) => /\.pkg$/i.test(path);

/** The lines of the game list, trimmed, without empty ones. */
export function gameLines(text) {
  return text.split('\n').map((line) => line.trim()).filter((line) => line !== '');
}

/**
 * The copy summary for the game list and the copy record: {valid, name,
 * where}, or null (hidden) for an empty list.
 */
export function copySummary(paths, copy, t) {
  if (paths.length === 0)
    return null;
  const allPkg = paths.every(isPkg);
  const valid = allPkg || Boolean(copy.gameDir);
  let name;
  if (allPkg) {
    name = t('game.pkgs', { n: paths.length });
  } else if (valid) {
    name = copy.title || 'Vesperun';
    if (copy.appVer)
      name += ` · ${t('home.version')} ${copy.appVer}`;
  } else {
    name = t('game.notGame');
  }
  return { valid, name, where: copy.gameDir || paths.join(', ') };
}

/** The failing items of a check list, named as the list names them, joined by ", ". */
export function failingNames(checks, t) {
  return checks.filter((check) => check.level === 'fail').map((check) => itemTitle(check.name, t)).join(', ');
}

/**
 * The message for the end of a run: {text, style}. `checks` are the run's
 * requirement lines; missing ones are named.
 */
export function exitMessage(code, { cancelled, dryRun, error, checks = [], steps = [] }, t) {
  let text;
  const would = steps.filter((step) => step.state === 'would-run').length;
  if (cancelled)
    text = t('install.cancelled');
  else if (code === 0 && dryRun && would > 0)
    text = t('install.dryWould', { would, count: steps.length });
  else if (code === 0)
    text = t(dryRun ? 'install.dryOk' : 'install.done');
  else if (code === 2)
    text = t('install.missing', { items: failingNames(checks, t) || '?' });
  else
    text = t('install.failed', { code: error ?? code });
  return { text, style: code === 0 ? 'ok' : 'bad' };
}

/** The line under the bar: percentage and estimate, only during a real (not dry) run. */
export function progressText(tracker, { running, dryRun }, t, now) {
  if (!running || dryRun)
    return '';
  let text = `${Math.floor(tracker.fraction() * 100)}%`;
  const eta = tracker.etaMinutes(now);
  if (eta !== null)
    text += ` · ${t('install.eta', { min: Math.max(1, Math.round(eta)) })}`;
  return text;
}

/**
 * The notice for a build that has gone quiet: the step it is in, how many
 * whole minutes it has printed nothing, and whether that is longer than the
 * step has ever taken here.
 */
export function stallText(notice, t) {
  const step = notice.step ? stepTexts(notice.step, t).label : t('install.stallAnyStep');
  const min = Math.max(1, Math.floor(notice.quietMs / 60000));
  return t(notice.known ? 'install.stalled' : 'install.stalledNew', { step, min });
}

// The build script's progress messages, as dictionary keys with their counts.
const STEP_MESSAGES = [
  { re: /^(\d+) of (\d+) units$/, key: 'step.msg.units' },
  { re: /^(\d+) of (\d+) functions$/, key: 'step.msg.functions' },
  { re: /^package (\d+) of (\d+)$/, key: 'step.msg.package' },
  { re: /^job module (\d+) of (\d+)$/, key: 'step.msg.jobModule' },
  { re: /^receiving objects \((\d+)\/(\d+)\)$/, key: 'step.msg.objects' },
];

/** A step's progress message in the page's language; a message the page does not know stays as written. */
export function stepMessage(message, t) {
  for (const { re, key } of STEP_MESSAGES) {
    const m = re.exec(message);
    if (m)
      return t(key, { done: m[1], total: m[2] });
  }
  return message;
}

/** After a cancelled build: the step that was running and those still pending say they were cancelled. */
export function markCancelled(steps) {
  for (const step of steps) {
    if (step.state === 'running' || step.state === 'run')
      step.state = 'cancelled';
  }
}

/** A step's label (its dictionary text, else the script's title) and state text. */
export function stepTexts(step, t) {
  const key = `step.${step.id}`;
  const label = t(key) === key ? step.title : t(key);
  let state = t(`state.${step.state}`);
  if (step.state === 'running' && step.message)
    state = `${stepMessage(step.message, t)} · ${state}`;
  return { label, state };
}

/**
 * Why Install cannot start now, or '' when it can: a copy that is not the
 * game, or required items of the last prerequisite report marked ✕.
 */
export function installBlocker({ copyValid, report }, t) {
  if (copyValid === false)
    return t('install.badCopy');
  if (!report || report.supported === false)
    return '';
  const missing = failingNames(report.checks ?? [], t);
  return missing ? t('install.blocked', { items: missing }) : '';
}

/** The line about the installed game when no run was started here: its last build and port, or ''. */
export function lastBuildText(install, t, formatDate) {
  if (!install)
    return '';
  const ms = Date.parse(install.builtAt ?? '');
  const date = Number.isNaN(ms) ? (install.builtAt ?? '') : formatDate(ms / 1000);
  let text = t('install.lastBuilt', { date });
  if (install.portCommit)
    text += ` ${t('install.lastPort', { port: install.portCommit })}`;
  return text;
}

// ---- small helpers ------------------------------------------------------------

function setMsg(id, text, style = '') {
  const node = byId(id);
  node.textContent = text;
  node.className = style ? `msg ${style}` : 'msg';
}

function fail(id) {
  return (error) => setMsg(id, errorText(error), 'bad');
}

function answerPaths(answer) {
  if (Array.isArray(answer))
    return answer;
  return typeof answer === 'string' && answer !== '' ? [answer] : [];
}

// ---- card 1: what this computer needs -----------------------------------------

/**
 * Runs check_prereqs and shows its report when no later check was asked
 * meanwhile. A quiet check (the installers' follow-ups) leaves the message
 * line to the installer's own outcome unless the report carries an error.
 */
export async function checkPrereqs({ quiet = false } = {}) {
  if (!quiet)
    setMsg('prereq-msg', t('prereq.checking'));
  // The disk and folder checks are for the install folder the player chose.
  const answer = await askPrereqs(page.settings?.firmwarePath ?? '', page.settings?.installDir ?? '');
  if (answer.stale)
    return;
  if (answer.error) {
    fail('prereq-msg')(answer.error);
    return;
  }
  const report = answer.value;
  tab.report = report;
  if (report?.error && report.supported)
    setMsg('prereq-msg', t('prereq.error', { e: report.error }), 'bad');
  else if (!quiet)
    setMsg('prereq-msg', '');
  drawPrereqs();
  drawUnsupported();
  if (report?.clt)
    stopCltPoll();
}

// An answer counts only when no later check was asked meanwhile.
const askPrereqs = latestOnly((firmware, installDir) => invoke('check_prereqs', { firmware, installDir }));

function stopCltPoll() {
  clearInterval(tab.cltTimer);
  tab.cltTimer = null;
}

function prereqActions(item) {
  const actions = [];
  if (item.name === 'xcode-clt')
    actions.push(el('button', { type: 'button', class: 'btn', text: t('prereq.installClt'), onclick: installClt }));
  if (item.name === 'firmware') {
    if (!page.settings?.firmwarePath)
      actions.push(el('button', { type: 'button', class: 'link', 'data-url': QUICKSTART_URL, text: t('prereq.howFirmware') }));
    actions.push(el('button', { type: 'button', class: 'btn', text: t('prereq.chooseFirmware'), onclick: showFirmwareField }));
  }
  return actions;
}

function prereqEntry(item) {
  const shown = mapItem(item, t);
  const head = el('div', { class: 'check-head' }, el('strong', { text: shown.title }));
  if (item.level === 'optional')
    head.append(el('span', { class: 'tag', text: t('prereq.optionalTag') }));
  if (shown.detail)
    head.append(el('span', { class: 'detail', text: shown.detail }));
  if (shown.path)
    head.append(el('code', { class: 'path', text: shortenPath(shown.path), title: shown.path }));
  const body = el('div', { class: 'check-body' }, head);
  if (shown.hint)
    body.append(el('p', { class: 'hint', text: shown.hint }));
  const actions = item.level === 'fail' ? prereqActions(item) : [];
  if (actions.length > 0)
    body.append(el('div', { class: 'row' }, ...actions));
  return el('li', { class: `level-${item.level}` }, el('span', { class: 'mark', text: levelMark(item.level) }), body);
}

function drawPrereqs() {
  const report = tab.report;
  const list = byId('prereqs');
  list.replaceChildren();
  const pill = summaryPill(report, t);
  const fix = fixButton(report, t);
  show(byId('prereq-summary'), pill !== null);
  if (pill) {
    byId('prereq-summary').textContent = pill.text;
    byId('prereq-summary').className = pill.style ? `pill ${pill.style}` : 'pill';
  }
  byId('card-prereqs').classList.toggle('done', report?.ok === true && report.supported !== false);
  if (report && report.supported !== false) {
    for (const item of orderItems(report.checks ?? []))
      list.append(prereqEntry(item));
  }
  const button = byId('prereq-fix');
  show(button, fix.shown);
  button.textContent = fix.text;
  button.disabled = tab.setupRunning;
  show(byId('prereq-brew-missing'), needsBrew(report));
  show(byId('setup-cancel'), tab.setupRunning);
  // Install follows the report: a required item marked ✕ keeps it off.
  drawRun();
}

async function installClt() {
  const yes = await confirmDialog(t('prereq.askClt'), { title: t('prereq.installClt'), kind: 'info' });
  if (!yes)
    return;
  try {
    await invoke('install_clt');
  } catch (error) {
    fail('prereq-msg')(error);
    return;
  }
  setMsg('prereq-msg', t('prereq.cltStarted'));
  tab.cltTimer ??= setInterval(() => checkPrereqs({ quiet: true }), CLT_POLL_MS);
}

async function installBrew(packages) {
  const yes = await confirmDialog(t('prereq.askBrew', { pkgs: packages.join(' ') }), {
    title: t('prereq.fix'),
    kind: 'info',
  });
  if (!yes)
    return;
  const box = byId('setup-log');
  box.textContent = '';
  show(box, true);
  try {
    await invoke('install_brew', { packages });
    tab.setupRunning = true;
    setMsg('prereq-msg', t('prereq.brewRunning'));
  } catch (error) {
    fail('prereq-msg')(error);
  }
  drawPrereqs();
}

function fixClicked() {
  const report = tab.report;
  if (!report)
    return;
  if (report.clt === false) {
    installClt();
    return;
  }
  if (report.homebrew && report.brewMissing?.length > 0)
    installBrew(report.brewMissing);
}

function setupLine(line) {
  const box = byId('setup-log');
  followEnd(box, () => box.append(`${line}\n`), { always: true });
}

function setupExit(code) {
  tab.setupRunning = false;
  if (code === 0)
    setMsg('prereq-msg', t('prereq.brewDone'), 'ok');
  else
    setMsg('prereq-msg', t('prereq.brewFailed', { code }), 'bad');
  drawPrereqs();
  checkPrereqs({ quiet: true });
}

/** Brings the firmware field into view from wherever the user is. */
function showFirmwareField() {
  if (page.view !== 'advanced' || page.lastTab !== 'install')
    goTo('advanced', 'install');
  byId('more-options').open = true;
  const field = byId('firmware-path');
  field.scrollIntoView({ behavior: 'smooth', block: 'center' });
  field.focus({ preventScroll: true });
}

// ---- card 2: your copy of the game --------------------------------------------

function fillFields(settings) {
  byId('game-paths').value = (settings.gamePaths ?? []).join('\n');
  byId('firmware-path').value = settings.firmwarePath ?? '';
}

/**
 * Puts the game list and the firmware field into the settings and schedules
 * the save. The install folder field is bound to its setting on its own
 * (bindInstallDir), as the Game view shows the same folder.
 */
function takeFields() {
  const settings = page.settings;
  if (!settings)
    return;
  settings.gamePaths = gameLines(byId('game-paths').value);
  settings.firmwarePath = byId('firmware-path').value.trim();
  scheduleSave();
}

// An empty field leaves the stored folder as it was.
function bindInstallDir() {
  bindField('out-dir', 'installDir', (text) => text.trim() || undefined);
}

function drawSummary() {
  const box = byId('game-summary');
  const summary = copySummary(gameLines(byId('game-paths').value), tab.copy, t);
  show(box, summary !== null);
  // A copy is in hand now: "not found in RPCS3" no longer holds.
  if (summary?.valid && tab.lookupMissed) {
    tab.lookupMissed = false;
    setMsg('install-msg-top', '');
  }
  // Install follows the copy: a copy that is not the game keeps it off.
  drawRun();
  if (!summary)
    return;
  box.replaceChildren(
    el('span', { class: `mark ${summary.valid ? 'ok' : 'bad'}`, text: summary.valid ? '✓' : '✕' }),
    el('strong', { text: summary.name }),
    el('small', { class: 'muted', text: summary.where }),
  );
}

/** Looks up the copy record of the listed paths: the first accepted game folder among them. */
async function identifyCopy() {
  const paths = gameLines(byId('game-paths').value);
  let copy = NO_COPY;
  if (!paths.every(isPkg)) {
    for (const path of paths.filter((each) => !isPkg(each))) {
      try {
        const found = await invoke('check_copy', { path });
        copy = { gameDir: found.dir, title: found.title, appVer: found.version };
        break;
      } catch {
        // Not the game: the next path may be.
      }
    }
  }
  tab.copy = copy;
  drawSummary();
}

async function detectInRpcs3({ silent }) {
  let record;
  try {
    record = await invoke('detect_rpcs3');
  } catch (error) {
    if (!silent) {
      fail('install-msg-top')(error);
      tab.lookupMissed = true;
    }
    return;
  }
  const found = Boolean(record?.gameDir);
  if (found) {
    byId('game-paths').value = record.gameDir;
    takeFields();
    tab.copy = { gameDir: record.gameDir, title: record.title ?? null, appVer: record.appVer ?? null };
    drawSummary();
  }
  tab.lookupMissed = !found && !silent;
  if (found)
    setMsg('install-msg-top', t('install.detected'), 'ok');
  else if (!silent)
    setMsg('install-msg-top', t('install.notDetected'));
}

// Changing the firmware or the install folder checks again once the typing
// has paused.
const pathsCheck = debounce(() => checkPrereqs(), FIRMWARE_DELAY_MS);

function firmwareChanged() {
  takeFields();
  pathsCheck.schedule();
}

async function pick(options, apply) {
  let answer;
  try {
    answer = await openDialog(options);
  } catch (error) {
    fail('install-msg-top')(error);
    return;
  }
  const paths = answerPaths(answer);
  if (paths.length > 0)
    apply(paths);
}

function bindCopyCard() {
  byId('game-paths').addEventListener('change', () => {
    takeFields();
    identifyCopy();
  });
  byId('out-dir').addEventListener('change', () => {
    takeFields();
    drawSummary();
    pathsCheck.schedule();
  });
  byId('firmware-path').addEventListener('input', firmwareChanged);

  const setGames = (paths) => {
    byId('game-paths').value = paths.join('\n');
    takeFields();
    identifyCopy();
  };
  const setFirmware = ([path]) => {
    byId('firmware-path').value = path;
    firmwareChanged();
  };
  byId('pick-game-dir').addEventListener('click', () =>
    pick({ directory: true, title: t('game.pick') }, ([path]) => setGames([path])));
  byId('pick-game-pkg').addEventListener('click', () =>
    pick({ multiple: true, filters: [{ name: 'PKG', extensions: ['pkg', 'PKG'] }] }, setGames));
  byId('pick-out').addEventListener('click', () => {
    const current = byId('out-dir').value;
    pick({ directory: true, defaultPath: current || undefined }, ([path]) => {
      storeSetting('installDir', path);
      takeFields();
      pathsCheck.schedule();
    });
  });
  byId('pick-fw-dir').addEventListener('click', () =>
    pick({ directory: true, title: t('install.firmware') }, setFirmware));
  byId('pick-fw-pup').addEventListener('click', () =>
    pick({ title: t('install.firmware'), filters: [{ name: 'PS3UPDAT.PUP', extensions: ['PUP', 'pup'] }] }, setFirmware));
  byId('detect').addEventListener('click', () => detectInRpcs3({ silent: false }));
}

// ---- card 3: the build --------------------------------------------------------

/** Starts a build run (Install, Check, or Rebuild the game from elsewhere). */
export async function startRun({ dryRun }) {
  takeFields();
  const status = page.status;
  if (status?.hostSupported === false) {
    setMsg('install-msg', t('unsupported.title'), 'bad');
    return;
  }
  if (!status?.rebuildScript) {
    setMsg('install-msg', t('install.noScript'), 'bad');
    return;
  }
  const settings = page.settings;
  if (!settings?.gamePaths?.length) {
    setMsg('install-msg', t('install.needInputs'), 'bad');
    return;
  }
  if (!dryRun && tab.report && tab.report.ok === false) {
    const yes = await confirmDialog(t('install.askMissing'), { title: t('install.start'), kind: 'warning' });
    if (!yes)
      return;
  }

  tab.tracker.reset();
  tab.exitCode = null;
  loadBuildHistory();
  tab.dryRun = dryRun;
  tab.ran = true;
  byId('log').textContent = '';
  setMsg('install-msg', '');
  // Install and Check stay disabled until start_rebuild answers, so a second click cannot reset the run.
  tab.starting = true;
  drawRun();
  const req = {
    games: settings.gamePaths,
    out: settings.installDir,
    dryRun,
    force: byId('force').checked,
    firmware: settings.firmwarePath,
  };
  try {
    await invoke('start_rebuild', { req });
    page.rebuildRunning = true;
    tab.stall.alive();
  } catch (error) {
    fail('install-msg')(error);
  }
  tab.starting = false;
  drawRun();
  // The bar, the steps and the message below the fold come into view.
  byId('bar').scrollIntoView?.({ block: 'nearest' });
}

function cancelRun() {
  tab.tracker.cancelled = true;
  invoke('cancel_rebuild').catch(fail('install-msg'));
}

function checkEntry(check) {
  const shown = mapItem(check, t);
  const head = el('div', { class: 'check-head' }, el('strong', { text: shown.title }));
  if (shown.detail)
    head.append(el('span', { class: 'detail', text: shown.detail }));
  if (shown.path)
    head.append(el('code', { class: 'path', text: shortenPath(shown.path), title: shown.path }));
  return el('li', { class: `level-${check.level}`, 'data-check': check.name },
    el('span', { class: 'mark', text: levelMark(check.level) }),
    el('div', { class: 'check-body' }, head));
}

function stepEntry(step) {
  const { label, state } = stepTexts(step, t);
  return el('li', { class: `state-${step.state}` },
    el('span', { class: 'step-label', text: label }),
    el('span', { class: 'step-state', text: state }));
}

function currentBlocker() {
  const summary = copySummary(gameLines(byId('game-paths').value), tab.copy, t);
  return installBlocker({ copyValid: summary?.valid ?? null, report: tab.report }, t);
}

function drawRun() {
  const tracker = tab.tracker;
  const running = page.rebuildRunning;
  show(byId('cancel'), running);
  const busy = running || tab.starting || !page.status?.rebuildScript;
  const blocker = busy ? '' : currentBlocker();
  byId('start').disabled = busy || blocker !== '';
  byId('dry-run').disabled = busy;
  const reason = byId('start-reason');
  reason.textContent = blocker;
  show(reason, blocker !== '');

  // Before any run here the card shows no empty bar, lists or log; an installed
  // game shows its last build instead, and Install reads as a rebuild.
  const install = page.status?.install;
  const shown = tab.ran || running;
  byId('card-run').classList.toggle('before-run', !shown);
  const last = shown ? '' : lastBuildText(install, t, formatDate);
  byId('run-last').textContent = last;
  show(byId('run-last'), last !== '');
  setKeyedText(byId('start'), install ? 'install.rebuild' : 'install.start');
  byId('checks').replaceChildren(...tracker.checks.map(checkEntry));
  byId('steps').replaceChildren(...tracker.steps.map(stepEntry));
  byId('bar').style.width = `${(tracker.fraction() * 100).toFixed(1)}%`;
  byId('progress-text').textContent = progressText(tracker, { running, dryRun: tab.dryRun }, t, Date.now());
  announceBuildProgress(buildProgress(tracker, { running, dryRun: tab.dryRun }, t));
}

/** What the other views show of a running build: {percent, step}, or null when none runs (or a dry one). */
export function buildProgress(tracker, { running, dryRun }, t) {
  if (!running || dryRun)
    return null;
  const step = tracker.steps.find((each) => each.state === 'running');
  return { percent: Math.floor(tracker.fraction() * 100), step: step ? stepTexts(step, t).label : '' };
}

function drawStall(notice) {
  show(byId('stall-notice'), notice !== null);
  byId('stall-text').textContent = notice ? stallText(notice, t) : '';
}

// The build's log box, brought into view and to its end.
function showLog() {
  const box = byId('log');
  box.scrollIntoView({ block: 'center', behavior: 'smooth' });
  box.scrollTop = box.scrollHeight;
}

function drawLog() {
  const box = byId('log');
  followEnd(box, () => {
    box.textContent = tab.tracker.log.slice(-LOG_LINES).join('\n');
  });
}

function drawOutputNow() {
  if (tab.frame !== null) {
    cancelAnimationFrame(tab.frame);
    tab.frame = null;
  }
  // The card first: a log box that has just come into view can then be scrolled.
  drawRun();
  drawLog();
}

function rebuildLine(line) {
  // Output of a run this page did not start (one running when it opened) shows all the same.
  tab.ran = true;
  tab.tracker.feed(String(line));
  // Lines that come after the end do not start the watch again, and count in its message.
  if (page.rebuildRunning)
    tab.stall.alive();
  else if (tab.exitCode !== null)
    drawExitMessage();
  tab.frame ??= requestAnimationFrame(() => {
    tab.frame = null;
    drawRun();
    drawLog();
  });
}

// The end of the last run said from what the tracker knows now: its last
// lines may come after the exit.
function drawExitMessage() {
  const tracker = tab.tracker;
  const message = exitMessage(tab.exitCode,
    { cancelled: tracker.cancelled, dryRun: tab.dryRun, error: tracker.error, checks: tracker.checks, steps: tracker.steps },
    t);
  setMsg('install-msg', message.text, message.style);
}

async function rebuildExit(code) {
  // The shell has cleared page.rebuildRunning already.
  const tracker = tab.tracker;
  tab.stall.stop();
  const built = code === 0 && !tab.dryRun;
  tab.exitCode = code;
  drawExitMessage();
  show(byId('run-go-home'), built);
  if (built)
    tracker.finish();
  else if (tracker.cancelled && code !== 0)
    markCancelled(tracker.steps);
  drawOutputNow();
  // The message comes into view, or the first missing item beside the message that names it.
  (byId('checks').querySelector('.level-fail') ?? byId('install-msg')).scrollIntoView?.({ block: 'nearest' });
  await refreshStatus();
  if (built)
    announceBuilt();
}

function bindRunCard() {
  byId('start').addEventListener('click', () => startRun({ dryRun: false }));
  byId('dry-run').addEventListener('click', () => startRun({ dryRun: true }));
  byId('cancel').addEventListener('click', cancelRun);
  byId('copy-log').addEventListener('click', () => copyText(tab.tracker.log.join('\n')).catch(fail('install-msg')));
  byId('stall-log').addEventListener('click', showLog);
}

// ---- the tab ------------------------------------------------------------------

/** The banner for a host that cannot build: from the status, or before it from the report. */
function drawUnsupported() {
  const unsupported = page.status
    ? page.status.hostSupported === false
    : tab.report?.supported === false;
  show(byId('install-unsupported'), unsupported);
  byId('install-cards').classList.toggle('unsupported', unsupported);
}

function bind() {
  listen('setup-line', setupLine);
  listen('setup-exit', setupExit);
  listen('rebuild-line', rebuildLine);
  listen('rebuild-exit', rebuildExit);

  byId('prereq-recheck').addEventListener('click', () => checkPrereqs());
  byId('prereq-fix').addEventListener('click', fixClicked);
  byId('setup-cancel').addEventListener('click', () => invoke('cancel_setup').catch(fail('prereq-msg')));
  byId('copy-brew-command').addEventListener('click', () =>
    copyText(byId('brew-command').textContent).catch(fail('prereq-msg')));
  bindCopyCard();
  bindRunCard();
}

// What this computer's earlier builds taught the core: the stage weights the
// build card's fraction and estimate use, as the core's own tracker does, and
// how long each step has ever taken, for the stall notice.
async function loadBuildHistory() {
  const [weights, longest] = await Promise.all([ask('stage_weights', {}, null), ask('stage_longest', {}, null)]);
  if (weights)
    tab.tracker.weights = weights;
  if (longest)
    tab.stall.longest = longest;
}

async function prepare() {
  if (page.settings?.gamePaths?.length > 0)
    await identifyCopy();
  else
    await detectInRpcs3({ silent: true });
  await checkPrereqs();
}

export default {
  name: 'advanced-install',
  bind,
  setup() {
    bindInstallDir();
    loadBuildHistory();
  },
  fill(page) {
    if (page.settings)
      fillFields(page.settings);
  },
  redraw() {
    drawPrereqs();
    drawSummary();
    drawRun();
    drawStall(tab.stall.notice);
  },
  status() {
    // A build the status no longer knows of is not watched (its end may have been missed).
    if (!page.rebuildRunning)
      tab.stall.stop();
    drawUnsupported();
    drawRun();
  },
  started() {
    drawPrereqs();
  },
  prepare,
  rebuild(page, { dryRun = false } = {}) {
    if (page.view !== 'advanced' || page.lastTab !== 'install')
      goTo('advanced', 'install');
    return startRun({ dryRun });
  },
};
