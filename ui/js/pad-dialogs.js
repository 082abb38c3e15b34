// The page's own yes/no box, folder and file choosers and save dialog, for
// the game controller. A pad never reaches the window's native dialogs, so
// while it is the hand in use (input-source.js) every yes/no question, folder
// or file picker and save dialog of the page (bridge.js) comes here; the
// mouse and keyboard keep the native ones. The box opens on the safe answer.
// The folder chooser offers the folders the launcher knows, the copy of the
// game RPCS3 holds, and a browser of this computer's folders (list_folders);
// the save dialog is that browser with a name field (save-name.js) and opens
// on Save with the name proposed, so A alone accepts it. All are one modal
// <dialog>, so the rest of the page is out of reach meanwhile; the pad moves
// inside it (pad-nav.js) and its B, like Escape, is the dialog's "cancel":
// one step back.
// Hooks: see shell.js.
import { answerDialogsWith, errorText, invoke } from './bridge.js';
import { el } from './dom.js';
import { padInUse } from './input-source.js';
import { nameProblem, savedName, saveStart, takenBy } from './save-name.js';
import { t } from './shell.js';

// ---- pure logic ------------------------------------------------------------

/** The texts of a yes/no box's buttons: the caller's labels, else Yes and No in the page's language. */
export function confirmLabels({ okLabel, cancelLabel } = {}, translate = t) {
  return { ok: okLabel ?? translate('ui.yes'), cancel: cancelLabel ?? translate('ui.no') };
}

/** The folder above `path` ("/a/b" gives "/a", "/a" gives "/"); null at the top. */
export function parentFolder(path) {
  const trimmed = String(path).replace(/\/+$/, '');
  const cut = trimmed.lastIndexOf('/');
  if (trimmed === '' || cut < 0)
    return null;
  return cut === 0 ? '/' : trimmed.slice(0, cut);
}

/** The folder `name` inside `path`. */
export function childFolder(path, name) {
  return path.endsWith('/') ? `${path}${name}` : `${path}/${name}`;
}

// Files the pickers' fields may hold instead of a folder.
const FILE_PATH = /\.(pkg|pup)$/i;

/**
 * The folders the chooser offers before any browsing, each {key, path}, key
 * naming what it is: the folder chosen now, the copy RPCS3 holds, the game
 * folders, install folder and firmware folder of the settings (the status's
 * install folder when the settings have none), and the default install
 * folder. Files and repeats are left out; the first name of a folder wins.
 */
export function knownFolders({ current, rpcs3, settings, status } = {}) {
  const entries = [
    ['chooser.current', current],
    ['chooser.rpcs3', rpcs3],
    ...(settings?.gamePaths ?? []).map((path) => ['install.game', path]),
    ['install.out', settings?.installDir || status?.installDir],
    ['install.firmware', settings?.firmwarePath],
    ['chooser.defaultInstall', status?.defaultInstallDir],
  ];
  const seen = new Set();
  const folders = [];
  for (const [key, raw] of entries) {
    const path = typeof raw === 'string' ? raw.trim() : '';
    if (!path || FILE_PATH.test(path) || seen.has(path))
      continue;
    seen.add(path);
    folders.push({ key, path });
  }
  return folders;
}

// ---- the dialog --------------------------------------------------------------

// The dialog's own state; no other module reads it.
const own = {
  dialog: null, // the one <dialog>, made by bind()
  asking: null, // the question being asked: {resolve, cancelled (its answer when called off), back()}
};

function finish(answer) {
  const done = own.asking;
  own.asking = null;
  if (own.dialog.open)
    own.dialog.close();
  done?.resolve(answer);
}

function createDialog() {
  own.dialog = el('dialog', { id: 'pad-dialog', class: 'pad-dialog', 'aria-labelledby': 'pad-dialog-title' });
  // B on the pad and Escape: one step back, which the question decides.
  own.dialog.addEventListener('cancel', (event) => {
    event.preventDefault();
    own.asking?.back();
  });
  // Closed by the browser itself (a second Escape): called off. The event
  // comes a task later, so a dialog open again by then holds a newer question.
  own.dialog.addEventListener('close', () => {
    if (own.asking && !own.dialog.open)
      finish(own.asking.cancelled);
  });
  document.body.append(own.dialog);
}

/** Shows the dialog with `children`, focusing `focus`. */
function draw(kind, children, focus) {
  own.dialog.className = `pad-dialog ${kind}`;
  own.dialog.replaceChildren(...children);
  if (!own.dialog.open)
    own.dialog.showModal();
  focus?.focus({ focusVisible: true });
}

function ask(cancelled, start) {
  if (own.asking)
    finish(own.asking.cancelled);
  return new Promise((resolve) => {
    own.asking = { resolve, cancelled, back: () => finish(cancelled) };
    start(own.asking);
  });
}

function heading(text) {
  return el('h2', { id: 'pad-dialog-title', class: 'pad-dialog-title', text });
}

// A button of the dialog; `action` names it for the page's tests and styles.
function button(action, text, onclick, extra = '') {
  return el('button', { type: 'button', class: `btn ${extra}`.trim(), text, onclick, 'data-action': action });
}

// ---- yes/no ------------------------------------------------------------------

// Draws a yes/no question in the dialog, on No; B is No too.
function drawConfirm(question, { title, kind, okLabel, cancelLabel }, onYes, onNo) {
  const labels = confirmLabels({ okLabel, cancelLabel });
  own.asking.back = onNo;
  const no = button('no', labels.cancel, onNo);
  const yes = button('yes', labels.ok, onYes, kind === 'warning' ? 'btn-warn' : 'btn-primary');
  draw(`pad-confirm kind-${kind}`, [
    ...(title ? [heading(title)] : []),
    el('p', { class: 'pad-dialog-text', text: question }),
    el('div', { class: 'pad-dialog-actions' }, no, yes),
  ], no);
}

function confirmBox(question, options) {
  return ask(false, () => drawConfirm(question, options, () => finish(true), () => finish(false)));
}

// ---- folders -------------------------------------------------------------------

function knownButton({ key, path }) {
  const node = el('button', { type: 'button', class: 'pad-folder', onclick: () => finish(path) },
    el('strong', { text: t(key) }), el('code', { text: path }));
  node.dataset.path = path;
  return node;
}

// One column of full-width rows, so up and down on the pad walk through all of them.
function row(action, text, onclick, detail = '') {
  return el('button', { type: 'button', class: `pad-folder pad-${action}`, onclick, 'data-action': action },
    el('strong', { text }), ...(detail ? [el('code', { text: detail })] : []));
}

function drawPlaces(chooser) {
  own.asking.back = () => finish(null);
  const { page } = chooser;
  const known = knownFolders({
    current: chooser.defaultPath, rpcs3: chooser.rpcs3, settings: page.settings, status: page.status,
  });
  const browse = row('browse', t('chooser.browse'), () => browseTo(chooser, chooser.defaultPath, true));
  draw('pad-chooser', [
    heading(chooser.title || t('chooser.title')),
    el('p', { class: 'pad-dialog-label', text: t(known.length ? 'chooser.known' : 'chooser.none') }),
    el('div', { class: 'pad-folder-list' }, ...known.map(knownButton), browse),
    el('div', { class: 'pad-dialog-actions' }, button('cancel', t('install.cancel'), () => finish(null))),
  ], known.length ? null : browse);
  if (known.length)
    own.dialog.querySelector('[data-path]')?.focus({ focusVisible: true });
}

function folderButton(chooser, path, name) {
  const node = el('button', { type: 'button', class: 'pad-folder', onclick: () => browseTo(chooser, childFolder(path, name)) },
    el('span', { class: 'pad-folder-name', text: name }));
  node.dataset.folder = name;
  return node;
}

function fileButton(path, name) {
  const node = el('button', { type: 'button', class: 'pad-folder pad-file', onclick: () => finish(childFolder(path, name)) },
    el('span', { class: 'pad-folder-name', text: name }));
  node.dataset.file = name;
  return node;
}

function drawFolder(chooser, listing, error) {
  // A file chooser has no places to go back to: back is called off.
  const choosingFiles = Boolean(chooser.extensions);
  own.asking.back = choosingFiles ? () => finish(null) : () => drawPlaces(chooser);
  const pick = choosingFiles ? null : button('pick', t('chooser.pick'), () => finish(listing.path), 'btn-primary pad-pick');
  const parent = parentFolder(listing.path);
  const rows = listing.folders.map((name) => folderButton(chooser, listing.path, name));
  const files = (listing.files ?? []).map((name) => fileButton(listing.path, name));
  if (parent)
    rows.unshift(row('up', t('chooser.up'), () => browseTo(chooser, parent), parent));
  const empty = listing.folders.length + files.length === 0;
  draw('pad-chooser', [
    heading(chooser.title || t(choosingFiles ? 'chooser.fileTitle' : 'chooser.title')),
    el('code', { class: 'pad-dialog-path', text: listing.path }),
    ...(error ? [el('p', { class: 'error-text', text: error })] : []),
    ...(pick ? [pick] : []),
    el('div', { class: 'pad-folder-list pad-folder-scroll' }, ...rows, ...files),
    ...(empty ? [el('p', { class: 'muted', text: t(choosingFiles ? 'chooser.noFiles' : 'chooser.empty') })] : []),
    el('div', { class: 'pad-dialog-actions' }, choosingFiles
      ? button('cancel', t('install.cancel'), () => finish(null))
      : button('back', t('chooser.back'), () => drawPlaces(chooser))),
  ], files[0] ?? rows.find((node) => node.dataset.folder) ?? pick ?? rows[0]);
}

/**
 * Shows the folders inside `path` (the home folder when none). A folder that
 * cannot be listed keeps the last listing with the reason; on the way in
 * (`start`), the home folder is shown instead.
 */
async function browseTo(chooser, path, start = false) {
  const question = own.asking;
  let listing;
  let error = '';
  try {
    listing = await invoke('list_folders', listArgs(chooser, path));
  } catch (failure) {
    error = errorText(failure);
    listing = start ? await invoke('list_folders', listArgs(chooser, null)).catch(() => null) : chooser.listing;
  }
  if (own.asking !== question)
    return;
  if (!listing) {
    // A chooser of files has no places to fall back on.
    if (chooser.extensions)
      drawUnlisted(chooser, error);
    else
      drawPlaces(chooser);
    return;
  }
  chooser.listing = listing;
  if (chooser.save)
    drawSave(chooser, listing, { error });
  else
    drawFolder(chooser, listing, error);
}

// Not even the home folder could be listed: the reason, and Cancel.
function drawUnlisted(chooser, error) {
  own.asking.back = () => finish(null);
  const cancel = button('cancel', t('install.cancel'), () => finish(null));
  draw('pad-chooser', [
    heading(chooser.title || t(chooser.save ? 'chooser.saveTitle' : 'chooser.fileTitle')),
    el('p', { class: 'error-text', text: error }),
    el('div', { class: 'pad-dialog-actions' }, cancel),
  ], cancel);
}

// What list_folders is asked: the folder (home when none) and, for a file chooser, the extensions.
export function listArgs(chooser, path) {
  return { ...(path ? { path } : {}), ...(chooser.extensions ? { extensions: chooser.extensions } : {}) };
}

/** Where a file chooser opens: the folder of the file named before, else the home folder. */
export function fileStart(defaultPath) {
  return defaultPath ? parentFolder(defaultPath) : null;
}

// A single file of the given extensions: the folder browser with the files
// in it, opening where the file named before lies.
async function fileChooser({ title, defaultPath, extensions }) {
  const chooser = { title, defaultPath, extensions, listing: null };
  return ask(null, () => browseTo(chooser, fileStart(defaultPath), true));
}

// The folder chooser offers the folders the page state knows (knownFolders).
async function folderChooser(page, { title, defaultPath }) {
  const found = await invoke('detect_rpcs3').catch(() => null);
  const chooser = { page, title, defaultPath, rpcs3: found?.gameDir ?? null, listing: null };
  return ask(null, () => drawPlaces(chooser));
}

// ---- save as -------------------------------------------------------------------

function saveFileButton(chooser, listing, name) {
  const node = el('button', {
    type: 'button', class: 'pad-folder pad-file',
    onclick: () => {
      chooser.name = name;
      drawSave(chooser, listing);
    },
  }, el('span', { class: 'pad-folder-name', text: name }));
  node.dataset.file = name;
  return node;
}

/**
 * The save dialog in `listing`'s folder: the name field and Save, then the
 * folders to go to and the files of the dialog's kind (A on one takes its
 * name). `error`: why the last folder asked for is not shown; `problem`: what
 * is wrong with the name; `focus`: "name" for the field, else Save.
 */
function drawSave(chooser, listing, { error = '', problem = '', focus = 'save' } = {}) {
  own.asking.back = () => finish(null);
  const field = el('input', {
    type: 'text', id: 'pad-save-name', class: 'pad-save-name', value: chooser.name, spellcheck: false, autocomplete: 'off',
    'aria-invalid': problem ? 'true' : 'false', ...(problem ? { 'aria-describedby': 'pad-save-problem' } : {}),
  });
  field.addEventListener('input', () => {
    chooser.name = field.value;
  });
  field.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter')
      return;
    event.preventDefault();
    saveIn(chooser, listing);
  });
  const save = button('save', t('chooser.save'), () => saveIn(chooser, listing), 'btn-primary');
  const parent = parentFolder(listing.path);
  const rows = listing.folders.map((name) => folderButton(chooser, listing.path, name));
  if (parent)
    rows.unshift(row('up', t('chooser.up'), () => browseTo(chooser, parent), parent));
  const files = (listing.files ?? []).map((name) => saveFileButton(chooser, listing, name));
  draw('pad-chooser pad-save', [
    heading(chooser.title || t('chooser.saveTitle')),
    el('code', { class: 'pad-dialog-path', text: listing.path }),
    ...(error ? [el('p', { class: 'error-text', text: error })] : []),
    el('label', { class: 'pad-dialog-label', htmlFor: 'pad-save-name', text: t('chooser.name') }),
    el('div', { class: 'pad-save-row' }, field, save),
    ...(problem ? [el('p', { id: 'pad-save-problem', class: 'error-text', role: 'alert', text: problem })] : []),
    el('div', { class: 'pad-folder-list pad-folder-scroll' }, ...rows, ...files),
    el('div', { class: 'pad-dialog-actions' }, button('cancel', t('install.cancel'), () => finish(null))),
  ], focus === 'name' ? field : save);
}

// Save: the folder is looked at again (a file may have come since it was
// listed); a name taken by a file is replaced only after a Yes.
async function saveIn(chooser, listing) {
  const problem = nameProblem(chooser.name);
  if (problem) {
    drawSave(chooser, listing, { problem: t(problem), focus: 'name' });
    return;
  }
  const name = savedName(chooser.name, chooser.extensions);
  const question = own.asking;
  // Gone by the answer: the dialog closed, another folder shown, or an earlier press answered.
  const stale = () => own.asking !== question || chooser.listing !== listing;
  let fresh;
  try {
    fresh = await invoke('list_folders', listArgs(chooser, listing.path));
  } catch (failure) {
    if (!stale())
      drawSave(chooser, listing, { error: errorText(failure) });
    return;
  }
  if (stale())
    return;
  chooser.listing = fresh;
  const path = childFolder(fresh.path, name);
  const taken = takenBy(fresh, name);
  if (!taken) {
    finish(path);
    return;
  }
  if (taken.kind === 'folder') {
    drawSave(chooser, fresh, { problem: t('chooser.nameFolder', { name: taken.name }), focus: 'name' });
    return;
  }
  drawConfirm(t('chooser.replace', { name: taken.name }), { title: t('chooser.replaceTitle'), kind: 'warning' },
    () => finish(path), () => drawSave(chooser, fresh, { focus: 'name' }));
}

// A file of the given extensions to write: opens in the folder of the path
// proposed (the home folder for a bare name), with its name in the field.
function saveChooser({ title, defaultPath, extensions }) {
  const start = saveStart(defaultPath);
  const chooser = { title, extensions, save: true, name: start.name, listing: null };
  return ask(null, () => browseTo(chooser, start.folder, true));
}

export default {
  name: 'pad-dialogs',

  bind(page) {
    createDialog();
    answerDialogsWith({
      confirm: (question, options) => (padInUse() ? confirmBox(question, options) : null),
      folder: (options) => (padInUse() ? folderChooser(page, options) : null),
      file: (options) => (padInUse() ? fileChooser(options) : null),
      save: (options) => (padInUse() ? saveChooser(options) : null),
    });
  },
};
