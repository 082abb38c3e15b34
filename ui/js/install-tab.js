// What the Install tab's three cards share (install-prereqs.js,
// install-copy.js, install-run.js): the logic that turns the prerequisite
// report, the copy of the game and the build tracker into texts and flags,
// free of the DOM and exported for vitest; and the cards' message lines.
import { errorText } from './bridge.js';
import { byId } from './dom.js';
import { itemTitle } from './prereqs.js';

/** The copy record of a list that names no game folder. */
export const NO_COPY = Object.freeze({ gameDir: null, title: null, appVer: null });

// ---- pure parts ---------------------------------------------------------------

/** Whether a path of the game list names a PKG file. */
export function isPkg(path) {
  return /\.pkg$/i.test(path);
}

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

/** What the other views show of a running build: {percent, step}, or null when none runs (or a dry one). */
export function buildProgress(tracker, { running, dryRun }, t) {
  if (!running || dryRun)
    return null;
  const step = tracker.steps.find((each) => each.state === 'running');
  return { percent: Math.floor(tracker.fraction() * 100), step: step ? stepTexts(step, t).label : '' };
}

// ---- message lines ---------------------------------------------------------------

/** Puts `text` into the message line `id`, in the style ("ok", "bad") given. */
export function setMsg(id, text, style = '') {
  const node = byId(id);
  node.textContent = text;
  node.className = style ? `msg ${style}` : 'msg';
}

/** A handler that puts an error's text into the message line `id`, in the bad style. */
export function fail(id) {
  return (error) => setMsg(id, errorText(error), 'bad');
}

