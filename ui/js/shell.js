// The page's frame: page state, views and Advanced tabs, language, automatic
// saving of the settings, the status refresh and the start-up sequence.
//
// A view module (or a section of a view with a module of its own, as the save
// manager and each card of the Install tab) registers one object with
// registerView(); the shell calls its hooks (all optional) with the page
// state, in registration order:
//
//   bind(page)             start-up: listen to events, bind static controls
//   setup(page)            start-up, settings loaded: bind settings controls, ask lists
//   fill(page)             start-up: put settings into form fields
//   redraw(page)           after every language change: redraw script-built texts
//   status(page)           after every status refresh that got an answer
//   started(page)          start-up, after the first status (not awaited)
//   play(page, options)    the Play routine ({diagnostic}); the first view that has it
//   rebuild(page, options) starts a build run ({dryRun}); the first view that has it
//   built(page)            a build that was not a dry run has just succeeded
//   prepare(page)          start-up, last step, when the host is supported
//   enterView(page, name)  a view was entered
//   enterTab(page, tab)    an Advanced tab was entered
//   gameStarted(page)      a `play` succeeded (announceStarted)
//   captured(page, text)   a frame capture was asked from any view; its outcome text
//   saved(page)            an automatic save of the settings succeeded
//   update(page)           the update state changed (a check, an install, its progress)
//   buildProgress(page)    the running build's progress changed (page.buildProgress)
//   cancelCapture(page)    B or Escape backs out of the capture in progress (page.capture)
//                          without binding; true from the view that ended one
//   checkPrereqs(page)     runs the prerequisite check; the first view that has it
//   installInputs(page)    the Install tab's shared findings changed (page.installInputs)
//   takeFields(page)       a build is about to start: what the Install tab's fields hold
//                          goes into page.settings and page.installInputs
//   showFirmware(page)     brings the firmware field into view, from wherever the user is
//
// Views read and change the `page` their hooks are given (and pass it down to
// their helpers; a view never imports it): they edit page.settings in place and
// call scheduleSave(); they set page.gameRunning when `play` succeeds and
// page.rebuildRunning when `start_rebuild` succeeds. The shell clears those
// flags on "game-exit" and "rebuild-exit" before any view's handler runs.
// A view writes only into its own elements and imports no other view: what
// another view should show or do travels through page state and the hooks
// above, and logic two views share lives in a helper module.
import { invoke, listen, errorText, takeEarly } from './bridge.js';
import { all, byId, markActive } from './dom.js';
import * as format from './format.js';
import { normaliseLanguage, translate, translatePage } from './i18n.js';
import { debounce } from './timing.js';

export const VIEWS = ['home', 'graphics', 'performance', 'game', 'controls', 'advanced'];
export const TABS = ['install', 'updates', 'log', 'diagnostics', 'env'];

// Other names a caller may use for a view, with the tab they mean.
const ALIASES = {
  install: { view: 'advanced', tab: 'install' },
  settings: { view: 'graphics' },
  saves: { view: 'game' },
};

export const SAVE_DELAY_MS = 250;
export const SAVED_FLASH_MS = 1200;

/** Page state, for the life of the page. Nothing of it is kept in browser storage. */
export const page = {
  settings: null, // the Settings record from get_settings; edited in place, saved whole
  status: null, // the last Status from get_status, null before the first answer
  gameRunning: false,
  rebuildRunning: false,
  lang: 'pt-BR',
  view: 'home',
  lastTab: 'install',
  reportInfo: null, // the last report Info from report_info
  playLanguages: null, // {gameLang, voiceLang, textLang} in force at the last successful Play
  buildProgress: null, // the running build as the other views show it: {percent, step}, or null when none runs
  // The Controls view's capture: the cell waiting for an input ({device,
  // control, held, byPad}: held, the pad buttons down when it began; byPad,
  // the pad began it, so its B backs out), or null. Meanwhile the keyboard,
  // and for a controller cell the pad, are that view's and not the page
  // navigation's.
  capture: null,
  padBoundAt: null, // the frame time at which a pad press last ended a capture: that frame's presses are the Controls view's
  // What the Install tab's cards find, which the others follow: the last
  // prerequisite report (check_prereqs, null before the first answer), the copy
  // record of the listed game paths ({gameDir, title, appVer}, all null when
  // none is the game), whether the list names the game (null for an empty
  // list), and the Force switch as the last build found it.
  installInputs: {
    report: null,
    copy: { gameDir: null, title: null, appVer: null },
    copyValid: null,
    force: false,
  },
  update: {
    info: null, // the last UpdateInfo from check_updates
    install: { state: 'idle', version: '', error: '', progress: null }, // state: idle, running, done, failed
    restartError: '', // the translated refusal of the last restart_app
  },
};

const views = [];

/** Adds a view module; its hooks run in the order the views were registered. */
export function registerView(view) {
  views.push(view);
}

function runHooks(name, ...args) {
  const results = [];
  for (const view of views) {
    if (typeof view[name] !== 'function')
      continue;
    try {
      const result = view[name](page, ...args);
      if (result instanceof Promise)
        result.catch((error) => console.error(`${name} hook failed:`, error));
      results.push(result);
    } catch (error) {
      console.error(`${name} hook failed:`, error);
    }
  }
  return results;
}

/** Calls a command whose failure does not matter; a failure gives `fallback`. */
export async function ask(cmd, args = {}, fallback = null) {
  try {
    return await invoke(cmd, args);
  } catch {
    return fallback;
  }
}

/**
 * Opens a folder, or shows a file in its folder, in the file manager. A
 * failure's text goes to `say`, the caller's message line. An empty path does
 * nothing.
 */
export async function reveal(path, say) {
  if (!path)
    return;
  try {
    await invoke('reveal', { path });
  } catch (error) {
    say(errorText(error));
  }
}

// ---- texts and formats ---------------------------------------------------

// The host whose words the page uses (the status's `os`); none before the first status.
function host() {
  return page.status?.os ?? null;
}

/** The dictionary text of `key` in the page's language, placeholders filled from `params`. */
export function t(key, params) {
  return translate(page.lang, key, params, undefined, host());
}

/**
 * A backup as the backups list names it: "date · reason". Takes a backup
 * record ({created, reason}) or a backup id, whose stamp is its UTC creation time.
 */
export function backupLabel(backup) {
  const meta = typeof backup === 'string' ? format.parseBackupId(backup) : backup;
  if (!meta)
    return String(backup);
  const key = `saves.reason.${meta.reason}`;
  const reason = t(key) === key ? meta.reason : t(key);
  return [formatDate(meta.created), reason].filter(Boolean).join(' · ');
}

/** Puts the text of `key` into `node` and names the key, so a language change translates it again. */
export function setKeyedText(node, key) {
  node.dataset.i18n = key;
  node.textContent = t(key);
}

/** Sets the page's language from a settings code ("en" or else Portuguese). */
export function setLanguage(code) {
  page.lang = normaliseLanguage(code);
  document.documentElement.lang = page.lang;
  return page.lang;
}

/** Translates every data-i18n element of the page. */
export function translateStatic() {
  translatePage(document, page.lang, host());
}

/** Sets the language, translates the page and lets every view redraw its texts. */
export function changeLanguage(code) {
  setLanguage(code);
  translateStatic();
  // What the views said in the other language goes; those that keep what
  // they said say it again in this one when they redraw.
  for (const line of document.querySelectorAll('[id$="-msg"]:not([data-i18n])'))
    line.textContent = '';
  const select = byId('ui-lang');
  if (select)
    select.value = page.lang;
  runHooks('redraw');
}

export const formatBytes = format.formatBytes;
export const shortenPath = format.shortenPath;

/** Seconds since the epoch as local date and time in the page's language. */
export function formatDate(seconds) {
  return format.formatDate(seconds, page.lang);
}

// ---- views and tabs ------------------------------------------------------

/**
 * Where a name leads: aliases resolved, a tab given by the caller winning
 * over the alias's tab, and Advanced without a tab opening `lastTab`.
 */
export function resolveView(name, tab, lastTab) {
  const alias = ALIASES[name];
  const view = alias ? alias.view : name;
  const chosen = tab || alias?.tab;
  if (view !== 'advanced')
    return { view, tab: null };
  return { view, tab: chosen || lastTab };
}

/** "advanced:log" -> ["advanced", "log"]; "home" -> ["home", undefined]. */
export function parseGo(value) {
  const [view, tab] = value.split(':');
  return [view, tab || undefined];
}

/** Shows a view (and, for Advanced, a tab) and refreshes what depends on it. */
export function goTo(name, tab) {
  const target = resolveView(name, tab, page.lastTab);
  if (!VIEWS.includes(target.view))
    return;
  page.view = target.view;
  markActive(all('main > .view'), (node) => node.id === `view-${target.view}`);
  markActive(all('[data-view]'), (node) => node.dataset.view === target.view);
  byId('main').scrollTop = 0;

  if (target.view === 'home')
    refreshStatus();
  if (target.view === 'advanced')
    switchTab(target.tab);
  runHooks('enterView', target.view);
}

/** The tab an arrow key leads to from `tab` (wrapping at either end), or null for another key. */
export function tabAfterKey(tab, key) {
  const index = TABS.indexOf(tab);
  const moves = { ArrowRight: index + 1, ArrowLeft: index - 1, Home: 0, End: TABS.length - 1 };
  if (!Object.hasOwn(moves, key))
    return null;
  return TABS[(moves[key] + TABS.length) % TABS.length];
}

function onTabKey(event) {
  const next = tabAfterKey(page.lastTab, event.key);
  if (!next)
    return;
  event.preventDefault();
  switchTab(next);
  document.querySelector(`[data-tab="${next}"]`)?.focus();
}

/** Shows an Advanced tab, remembers it, and refreshes what it shows. */
export function switchTab(tab) {
  if (!TABS.includes(tab))
    return;
  page.lastTab = tab;
  markActive(all('[data-tab]'), (node) => node.dataset.tab === tab);
  // One tab stop for the bar: the selected tab; arrows move between them.
  for (const node of all('[data-tab]')) {
    node.setAttribute('aria-selected', String(node.dataset.tab === tab));
    node.tabIndex = node.dataset.tab === tab ? 0 : -1;
  }
  markActive(all('.tab-panel'), (node) => node.id === `tab-${tab}`);
  runHooks('enterTab', tab);
}

// ---- status --------------------------------------------------------------

/**
 * Asks get_status (or takes the answer of one already asked), updates the page's flags and lets
 * the views redraw. Keeps the last status on failure.
 */
export async function refreshStatus(asked = invoke('get_status')) {
  let status;
  try {
    status = await asked;
  } catch {
    return page.status;
  }
  const hostChanged = (status?.os ?? null) !== host();
  page.status = status;
  // The first status names the host: its own words replace the general ones.
  if (hostChanged)
    changeLanguage(page.lang);
  page.gameRunning = status?.gameRunning === true;
  // Only "rebuild-exit" ends a rebuild: a status can start the flag, never clear it.
  if (status?.rebuildRunning === true)
    page.rebuildRunning = true;
  runHooks('status');
  return status;
}

// ---- automatic save ------------------------------------------------------

async function saveSettings() {
  if (!page.settings)
    return;
  try {
    await invoke('save_settings', { settings: page.settings });
  } catch {
    // A failed automatic save shows nothing: the indicator does not flash.
    return;
  }
  flashSaved();
  runHooks('saved');
}

const autosave = debounce(saveSettings, SAVE_DELAY_MS);

/** Saves the page's settings object 250 ms after the last call. */
export function scheduleSave() {
  autosave.schedule();
}

/** Saves a change still waiting for its timer, so the core reads the latest settings. */
export function flushSave() {
  return autosave.flush();
}

function showSaved(saved) {
  const state = byId('save-state');
  const text = byId('save-state-text');
  if (!state || !text)
    return;
  state.classList.toggle('saving', saved);
  setKeyedText(text, saved ? 'settings.saved' : 'ui.autosave');
  for (const chip of all('.autosave-chip'))
    chip.classList.toggle('flash', saved);
}

const savedFlash = debounce(() => showSaved(false), SAVED_FLASH_MS);

/** Flashes the saved indicator, as after an automatic save (the Controls view's file saves too). */
export function flashSaved() {
  showSaved(true);
  savedFlash.schedule();
}

// ---- play ------------------------------------------------------------------

/** Runs the Play routine of the view that offers one. */
export async function play(options = { diagnostic: false }) {
  const view = views.find((each) => typeof each.play === 'function');
  if (view)
    await view.play(page, options);
}

/** Starts a build run through the view that offers one. */
export async function rebuild(options = { dryRun: false }) {
  const view = views.find((each) => typeof each.rebuild === 'function');
  if (view)
    await view.rebuild(page, options);
}

/** Runs the prerequisite check of the view that offers one. */
export async function checkPrereqs() {
  const view = views.find((each) => typeof each.checkPrereqs === 'function');
  if (view)
    await view.checkPrereqs(page);
}

/** Lets the Install tab's cards follow what the others found (page.installInputs). */
export function announceInstallInputs() {
  runHooks('installInputs');
}

/** Before a build: the Install tab's fields put what they hold into page.settings and page.installInputs. */
export function takeInstallFields() {
  runHooks('takeFields');
}

/** Brings the Install tab's firmware field into view (a prerequisite's Choose firmware). */
export function showFirmwareField() {
  runHooks('showFirmware');
}

/** Lets the views react to a game that has just started (the Debug mode tab clears its message). */
export function announceStarted() {
  runHooks('gameStarted');
}

/**
 * Asks the live debug session for a frame capture. The answer becomes the
 * page's report info; the outcome text goes to every view through `captured`.
 */
export async function captureFrame() {
  let text;
  try {
    const info = await invoke('report_capture');
    page.reportInfo = info;
    text = t('report.captured', { n: info?.captures });
  } catch (error) {
    text = errorText(error);
  }
  runHooks('captured', text);
}

/** Ends the capture of an input in progress without binding; false when none was running. */
export function cancelCapture() {
  return runHooks('cancelCapture').includes(true);
}

/** Lets the views redraw what they show of the update state. */
export function announceUpdate() {
  runHooks('update');
}

/** Lets the views react to a finished build (the Game view reloads the game's languages). */
export function announceBuilt() {
  runHooks('built');
}

/**
 * Tells the views how far the running build is ({percent, step}: the bar's
 * percentage and the running step's name), or that none is running (null).
 */
export function announceBuildProgress(progress) {
  page.buildProgress = progress;
  runHooks('buildProgress');
}

function canPlayNow() {
  return Boolean(page.status?.install) && page.status?.hostSupported === true &&
    !page.gameRunning && !page.rebuildRunning;
}

// ---- start-up --------------------------------------------------------------

function bindShell() {
  listen('game-exit', () => {
    page.gameRunning = false;
  });
  listen('rebuild-exit', () => {
    page.rebuildRunning = false;
  });

  document.addEventListener('click', (event) => {
    const target = event.target.closest('[data-view], [data-tab], [data-go], [data-url]');
    if (!target || target.disabled)
      return;
    if (target.dataset.view !== undefined)
      goTo(target.dataset.view);
    else if (target.dataset.tab !== undefined)
      switchTab(target.dataset.tab);
    else if (target.dataset.go !== undefined)
      goTo(...parseGo(target.dataset.go));
    else
      invoke('open_url', { url: target.dataset.url }).catch((error) => console.error(errorText(error)));
  });

  document.querySelector('[role="tablist"]')?.addEventListener('keydown', onTabKey);

  byId('ui-lang').addEventListener('change', (event) => {
    const code = event.target.value;
    if (page.settings) {
      page.settings.uiLang = code;
      scheduleSave();
    }
    changeLanguage(code);
  });
}

/** Lays the page out and shows it (hidden while its start-up fills it in). */
export function showPage() {
  document.documentElement.classList.remove('starting');
}

/** The page's start-up, once, when the script loads. Commands the core does not offer are skipped. */
export async function start() {
  bindShell();
  runHooks('bind');

  // The three questions went out together before this module loaded (boot.js)
  // or go out now; their answers are used in this order.
  const settings = takeEarly('get_settings').catch(() => null);
  const status = takeEarly('get_status');
  status.catch(() => {}); // handled by refreshStatus below
  const playRequest = takeEarly('take_play_request').catch(() => false);

  page.settings = await settings;
  try {
    setLanguage(page.settings?.uiLang);
    runHooks('setup');
    runHooks('fill');
    changeLanguage(page.settings?.uiLang);
  } finally {
    showPage();
  }

  await refreshStatus(status);
  runHooks('started');

  const playRequested = await playRequest;
  if (playRequested === true && canPlayNow())
    await play({ diagnostic: false }).catch((error) => console.error('play failed:', error));

  // Without a status nothing is known about the install, so stay where we are.
  if (page.status && !page.status.install)
    goTo('install');
  if (page.status?.hostSupported === true)
    runHooks('prepare');

  await ask('page_started');
}
