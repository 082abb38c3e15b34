// The first card of the Install tab (card-prereqs): what this computer needs.
// The prerequisite report, with the Command Line Tools and Homebrew installs,
// and the banner of a host that cannot build. The report is page state
// (page.installInputs.report): the build card follows it.
// Hooks: see shell.js.
import { confirmDialog, copyText, invoke, listen } from './bridge.js';
import { levelMark } from './build-tracker.js';
import { byId, el, followEnd, show } from './dom.js';
import { fail, setMsg } from './install-tab.js';
import { fixButton, mapItem, needsBrew, orderItems, summaryPill } from './prereqs.js';
import { announceInstallInputs, shortenPath, showFirmwareField, t } from './shell.js';
import { latestOnly } from './timing.js';

const QUICKSTART_URL = 'https://rpcs3.net/quickstart';

export const CLT_POLL_MS = 15000;

// The card's own state; nothing of it is stored, and no other module reads it.
const own = {
  cltTimer: null, // re-checks every 15 s while Apple's installer runs
  setupRunning: false, // a Homebrew install started here is running
};

/**
 * Runs check_prereqs and shows its report when no later check was asked
 * meanwhile. A quiet check (the installers' follow-ups) leaves the message
 * line to the installer's own outcome unless the report carries an error.
 */
async function checkPrereqs(page, { quiet = false } = {}) {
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
  page.installInputs.report = report;
  if (report?.error && report.supported)
    setMsg('prereq-msg', t('prereq.error', { e: report.error }), 'bad');
  else if (!quiet)
    setMsg('prereq-msg', '');
  drawPrereqs(page);
  drawUnsupported(page);
  // Install follows the report: a required item marked ✕ keeps it off.
  announceInstallInputs();
  if (report?.clt)
    stopCltPoll();
}

// An answer counts only when no later check was asked meanwhile.
const askPrereqs = latestOnly((firmware, installDir) => invoke('check_prereqs', { firmware, installDir }));

function stopCltPoll() {
  clearInterval(own.cltTimer);
  own.cltTimer = null;
}

function prereqActions(page, item) {
  const actions = [];
  if (item.name === 'xcode-clt')
    actions.push(el('button', { type: 'button', class: 'btn', text: t('prereq.installClt'), onclick: () => installClt(page) }));
  if (item.name === 'firmware') {
    if (!page.settings?.firmwarePath)
      actions.push(el('button', { type: 'button', class: 'link', 'data-url': QUICKSTART_URL, text: t('prereq.howFirmware') }));
    actions.push(el('button', { type: 'button', class: 'btn', text: t('prereq.chooseFirmware'), onclick: showFirmwareField }));
  }
  return actions;
}

function prereqEntry(page, item) {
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
  const actions = item.level === 'fail' ? prereqActions(page, item) : [];
  if (actions.length > 0)
    body.append(el('div', { class: 'row' }, ...actions));
  return el('li', { class: `level-${item.level}` }, el('span', { class: 'mark', text: levelMark(item.level) }), body);
}

function drawPrereqs(page) {
  const report = page.installInputs.report;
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
      list.append(prereqEntry(page, item));
  }
  const button = byId('prereq-fix');
  show(button, fix.shown);
  button.textContent = fix.text;
  button.disabled = own.setupRunning;
  show(byId('prereq-brew-missing'), needsBrew(report));
  show(byId('setup-cancel'), own.setupRunning);
}

async function installClt(page) {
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
  own.cltTimer ??= setInterval(() => checkPrereqs(page, { quiet: true }), CLT_POLL_MS);
}

async function installBrew(page, packages) {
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
    own.setupRunning = true;
    setMsg('prereq-msg', t('prereq.brewRunning'));
  } catch (error) {
    fail('prereq-msg')(error);
  }
  drawPrereqs(page);
}

function fixClicked(page) {
  const report = page.installInputs.report;
  if (!report)
    return;
  if (report.clt === false) {
    installClt(page);
    return;
  }
  if (report.homebrew && report.brewMissing?.length > 0)
    installBrew(page, report.brewMissing);
}

function setupLine(line) {
  const box = byId('setup-log');
  followEnd(box, () => box.append(`${line}\n`), { always: true });
}

function setupExit(page, code) {
  own.setupRunning = false;
  if (code === 0)
    setMsg('prereq-msg', t('prereq.brewDone'), 'ok');
  else
    setMsg('prereq-msg', t('prereq.brewFailed', { code }), 'bad');
  drawPrereqs(page);
  checkPrereqs(page, { quiet: true });
}

/** The banner for a host that cannot build: from the status, or before it from the report. */
function drawUnsupported(page) {
  const unsupported = page.status
    ? page.status.hostSupported === false
    : page.installInputs.report?.supported === false;
  show(byId('install-unsupported'), unsupported);
  byId('install-cards').classList.toggle('unsupported', unsupported);
}

function bind(page) {
  listen('setup-line', setupLine);
  listen('setup-exit', (code) => setupExit(page, code));

  byId('prereq-recheck').addEventListener('click', () => checkPrereqs(page));
  byId('prereq-fix').addEventListener('click', () => fixClicked(page));
  byId('setup-cancel').addEventListener('click', () => invoke('cancel_setup').catch(fail('prereq-msg')));
  byId('copy-brew-command').addEventListener('click', () =>
    copyText(byId('brew-command').textContent).catch(fail('prereq-msg')));
}

export default {
  name: 'install-prereqs',
  bind,
  redraw: drawPrereqs,
  status: drawUnsupported,
  started: drawPrereqs,
  checkPrereqs,
};
