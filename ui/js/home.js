// The Home view (view-home): the game, Play and Stop, the message line, the
// update notice, quick settings, the last save and the status card.
// Hooks: see shell.js.
//
// The functions that turn page state into texts and flags are exported and
// free of the DOM; the draw* functions put their results into the page.
import { confirmDialog, errorText, invoke, isUnknownCommand, listen } from './bridge.js';
import { byId, el, show } from './dom.js';
import { gameEnd } from './game-end.js';
import { bindSelect, bindSwitch } from './settings-bind.js';
import {
  announceStarted, ask, backupLabel, captureFrame, flushSave, formatDate, goTo, refreshStatus,
  reveal, setKeyedText, shortenPath, t,
} from './shell.js';
import {
  cancelUpdate, drawProgress, installUpdate, openRelease, rebuildGame, restartApp, updateView,
} from './update-actions.js';

export const TITLE_ID = 'NPQR47213';
export const DEFAULT_TITLE = 'Vesperun';

const STEAM_QUIT_POLLS = 40;
const STEAM_POLL_MS = 500;
const STEAM_SETTLE_MS = 1000;

// The view's own state; nothing of it is stored, and no other module reads it.
const home = {
  absent: new Set(), // commands the core answered as unknown; their buttons stay hidden
  // Steam: the last SteamStatus (null when unknown), its accounts ({id, name, added}),
  // the ids the player unticked (every account is ticked at first), and whether an
  // Add or Remove runs.
  steam: { status: null, accounts: [], unticked: new Set(), busy: false },
  // The message line's content: a text, optionally a link {go, key} beside it,
  // and its tone ("bad" for a failure, else empty).
  message: { text: '', link: null, tone: '' },
  // The pictures last drawn: a status brings them again every time (megabytes
  // of data URL), and handing the same ones to the page again costs it a
  // parse and a decode each time.
  drawnArt: { icon: undefined, background: undefined },
  starting: false, // a `play` is on its way: a second click does nothing
  stopAsked: false, // the player asked for a Stop since the last start: the coming exit is ours
  lastStartDebug: false, // the last start was a debug run: a crash of it already has its report
};

// ---- texts ---------------------------------------------------------------

export function gameTitle(install) {
  return install?.title || DEFAULT_TITLE;
}

/** "NPQR47213 · Version 01.03" (the title ID, then the game's version), "NPQR47213" without a version, empty without an install. */
export function titleIdLine(install) {
  if (!install)
    return '';
  if (!install.appVer)
    return TITLE_ID;
  return `${TITLE_ID} · ${t('home.version')} ${install.appVer}`;
}

/** The install record's build time (free text) as local date and time; text that is no date stays as written. */
export function builtAtText(builtAt) {
  const ms = Date.parse(builtAt);
  return Number.isNaN(ms) ? builtAt : formatDate(ms / 1000);
}

/** Build time, development checkout and port revision, those that apply, joined by " · ". */
export function buildLine(install) {
  if (!install)
    return '';
  const pieces = [];
  if (install.builtAt)
    pieces.push(`${t('home.builtAt')} ${builtAtText(install.builtAt)}`);
  if (install.layout === 'dev')
    pieces.push(t('home.devTree'));
  if (install.portCommit)
    pieces.push(`port ${install.portCommit}`);
  return pieces.join(' · ');
}

/**
 * The message after a successful `play`: {text, link} where link is the
 * place the game's record is one click away ("advanced:log", or the Debug
 * mode tab for a debug session). The backup texts bring their own leading space.
 */
export function startedMessage(started) {
  let text = t(started.report ? 'home.startedDiag' : 'home.started');
  if (started.backup)
    text += t('home.backedUp', { label: backupLabel(started.backup) });
  if (started.backupError)
    text += t('home.backupFailed', { e: started.backupError });
  return started.report
    ? { text, link: { go: 'advanced:diagnostics', key: 'home.openDebug' } }
    : { text, link: { go: 'advanced:log', key: 'home.viewLog' } };
}

/**
 * The message of a game exit ({text, link, tone}): a Stop says so; a game
 * ended by a signal crashed, which is said in the error tone with its log one
 * click away and a word on debug mode (or on its report, after a debug run);
 * any other exit names its code.
 */
export function exitMessage(payload, stopAsked, { debugRun = false } = {}) {
  const end = gameEnd(t, payload, stopAsked);
  if (end.how === 'stopped')
    return { text: t('home.stopped'), link: null, tone: '' };
  if (end.how === 'exited')
    return { text: t('home.exited', { code: end.code }), link: null, tone: '' };
  const hint = t(debugRun ? 'home.crashHintDebug' : 'home.crashHint');
  return {
    text: `${t('home.crashed', { signal: end.signal })} ${hint}`,
    link: { go: 'advanced:log', key: 'home.showLog' },
    tone: 'bad',
  };
}

/** A SaveInfo as {heading, detail, when}; null without a save. */
export function saveSummary(save) {
  if (!save)
    return null;
  return {
    heading: save.subtitle || save.title,
    detail: String(save.detail ?? '')
      .split('\n')
      .filter((line) => line !== '')
      .join(' · '),
    when: formatDate(save.modified),
  };
}

/** A debug run is live: the report info says so and the game runs. */
export function debugLive(page) {
  return page.reportInfo?.live === true && page.gameRunning;
}

function stateKey(page, install) {
  if (page.rebuildRunning)
    return 'home.st.rebuilding';
  if (page.gameRunning)
    return debugLive(page) ? 'home.st.diag' : 'home.st.running';
  if (install)
    return install.layout === 'dev' ? 'home.st.dev' : 'home.st.installed';
  return 'home.st.notInstalled';
}

/** Rows {label, value, tone} of the Status card; tone "ok" or "warn" for the game's state. */
export function statusRows(page) {
  const status = page.status ?? {};
  const install = status.install;
  const rows = [{
    label: t('home.st.state'),
    value: t(stateKey(page, install)),
    tone: install || page.gameRunning ? 'ok' : 'warn',
  }];
  if (install)
    rows.push({ label: t('home.st.titleId'), value: TITLE_ID });
  if (install?.appVer)
    rows.push({ label: t('home.st.version'), value: install.appVer });
  if (install?.builtAt)
    rows.push({ label: t('home.st.built'), value: builtAtText(install.builtAt) });
  if (install?.portCommit)
    rows.push({ label: t('home.st.port'), value: install.portCommit });
  rows.push({ label: t('home.st.folder'), value: shortenPath(status.installDir ?? '') });
  return rows;
}

// The systems whose Steam client the core knows how to find and change.
const STEAM_HOSTS = new Set(['macos', 'linux']);

/**
 * Which Steam buttons show: Steam must be usable (installed, a known system, an install).
 * They are disabled while one runs, or when the player ticked no account (`choice`, see steamChoice).
 */
export function steamButtons(steam, status, busy, choice = null) {
  const usable = steam?.available === true && steam?.installed === true &&
    STEAM_HOSTS.has(status?.os) && Boolean(status?.install);
  return {
    add: usable && steam.added < steam.users,
    remove: usable && steam.added > 0,
    disabled: busy || choice?.length === 0,
  };
}

/** The accounts Add and Remove act on: null for every one (none unticked), else the ticked ids. */
export function steamChoice(accounts, unticked) {
  const ticked = accounts.filter((account) => !unticked.has(account.id)).map((account) => account.id);
  return ticked.length === accounts.length ? null : ticked;
}

/** How an account is named on the page: the name Steam shows and its id, or the id alone. */
export function steamAccountLabel(account) {
  return account.name ? `${account.name} (${account.id})` : account.id;
}

/** The sentence about the player's own pictures Add left alone; empty when there were none. */
export function steamKeptText(kept) {
  if (!kept?.length)
    return '';
  const files = kept.map(({ account, file }) => t('steam.keptFile', { file, account })).join(', ');
  return t('steam.kept', { files });
}

/**
 * The update notice from the update state ({info, install}) and the page:
 * {shown, text, rebuild, install, restart, open, progress}; each button is
 * {shown, enabled}; progress is {width (null: indeterminate), text} or null.
 */
export function updateNotice(update, page) {
  const view = updateView(update, page);
  const running = update.install.state === 'running';
  return {
    shown: Boolean(update.info) && (view.banner.length > 0 || running),
    text: view.banner.join(' '),
    rebuild: view.rebuild,
    install: view.install,
    restart: view.restart,
    open: view.bannerOpen,
    progress: update.info ? view.progress : null,
  };
}

// ---- drawing ---------------------------------------------------------------

function drawMessage() {
  const { message } = home;
  const line = byId('home-msg');
  line.classList.toggle('bad', message.tone === 'bad');
  line.replaceChildren(message.text);
  if (message.link) {
    line.append(' ', el('button', { type: 'button', class: 'link', 'data-go': message.link.go, text: t(message.link.key) }));
  }
}

function say(text, link = null, tone = '') {
  home.message = { text, link, tone };
  drawMessage();
}

function drawArt(status) {
  const { drawnArt } = home;
  const cover = byId('cover');
  if (status.icon !== drawnArt.icon) {
    if (status.icon)
      cover.src = status.icon;
    else
      cover.removeAttribute('src');
    drawnArt.icon = status.icon;
  }
  show(cover, Boolean(status.icon));

  if (status.background !== drawnArt.background) {
    byId('hero-art').style.backgroundImage = status.background ? `url("${status.background}")` : '';
    drawnArt.background = status.background;
  }
  byId('hero').classList.toggle('no-art', !status.background);
}

function drawPlayButton(page) {
  const running = page.gameRunning;
  const button = byId('play');
  button.classList.toggle('stop', running);
  setKeyedText(byId('play-label'), running ? 'home.stop' : 'home.play');
  button.disabled = page.rebuildRunning || page.status?.hostSupported === false;
  show(byId('run-state'), running);
}

function drawLastSave(save) {
  const summary = saveSummary(save);
  const box = byId('save-info');
  if (!summary) {
    box.replaceChildren(el('p', { class: 'muted', text: t('home.noSave') }));
    return;
  }
  box.replaceChildren(
    el('strong', { class: 'save-heading', text: summary.heading }),
    el('div', { class: 'save-detail', text: summary.detail }),
    el('div', { class: 'save-when', text: summary.when }),
  );
}

/** Draws the Status card's list. */
export function drawStatusList(page) {
  const rows = statusRows(page).flatMap((row) => [
    el('dt', { text: row.label }),
    el('dd', { class: row.tone ?? '', text: row.value }),
  ]);
  byId('status-list').replaceChildren(...rows);
}

/** Draws what depends on the report info: the capture button and the status list. */
export function drawDebugState(page) {
  show(byId('hero-capture'), debugLive(page));
  drawStatusList(page);
}

/** Draws the Steam buttons from the last Steam status, and the accounts to tick when there is a choice. */
export function drawSteam(page) {
  const { steam } = home;
  const buttons = steamButtons(steam.status, page.status, steam.busy, steamChoice(steam.accounts, steam.unticked));
  for (const [id, shown] of [['steam-add', buttons.add], ['steam-remove', buttons.remove]]) {
    const node = byId(id);
    show(node, shown);
    node.disabled = buttons.disabled;
  }
  show(byId('steam-accounts'), steam.accounts.length > 1 && (buttons.add || buttons.remove));
  for (const box of byId('steam-accounts').querySelectorAll('input'))
    box.disabled = steam.busy;
}

// One tick box per account; a change redraws only the buttons, so the box keeps its focus.
function drawSteamAccounts(page) {
  const { steam } = home;
  const boxes = steam.accounts.map((account) => {
    const box = el('input', { type: 'checkbox', checked: !steam.unticked.has(account.id), 'data-account': account.id });
    box.addEventListener('change', () => {
      if (box.checked)
        steam.unticked.delete(account.id);
      else
        steam.unticked.add(account.id);
      drawSteam(page);
    });
    return el('label', { class: 'steam-account' }, box, steamAccountLabel(account));
  });
  const title = el('span', { class: 'muted', 'data-i18n': 'steam.accounts', text: t('steam.accounts') });
  byId('steam-accounts').replaceChildren(title, ...boxes);
}

/** Draws the update notice from the page's update state. */
export function drawUpdateNotice(page) {
  const notice = updateNotice(page.update, page);
  show(byId('home-update'), notice.shown);
  byId('home-update-text').textContent = page.update.restartError || notice.text;
  for (const name of ['rebuild', 'install', 'restart', 'open']) {
    const node = byId(`home-update-${name}`);
    show(node, notice[name].shown);
    node.disabled = !notice[name].enabled;
  }
  drawProgress(byId('home-update-progress'), byId('home-update-bar'), byId('home-update-progress-text'),
    notice.progress, byId('home-update-cancel'));
}

/**
 * The not-installed block's texts while a build runs: what it is doing and
 * how far, and a way to its progress; null when none runs.
 */
export function buildTexts(progress, translate) {
  if (!progress)
    return null;
  const where = progress.step ? ` · ${progress.step}` : '';
  return {
    title: translate('home.installing'),
    line: `${progress.percent}%${where}`,
    button: translate('home.showProgress'),
  };
}

function drawBuildProgress(page) {
  const texts = page.status?.install ? null : buildTexts(page.buildProgress ?? null, t);
  show(byId('home-build'), texts !== null);
  setKeyedOrText(byId('not-installed-title'), 'home.notInstalled', texts?.title);
  show(byId('not-installed-hint'), texts === null);
  setKeyedOrText(byId('go-install'), 'home.goInstall', texts?.button);
  byId('home-build-bar').style.width = `${texts ? page.buildProgress.percent : 0}%`;
  byId('home-build-text').textContent = texts?.line ?? '';
}

// A dictionary text that follows the language, or a text drawn here instead.
function setKeyedOrText(node, key, text) {
  if (text === undefined) {
    setKeyedText(node, key);
    return;
  }
  delete node.dataset.i18n;
  node.textContent = text;
}

/** Draws Home from the page's status; nothing before the first status. */
export function drawHome(page) {
  const status = page.status;
  if (!status)
    return;
  const install = status.install;

  show(byId('installed-actions'), Boolean(install));
  show(byId('not-installed'), !install);
  drawArt(status);
  byId('game-title').textContent = gameTitle(install);
  byId('game-id').textContent = titleIdLine(install);
  byId('game-meta').textContent = buildLine(install);
  drawPlayButton(page);
  drawShortcut(status);
  drawSteam(page);
  drawDebugState(page);
  show(byId('home-unsupported'), status.hostSupported === false);
  show(byId('go-install'), status.hostSupported === true);
  drawBuildProgress(page);
  drawUpdateNotice(page);
  drawLastSave(status.lastSave);
  // Without a save there is no folder worth opening yet.
  show(byId('open-saves'), Boolean(status.lastSave));
}

// ---- the game ----------------------------------------------------------------

async function refreshReportInfo(page) {
  page.reportInfo = await ask('report_info');
  drawDebugState(page);
}

/** Starts the game, normal or debug ({diagnostic}); shows the outcome in the message line. */
export async function startGame(page, { diagnostic = false } = {}) {
  // A second click while the first start is on its way does nothing.
  if (home.starting)
    return;
  home.starting = true;
  try {
    // The game reads the settings file: a change made just before Play goes first.
    await flushSave();
    const started = await invoke('play', { diagnostic });
    page.gameRunning = true;
    home.stopAsked = false;
    home.lastStartDebug = Boolean(started.report);
    const { gameLang, voiceLang, textLang } = page.settings ?? {};
    page.playLanguages = { gameLang, voiceLang, textLang };
    const shown = startedMessage(started);
    say(shown.text, shown.link);
    announceStarted();
  } catch (error) {
    say(errorText(error));
  } finally {
    home.starting = false;
  }
  drawHome(page);
  await refreshReportInfo(page);
}

async function stopGame() {
  // The game-running flag stays set: only "game-exit" clears it.
  home.stopAsked = true;
  try {
    await invoke('stop_game');
  } catch (error) {
    home.stopAsked = false;
    say(errorText(error));
  }
}

function onGameExit(page, payload) {
  page.gameRunning = false;
  const shown = exitMessage(payload, home.stopAsked, { debugRun: home.lastStartDebug });
  say(shown.text, shown.link, shown.tone);
  home.stopAsked = false;
  drawHome(page);
  refreshReportInfo(page);
  // The game may have written a save: the Last save card follows the status.
  refreshStatus();
}

// ---- links -----------------------------------------------------------------

async function openSaves(page) {
  const paths = await ask('log_paths');
  if (!paths)
    return;
  const save = page.status?.lastSave;
  await reveal(save ? save.folder : paths.saves, say);
}

async function openLog() {
  const paths = await ask('log_paths');
  if (paths)
    await reveal(paths.game, say);
}

function goToSaves() {
  goTo('game');
  byId('saves-section')?.scrollIntoView({ behavior: 'smooth', block: 'start' });
}

/** The Play-shortcut link: packaged apps only, in the host's words (Desktop on macOS, desktop on Linux). */
function drawShortcut(status) {
  const button = byId('make-shortcut');
  const linux = status.os === 'linux';
  button.dataset.i18n = linux ? 'home.shortcutLinux' : 'home.shortcut';
  button.dataset.i18nTitle = linux ? 'home.shortcutHintLinux' : 'home.shortcutHint';
  button.textContent = t(button.dataset.i18n);
  button.title = t(button.dataset.i18nTitle);
  show(button, Boolean(status.appBundle) && Boolean(status.install) && !home.absent.has('create_play_shortcut'));
}

async function makeShortcut(page) {
  const button = byId('make-shortcut');
  button.disabled = true;
  try {
    const path = await invoke('create_play_shortcut');
    say(t('home.shortcutDone', { path }));
  } catch (error) {
    if (isUnknownCommand(error)) {
      home.absent.add('create_play_shortcut');
      drawHome(page);
    } else {
      say(t('home.shortcutFailed', { e: errorText(error) }));
    }
  }
  button.disabled = false;
}

// ---- Steam -------------------------------------------------------------------

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function steamRunning() {
  const status = await ask('steam_status');
  return status?.running === true;
}

// Steam rewrites its lists when it quits, so it must be closed before we change
// them. True when it is closed (or was closed on request).
async function steamClosed(tell) {
  if (!(await steamRunning()))
    return true;
  const quit = await confirmDialog(t('steam.quitAsk'), {
    title: 'Steam',
    kind: 'warning',
    okLabel: t('steam.quit'),
    cancelLabel: t('install.cancel'),
  });
  if (!quit) {
    tell(t('steam.running'));
    return false;
  }
  tell(t('steam.quitting'));
  await ask('steam_quit');
  for (let poll = 0; poll < STEAM_QUIT_POLLS; poll++) {
    await sleep(STEAM_POLL_MS);
    if (!(await steamRunning())) {
      await sleep(STEAM_SETTLE_MS);
      return true;
    }
  }
  tell(t('steam.quitFailed'));
  return false;
}

/**
 * Adds the game to Steam or removes it ("add" or "remove") once Steam is closed, in the
 * `accounts` given (ids; null: every account); outcomes go to `tell`.
 */
export async function changeSteam(kind, tell, accounts = null) {
  if (!(await steamClosed(tell)))
    return;
  const args = accounts ? { accounts } : {};
  try {
    if (kind === 'add') {
      const added = await invoke('steam_add', args);
      const notes = [added.art === false ? t('steam.noArt') : '', steamKeptText(added.kept)];
      tell([t('steam.added', { n: added.users }), ...notes.filter(Boolean)].join(' '));
    } else {
      const changed = await invoke('steam_remove', args);
      tell(t(changed !== 0 ? 'steam.removed' : 'steam.notThere'));
    }
  } catch (error) {
    const text = errorText(error);
    tell(text === 'steam-running' ? t('steam.running') : t('steam.failed', { e: text }));
  }
}

async function refreshSteam(page) {
  home.steam.status = await ask('steam_status');
  home.steam.accounts = (await ask('steam_accounts')) ?? [];
  drawSteamAccounts(page);
  drawSteam(page);
}

async function onSteam(page, kind) {
  const { steam } = home;
  if (steam.busy)
    return;
  const choice = steamChoice(steam.accounts, steam.unticked);
  if (kind === 'add') {
    // The question names the machine in the host's words, or the accounts ticked.
    const names = steam.accounts.filter((account) => choice?.includes(account.id)).map(steamAccountLabel);
    const question = choice ? t('steam.confirmAddChosen', { names: names.join(', ') })
      : t(page.status?.os === 'linux' ? 'steam.confirmAddLinux' : 'steam.confirmAdd');
    const yes = await confirmDialog(question, {
      title: t('steam.add'),
      kind: 'info',
      okLabel: t('steam.add'),
      cancelLabel: t('install.cancel'),
    });
    if (!yes)
      return;
  }
  steam.busy = true;
  drawSteam(page);
  try {
    await changeSteam(kind, say, choice);
  } finally {
    steam.busy = false;
    await refreshSteam(page);
  }
}

// ---- hooks -------------------------------------------------------------------

function bindView(page) {
  listen('game-exit', (payload) => onGameExit(page, payload));

  byId('play').addEventListener('click', () => {
    if (page.gameRunning)
      stopGame();
    else
      startGame(page, { diagnostic: false });
  });
  byId('hero-capture').addEventListener('click', captureFrame);
  byId('go-saves').addEventListener('click', goToSaves);
  byId('open-saves').addEventListener('click', () => openSaves(page));
  byId('open-log').addEventListener('click', openLog);
  byId('make-shortcut').addEventListener('click', () => makeShortcut(page));
  byId('steam-add').addEventListener('click', () => onSteam(page, 'add'));
  byId('steam-remove').addEventListener('click', () => onSteam(page, 'remove'));

  byId('home-update-rebuild').addEventListener('click', () => rebuildGame());
  byId('home-update-install').addEventListener('click', () => installUpdate(page));
  byId('home-update-cancel').addEventListener('click', () => cancelUpdate(page));
  byId('home-update-restart').addEventListener('click', () => restartApp(page));
  byId('home-update-open').addEventListener('click', () => openRelease(page, say));
}

function bindQuickSettings() {
  bindSelect('q-display', 'windowMode');
  bindSelect('q-upscale', 'upscale');
  bindSwitch('q-vsync', 'vsync');
  bindSwitch('q-fps', 'showFps');
}

export default {
  name: 'home',
  bind: bindView,
  setup: bindQuickSettings,
  redraw: drawHome,
  status(page) {
    drawHome(page);
    refreshSteam(page);
  },
  update: drawUpdateNotice,
  buildProgress: drawBuildProgress,
  play: startGame,
  captured(page, text) {
    say(text);
    drawDebugState(page);
  },
};
