// The third card of the Install tab (card-run): the build run. Install (or
// Rebuild), Check and Cancel, the bar with its estimate, the requirement
// lines, the steps, the stall notice and the log. Install follows the other
// cards' findings (page.installInputs); other views see the running build
// through page.buildProgress.
// Hooks: see shell.js.
import { confirmDialog, copyText, invoke, listen } from './bridge.js';
import { BuildTracker, levelMark } from './build-tracker.js';
import { byId, el, followEnd, show } from './dom.js';
import {
  buildProgress, exitMessage, fail, installBlocker, lastBuildText, markCancelled, progressText, setMsg, stallText,
  stepTexts,
} from './install-tab.js';
import { mapItem } from './prereqs.js';
import {
  announceBuildProgress, announceBuilt, ask, formatDate, goTo, refreshStatus, setKeyedText, shortenPath,
  takeInstallFields, t,
} from './shell.js';
import { StallWatch } from './stall-watch.js';

export const LOG_LINES = 2000;

// The card's own state; nothing of it is stored, and no other module reads it.
const own = {
  dryRun: false, // of the current or last run
  starting: false, // start_rebuild has not answered yet
  tracker: new BuildTracker(),
  // Says so when the running build goes quiet for longer than its step ever took here.
  stall: new StallWatch({ current: () => own.tracker.running(), onChange: (notice) => drawStall(notice) }),
  frame: null, // the pending animation frame that draws build output
  ran: false, // a run was started on this page: its bar, lists and log show
  exitCode: null, // how the last run ended, once it has
};

/** Starts a build run (Install, Check, or Rebuild the game from elsewhere). */
async function startRun(page, { dryRun }) {
  takeInstallFields();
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
  const { report, force } = page.installInputs;
  if (!dryRun && report && report.ok === false) {
    const yes = await confirmDialog(t('install.askMissing'), { title: t('install.start'), kind: 'warning' });
    if (!yes)
      return;
  }

  own.tracker.reset();
  own.exitCode = null;
  loadBuildHistory();
  own.dryRun = dryRun;
  own.ran = true;
  byId('log').textContent = '';
  setMsg('install-msg', '');
  // Install and Check stay disabled until start_rebuild answers, so a second click cannot reset the run.
  own.starting = true;
  drawRun(page);
  const req = {
    games: settings.gamePaths,
    out: settings.installDir,
    dryRun,
    force,
    firmware: settings.firmwarePath,
  };
  try {
    await invoke('start_rebuild', { req });
    page.rebuildRunning = true;
    own.stall.alive();
  } catch (error) {
    fail('install-msg')(error);
  }
  own.starting = false;
  drawRun(page);
  // The bar, the steps and the message below the fold come into view.
  byId('bar').scrollIntoView?.({ block: 'nearest' });
}

function cancelRun() {
  own.tracker.cancelled = true;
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

function drawRun(page) {
  const tracker = own.tracker;
  const running = page.rebuildRunning;
  show(byId('cancel'), running);
  const busy = running || own.starting || !page.status?.rebuildScript;
  const { copyValid, report } = page.installInputs;
  const blocker = busy ? '' : installBlocker({ copyValid, report }, t);
  byId('start').disabled = busy || blocker !== '';
  byId('dry-run').disabled = busy;
  const reason = byId('start-reason');
  reason.textContent = blocker;
  show(reason, blocker !== '');

  // Before any run here the card shows no empty bar, lists or log; an installed
  // game shows its last build instead, and Install reads as a rebuild.
  const install = page.status?.install;
  const shown = own.ran || running;
  byId('card-run').classList.toggle('before-run', !shown);
  const last = shown ? '' : lastBuildText(install, t, formatDate);
  byId('run-last').textContent = last;
  show(byId('run-last'), last !== '');
  setKeyedText(byId('start'), install ? 'install.rebuild' : 'install.start');
  byId('checks').replaceChildren(...tracker.checks.map(checkEntry));
  byId('steps').replaceChildren(...tracker.steps.map(stepEntry));
  byId('bar').style.width = `${(tracker.fraction() * 100).toFixed(1)}%`;
  byId('progress-text').textContent = progressText(tracker, { running, dryRun: own.dryRun }, t, Date.now());
  announceBuildProgress(buildProgress(tracker, { running, dryRun: own.dryRun }, t));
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
    box.textContent = own.tracker.log.slice(-LOG_LINES).join('\n');
  });
}

function drawOutputNow(page) {
  if (own.frame !== null) {
    cancelAnimationFrame(own.frame);
    own.frame = null;
  }
  // The card first: a log box that has just come into view can then be scrolled.
  drawRun(page);
  drawLog();
}

function rebuildLine(page, line) {
  // Output of a run this page did not start (one running when it opened) shows all the same.
  own.ran = true;
  own.tracker.feed(String(line));
  // Lines that come after the end do not start the watch again, and count in its message.
  if (page.rebuildRunning)
    own.stall.alive();
  else if (own.exitCode !== null)
    drawExitMessage();
  own.frame ??= requestAnimationFrame(() => {
    own.frame = null;
    drawRun(page);
    drawLog();
  });
}

// The end of the last run said from what the tracker knows now: its last
// lines may come after the exit.
function drawExitMessage() {
  const tracker = own.tracker;
  const message = exitMessage(own.exitCode,
    { cancelled: tracker.cancelled, dryRun: own.dryRun, error: tracker.error, checks: tracker.checks, steps: tracker.steps },
    t);
  setMsg('install-msg', message.text, message.style);
}

async function rebuildExit(page, code) {
  // The shell has cleared page.rebuildRunning already.
  const tracker = own.tracker;
  own.stall.stop();
  const built = code === 0 && !own.dryRun;
  own.exitCode = code;
  drawExitMessage();
  show(byId('run-go-home'), built);
  if (built)
    tracker.finish();
  else if (tracker.cancelled && code !== 0)
    markCancelled(tracker.steps);
  drawOutputNow(page);
  // The message comes into view, or the first missing item beside the message that names it.
  (byId('checks').querySelector('.level-fail') ?? byId('install-msg')).scrollIntoView?.({ block: 'nearest' });
  await refreshStatus();
  if (built)
    announceBuilt();
}

function bind(page) {
  listen('rebuild-line', (line) => rebuildLine(page, line));
  listen('rebuild-exit', (code) => rebuildExit(page, code));

  byId('start').addEventListener('click', () => startRun(page, { dryRun: false }));
  byId('dry-run').addEventListener('click', () => startRun(page, { dryRun: true }));
  byId('cancel').addEventListener('click', cancelRun);
  byId('copy-log').addEventListener('click', () => copyText(own.tracker.log.join('\n')).catch(fail('install-msg')));
  byId('stall-log').addEventListener('click', showLog);
}

// What this computer's earlier builds taught the core: the stage weights the
// build card's fraction and estimate use, as the core's own tracker does, and
// how long each step has ever taken, for the stall notice.
async function loadBuildHistory() {
  const [weights, longest] = await Promise.all([ask('stage_weights', {}, null), ask('stage_longest', {}, null)]);
  if (weights)
    own.tracker.weights = weights;
  if (longest)
    own.stall.longest = longest;
}

export default {
  name: 'install-run',
  bind,
  setup() {
    loadBuildHistory();
  },
  redraw(page) {
    drawRun(page);
    drawStall(own.stall.notice);
  },
  status(page) {
    // A build the status no longer knows of is not watched (its end may have been missed).
    if (!page.rebuildRunning)
      own.stall.stop();
    drawRun(page);
  },
  installInputs: drawRun,
  rebuild(page, { dryRun = false } = {}) {
    if (page.view !== 'advanced' || page.lastTab !== 'install')
      goTo('advanced', 'install');
    return startRun(page, { dryRun });
  },
};
