// The Game view (view-game): the game's languages, community patches, texture
// packs, trophies, audio, the install folder, and the save manager with its
// backups.
// The functions that turn the overview into texts and choices are exported
// and tested on their own; the rest draws them and runs the save commands.
import { confirmDialog, errorText, invoke, listen, openDialog, saveDialog } from './bridge.js';
import { byId, el, show } from './dom.js';
import { bindSelect, refreshControls } from './settings-bind.js';
import { flushSave, formatDate, page as pageState, play, scheduleSave, t } from './shell.js';

// The languages the game knows: code in the settings, the game's file name,
// and the name shown on a Portuguese and on an English page.
export const GAME_LANGUAGES = [
  ['pt', 'brazilian', 'Português (Brasil)', 'Portuguese (Brazil)'],
  ['pt-pt', 'portuguese', 'Português (Portugal)', 'Portuguese (Portugal)'],
  ['en', 'english', 'Inglês (EUA)', 'English (US)'],
  ['en-gb', 'british', 'Inglês (Reino Unido)', 'English (UK)'],
  ['es', 'latino', 'Espanhol (América Latina)', 'Spanish (Latin America)'],
  ['es-es', 'spanish', 'Espanhol (Espanha)', 'Spanish (Spain)'],
  ['fr', 'french', 'Francês', 'French'],
  ['de', 'german', 'Alemão', 'German'],
  ['it', 'italian', 'Italiano', 'Italian'],
  ['nl', 'dutch', 'Holandês', 'Dutch'],
  ['pl', 'polish', 'Polonês', 'Polish'],
  ['ru', 'russian', 'Russo', 'Russian'],
  ['tr', 'turkish', 'Turco', 'Turkish'],
  ['ja', 'japanese', 'Japonês', 'Japanese'],
  ['ko', 'korean', 'Coreano (legendas)', 'Korean (subtitles)'],
  ['zh-t', 'chinese', 'Chinês tradicional (legendas)', 'Chinese, traditional (subtitles)'],
].map(([code, file, pt, en]) => ({ code, file, names: { 'pt-BR': pt, en } }));

/**
 * Options of the game-language select: every language, less those the copy's
 * text list (when it has one) lacks, though the current code always stays.
 */
export function gameLanguageOptions(textFiles, current, lang) {
  const files = textFiles ?? [];
  return GAME_LANGUAGES
    .filter((row) => files.length === 0 || files.includes(row.file) || row.code === current)
    .map((row) => ({ value: row.code, label: `${row.names[lang]} (${row.code})` }));
}

/** The name of a language file on a page in `lang`; the file name itself when the table lacks it. */
export function fileLabel(file, lang) {
  return GAME_LANGUAGES.find((row) => row.file === file)?.names[lang] ?? file;
}

/** Options of a voice or subtitle select: "same as the game", each file of the list, and the current value when the list lacks it. */
export function fileLanguageOptions(files, current, lang, sameLabel) {
  const list = [...(files ?? [])];
  if (current && !list.includes(current))
    list.push(current);
  return [{ value: '', label: sameLabel }, ...list.map((file) => ({ value: file, label: fileLabel(file, lang) }))];
}

/** The languages of `settings` as one text, "game|voice|text". */
export function languageTriple(languages) {
  return [languages?.gameLang ?? '', languages?.voiceLang ?? '', languages?.textLang ?? ''].join('|');
}

/** The restart row shows while the game runs with other languages than those of the last Play. */
export function restartWanted(page) {
  return page.gameRunning === true && page.playLanguages !== null && page.playLanguages !== undefined &&
    languageTriple(page.settings) !== languageTriple(page.playLanguages);
}

/** The patch list with `name` turned on (added once, at the end) or off. */
export function togglePatch(patches, name, on) {
  const rest = (patches ?? []).filter((each) => each !== name);
  return on ? [...rest, name] : rest;
}

/**
 * The texture pack rows: the enabled packs (names of `mods` found in the
 * listing, in `mods` order) first, then the others in listing order.
 */
export function modRows(mods, packs) {
  const list = packs ?? [];
  const enabled = [];
  for (const name of mods ?? []) {
    const pack = list.find((each) => each.name === name);
    if (pack && !enabled.includes(pack))
      enabled.push(pack);
  }
  const rows = enabled.map((pack) => ({ pack, enabled: true }));
  for (const pack of list) {
    if (!enabled.includes(pack))
      rows.push({ pack, enabled: false });
  }
  return rows;
}

/** The enabled pack names after a change; names missing from the listing are dropped. */
export function changeMods(mods, packs, name, change) {
  const enabled = modRows(mods, packs).filter((row) => row.enabled).map((row) => row.pack.name);
  const at = enabled.indexOf(name);
  if (change === 'on' && at < 0)
    enabled.push(name);
  if (change === 'off' && at >= 0)
    enabled.splice(at, 1);
  const other = change === 'up' ? at - 1 : change === 'down' ? at + 1 : -1;
  if (at >= 0 && other >= 0 && other < enabled.length)
    [enabled[at], enabled[other]] = [enabled[other], enabled[at]];
  return enabled;
}

/** Trophies in the order shown: unlocked first, then by id. */
export function sortTrophies(trophies) {
  const unlocked = (trophy) => (Number(trophy.unlockedAt) > 0 ? 0 : 1);
  return [...(trophies ?? [])].sort((a, b) => unlocked(a) - unlocked(b) || a.id - b.id);
}

/** Counts for the trophy summary. */
export function trophyCounts(trophies) {
  const list = trophies ?? [];
  return { got: list.filter((trophy) => Number(trophy.unlockedAt) > 0).length, total: list.length };
}

const GRADES = { P: 'trophies.platinum', G: 'trophies.gold', S: 'trophies.silver', B: 'trophies.bronze' };

/** The label of a grade letter; an unknown letter as it is. */
export function gradeText(grade, translate) {
  return GRADES[grade] ? translate(GRADES[grade]) : grade;
}

/** The audio select's options: system default, each output, and a stored device that is not connected. */
export function audioOptions(outputs, current, defaultLabel, missingLabel) {
  const list = outputs ?? [];
  const options = [{ value: '', label: defaultLabel }, ...list.map((name) => ({ value: name, label: name }))];
  if (current && !list.includes(current))
    options.push({ value: current, label: missingLabel(current) });
  return options;
}

export const PORT_USER = '00000001';
export const KEEP_DEFAULT = 10;
const ZIP_FILTER = { name: 'ZIP', extensions: ['zip'] };
const ZIP_OPEN_FILTER = { name: 'ZIP', extensions: ['zip', 'ZIP'] };

/** The RPCS3 user to show: the current one while it exists, else 00000001, else the first, else null. */
export function pickUser(users, current) {
  const list = users ?? [];
  if (current && list.includes(current))
    return current;
  if (list.includes(PORT_USER))
    return PORT_USER;
  return list[0] ?? null;
}

/** Bytes as "N KB" (at least 1) below 1 MiB, else "N.N MB". */
export function slotSize(bytes) {
  const value = Number(bytes) || 0;
  if (value < 1048576)
    return `${Math.max(1, Math.round(value / 1024))} KB`;
  return `${(value / 1048576).toFixed(1)} MB`;
}

/** A slot's heading: its subtitle, else its title, else its folder name. */
export function slotHeading(slot) {
  return slot.subtitle || slot.title || slot.name;
}

/** The slots of one RPCS3 user. */
export function userSlots(overview, user) {
  return (overview?.rpcs3 ?? []).filter((slot) => slot.user === user);
}

/**
 * How a slot compares with its namesake among `others`:
 * {key, style} with key one of saves.only, saves.same, saves.newer, saves.older.
 */
export function compareSlot(slot, others) {
  const twin = others.find((other) => other.name === slot.name);
  if (!twin)
    return { key: 'saves.only', style: 'warn' };
  if (slot.stateHash && slot.stateHash === twin.stateHash)
    return { key: 'saves.same', style: '' };
  if (Number(slot.modified) >= Number(twin.modified))
    return { key: 'saves.newer', style: 'accent' };
  return { key: 'saves.older', style: 'muted' };
}

/** The keep field's text as a count of backups: a number, rounded, 0..100; 0 when not a number. */
export function parseKeep(text) {
  const value = Number(text);
  if (!Number.isFinite(value))
    return 0;
  return Math.min(100, Math.max(0, Math.round(value)));
}

/** The proposed file name of a .zip export: vesperun1-saves-YYYY-MM-DD.zip (UTC). */
export function exportFileName(now = new Date()) {
  return `vesperun1-saves-${now.toISOString().slice(0, 10)}.zip`;
}

/** A backup's slot labels: the backup's label for a slot, else the slot's folder name. */
export function backupLabels(backup) {
  const labels = backup.labels ?? {};
  return (backup.slots ?? []).map((slot) => labels[slot] || slot);
}

/** The text of a backup's reason; a reason without a text is shown as it is. */
export function reasonText(reason, translate) {
  const key = `saves.reason.${reason}`;
  const text = translate(key);
  return text === key ? reason : text;
}

/** The message of a copy or restore Report: the slots written, then the safety backup's id when there is one. */
export function reportMessage(report, doneKey, translate) {
  const parts = [translate(doneKey, { slots: (report?.slots ?? []).join(', ') })];
  if (report?.backup)
    parts.push(translate('saves.doneSafety', { id: report.backup.id }));
  return parts.join(' ');
}

/** Joins a folder and a name with one slash. */
export function joinPath(dir, name) {
  return `${String(dir).replace(/\/+$/, '')}/${name}`;
}

// ---- the save manager --------------------------------------------------------

const saves = {
  overview: null,
  user: null,
  busy: false,
  message: null, // {text, style}
};

const locked = () => saves.busy || saves.overview?.gameRunning === true;

async function loadOverview() {
  try {
    saves.overview = await invoke('saves_overview');
  } catch (error) {
    saves.overview = null;
    saves.message = { text: errorText(error), style: 'bad' };
  }
  saves.user = pickUser(saves.overview?.rpcs3Users, saves.user);
  drawSaves();
}

/** Runs one save operation at a time; `work` returns the message, or undefined when it was called off. */
async function operate(work) {
  if (saves.busy)
    return;
  saves.busy = true;
  drawSaves();
  try {
    const text = await work();
    if (text !== undefined)
      saves.message = { text, style: 'ok' };
  } catch (error) {
    saves.message = { text: errorText(error), style: 'bad' };
  }
  saves.busy = false;
  await loadOverview();
}

function confirmSaves(question) {
  return confirmDialog(question, { title: t('saves.confirm'), kind: 'warning' });
}

function backupMessage(result) {
  return result ? t('saves.doneBackup', { id: result.id }) : t('saves.doneNothing');
}

function backUp(side, user, slot) {
  operate(async () => backupMessage(await invoke('saves_backup', { side, user, slot })));
}

function exportZip(slots) {
  operate(async () => {
    const dest = await saveDialog({ defaultPath: exportFileName(), filters: [ZIP_FILTER] });
    if (!dest)
      return undefined;
    const file = await invoke('saves_export_zip', { slots, dest });
    return t('saves.doneExported', { file });
  });
}

function importZip() {
  operate(async () => {
    const path = await openDialog({ filters: [ZIP_OPEN_FILTER] });
    if (!path || !(await confirmSaves(t('saves.askImportZip', { file: path }))))
      return undefined;
    return reportMessage(await invoke('saves_import_zip', { path }), 'saves.doneCopied', t);
  });
}

function copyToRpcs3(slot) {
  operate(async () => {
    const user = saves.user;
    let question = t('saves.askToRpcs3', { slot: slot.subtitle || slot.name, user });
    if (saves.overview?.rpcs3Running)
      question += `\n\n${t('saves.rpcs3Open')}`;
    if (!(await confirmSaves(question)))
      return undefined;
    return reportMessage(await invoke('saves_export_rpcs3', { slot: slot.name, user }), 'saves.doneCopied', t);
  });
}

function copyToPort(slot) {
  operate(async () => {
    if (!(await confirmSaves(t('saves.askToPort', { slot: slot.subtitle || slot.name, user: slot.user }))))
      return undefined;
    return reportMessage(await invoke('saves_import_rpcs3', { user: slot.user, slot: slot.name }), 'saves.doneCopied', t);
  });
}

function deleteSlot(slot) {
  operate(async () => {
    const side = t(slot.side === 'port' ? 'saves.port' : 'saves.rpcs3');
    if (!(await confirmSaves(t('saves.askDelete', { slot: slot.subtitle || slot.name, side }))))
      return undefined;
    const result = await invoke('saves_delete_slot', { side: slot.side, user: slot.user, slot: slot.name });
    return t('saves.doneDeleted', { id: result?.id ?? '' });
  });
}

function restoreBackup(backup) {
  operate(async () => {
    const question = t('saves.askRestore', { date: formatDate(backup.created), slots: backupLabels(backup).join(', ') });
    if (!(await confirmSaves(question)))
      return undefined;
    return reportMessage(await invoke('saves_restore', { id: backup.id, slot: null }), 'saves.doneRestored', t);
  });
}

function deleteBackup(backup) {
  operate(async () => {
    if (!(await confirmSaves(t('saves.askDeleteBackup', { date: formatDate(backup.created) }))))
      return undefined;
    await invoke('saves_delete_backup', { id: backup.id });
    return t('saves.doneDeletedBackup');
  });
}

function reveal(path) {
  if (path)
    invoke('reveal', { path }).catch((error) => console.error(errorText(error)));
}

function button(key, onClick, { style = '', disabled = false } = {}) {
  const node = el('button', { type: 'button', class: `btn ${style}`.trim(), text: t(key), disabled });
  node.addEventListener('click', onClick);
  return node;
}

function pill({ key, style }, other) {
  return el('span', { class: `pill ${style}`.trim(), text: t(key, { other: t(other) }) });
}

function slotCard(slot, others, other) {
  const card = el('div', { class: 'slot-card', 'data-slot': slot.name });
  if (slot.icon)
    card.append(el('img', { class: 'slot-icon', src: slot.icon, alt: '' }));
  const body = el('div', { class: 'slot-body' });
  body.append(el('b', { text: slotHeading(slot) }));
  const detail = String(slot.detail ?? '').split('\n').filter(Boolean).join(' · ');
  if (detail)
    body.append(el('div', { class: 'slot-detail', text: detail }));
  const small = [formatDate(slot.modified), slotSize(slot.size), t('saves.files', { n: slot.files }), slot.name];
  body.append(el('div', { class: 'small muted', text: small.filter(Boolean).join(' · ') }));
  body.append(pill(compareSlot(slot, others), other));

  const off = locked();
  const actions = el('div', { class: 'slot-actions' });
  if (slot.side === 'port') {
    if (saves.user)
      actions.append(button('saves.toRpcs3', () => copyToRpcs3(slot), { disabled: off }));
    actions.append(
      button('saves.backup', () => backUp('port', slot.user, slot.name), { disabled: off }),
      button('saves.zip', () => exportZip([slot.name]), { disabled: off }),
      button('saves.delete', () => deleteSlot(slot), { style: 'danger', disabled: off }),
    );
  } else {
    actions.append(
      button('saves.toPort', () => copyToPort(slot), { disabled: off }),
      button('saves.backup', () => backUp('rpcs3', slot.user, slot.name), { disabled: off }),
    );
  }
  actions.append(button('saves.show', () => reveal(slot.path)));
  body.append(actions);
  card.append(body);
  return card;
}

function emptyLine(key, params) {
  return el('p', { class: 'muted', text: t(key, params) });
}

function backupRow(backup, dir) {
  const row = el('div', { class: 'backup-row', 'data-backup': backup.id });
  row.append(el('b', { text: [formatDate(backup.created), reasonText(backup.reason, t)].filter(Boolean).join(' · ') }));
  const source = backup.source === 'rpcs3' ? `${t('saves.rpcs3')} · ${t('saves.user')} ${backup.user}` : t('saves.port');
  const facts = [source, slotSize(backup.size)];
  if (backup.trophies)
    facts.push(t('saves.withTrophies'));
  row.append(el('div', { class: 'small muted', text: `${backupLabels(backup).join(', ')} — ${facts.join(' · ')}` }));
  const off = locked();
  const actions = el('div', { class: 'slot-actions' });
  if ((backup.slots ?? []).length > 0 || backup.trophies)
    actions.append(button('saves.restore', () => restoreBackup(backup), { disabled: off }));
  actions.append(
    button('saves.show', () => reveal(joinPath(dir, backup.id))),
    button('saves.delete', () => deleteBackup(backup), { style: 'danger', disabled: off }),
  );
  row.append(actions);
  return row;
}

function drawUsers(users) {
  const select = byId('saves-user');
  select.replaceChildren(...users.map((user) => el('option', { value: user, text: user })));
  select.value = saves.user ?? '';
  show(byId('saves-user-wrap'), users.length >= 2);
}

/** Draws the save manager from the last overview and the page's state. */
export function drawSaves() {
  const overview = saves.overview;
  const port = overview?.port ?? [];
  const users = overview?.rpcs3Users ?? [];
  const mine = userSlots(overview, saves.user);
  const off = locked();

  show(byId('saves-busy'), overview?.gameRunning === true);
  show(byId('saves-rpcs3-open'), overview?.rpcs3Running === true);
  byId('saves-backup-all').disabled = off;
  byId('saves-import-zip').disabled = off;
  byId('saves-export-zip').disabled = off || port.length === 0;

  const msg = byId('saves-msg');
  msg.textContent = saves.message?.text ?? '';
  msg.className = `saves-msg ${saves.message?.style ?? ''}`.trim();

  drawUsers(users);
  if (!overview) {
    for (const id of ['saves-port', 'saves-rpcs3', 'saves-backups'])
      byId(id).replaceChildren();
    return;
  }
  byId('saves-port').replaceChildren(...(port.length > 0
    ? port.map((slot) => slotCard(slot, mine, 'saves.rpcs3'))
    : [emptyLine('saves.none')]));

  let rpcs3;
  if (users.length === 0)
    rpcs3 = [emptyLine('saves.noRpcs3', { dir: overview?.rpcs3Dir ?? '' })];
  else if (mine.length === 0)
    rpcs3 = [emptyLine('saves.none')];
  else
    rpcs3 = mine.map((slot) => slotCard(slot, port, 'saves.otherPort'));
  byId('saves-rpcs3').replaceChildren(...rpcs3);

  const backups = overview?.backups ?? [];
  byId('saves-backups').replaceChildren(...(backups.length > 0
    ? backups.map((backup) => backupRow(backup, overview.backupsDir))
    : [emptyLine('saves.noBackups')]));
}

// ---- languages, patches, packs, trophies, audio, install folder -------------

const PATCHES = [
  ['patch-skip-intro', 'Skip Intro'],
  ['patch-fov', 'Extended FOV'],
];
const RESTART_WAIT_MS = 15000;

const content = {
  languages: { voice: [], text: [] },
  mods: null, // ModsInfo, null before the first answer
  trophies: null, // {list} or {error}, null before the first answer
  outputs: [],
};

let gameExited = null; // resolves the wait of a restart

function fillSelect(id, options, value) {
  const select = byId(id);
  select.replaceChildren(...options.map((option) => el('option', { value: option.value, text: option.label })));
  select.value = value;
}

function drawLanguages(page) {
  const settings = page.settings ?? {};
  const { voice, text } = content.languages;
  fillSelect('game-lang', gameLanguageOptions(text, settings.gameLang, page.lang), settings.gameLang ?? '');
  const same = t('settings.langSame');
  fillSelect('voice-lang', fileLanguageOptions(voice, settings.voiceLang, page.lang, same), settings.voiceLang ?? '');
  fillSelect('text-lang', fileLanguageOptions(text, settings.textLang, page.lang, same), settings.textLang ?? '');
}

function drawRestartRow(page) {
  show(byId('lang-restart-row'), restartWanted(page));
}

async function loadLanguages(page) {
  try {
    const lists = await invoke('game_languages');
    content.languages = { voice: lists?.voice ?? [], text: lists?.text ?? [] };
  } catch {
    content.languages = { voice: [], text: [] };
  }
  drawLanguages(page);
}

async function restartGame(page) {
  const button = byId('lang-restart');
  button.disabled = true;
  if (page.gameRunning) {
    const exited = new Promise((resolve) => {
      gameExited = resolve;
      setTimeout(resolve, RESTART_WAIT_MS);
    });
    await invoke('stop_game').catch(() => {});
    await exited;
    gameExited = null;
  }
  try {
    await play({ diagnostic: false });
  } finally {
    button.disabled = false;
    drawRestartRow(page);
  }
}

function fillPatches(page) {
  for (const [id, name] of PATCHES)
    byId(id).checked = (page.settings?.patches ?? []).includes(name);
}

/**
 * A pack's line under its name: the description and the texture count, which
 * is a lower bound ("at least") when the core stopped walking a huge pack.
 */
export function modLine(pack, tr = t) {
  const count = tr(pack.partial ? 'mods.texturesAtLeast' : 'mods.textures', { n: pack.textures });
  return [pack.description, count].filter(Boolean).join(' · ');
}

function changePack(page, name, change) {
  if (!page.settings)
    return;
  page.settings.mods = changeMods(page.settings.mods, content.mods?.packs, name, change);
  scheduleSave();
  drawMods(page);
}

function drawMods(page) {
  const list = byId('mods-list');
  const rows = modRows(page.settings?.mods, content.mods?.packs);
  if (rows.length === 0) {
    list.replaceChildren(el('p', { class: 'muted', text: t('mods.none') }));
    return;
  }
  const enabledCount = rows.filter((row) => row.enabled).length;
  list.replaceChildren(...rows.map(({ pack, enabled }, index) => {
    const box = el('input', { type: 'checkbox', checked: enabled });
    box.addEventListener('change', () => changePack(page, pack.name, box.checked ? 'on' : 'off'));
    const row = el('label', { class: 'mod-row', 'data-pack': pack.name }, box,
      el('div', { class: 'slot-body' }, el('b', { text: pack.name }), el('div', { class: 'small muted', text: modLine(pack) })));
    if (enabled) {
      const up = el('button', { type: 'button', class: 'btn', text: '↑', title: t('mods.up'), disabled: index === 0 });
      const down = el('button', { type: 'button', class: 'btn', text: '↓', title: t('mods.down'), disabled: index === enabledCount - 1 });
      up.addEventListener('click', () => changePack(page, pack.name, 'up'));
      down.addEventListener('click', () => changePack(page, pack.name, 'down'));
      row.append(up, down);
    }
    return row;
  }));
}

async function loadMods(page) {
  try {
    content.mods = await invoke('list_mods');
  } catch {
    content.mods = { dir: '', packs: [] };
  }
  drawMods(page);
}

function trophyRow(trophy) {
  const got = Number(trophy.unlockedAt) > 0;
  const row = el('div', { class: got ? 'trophy-row got' : 'trophy-row', 'data-trophy': String(trophy.id) });
  if (trophy.icon)
    row.append(el('img', { class: 'trophy-icon', src: trophy.icon, alt: '' }));
  const secret = trophy.hidden && !got;
  const body = el('div', { class: 'slot-body' }, el('b', { text: secret ? t('trophies.hidden') : trophy.name }));
  if (!secret && trophy.detail)
    body.append(el('div', { class: 'trophy-detail', text: trophy.detail }));
  const facts = [gradeText(trophy.grade, t)];
  if (got)
    facts.push(new Date(trophy.unlockedAt * 1000).toLocaleDateString(pageState.lang === 'en' ? 'en-US' : 'pt-BR'));
  body.append(el('div', { class: 'small muted', text: facts.filter(Boolean).join(' · ') }));
  row.append(body);
  return row;
}

function drawTrophies() {
  const summary = byId('trophy-summary');
  const list = byId('trophy-list');
  if (!content.trophies) {
    summary.textContent = '';
    list.replaceChildren();
    return;
  }
  if (content.trophies.error !== undefined) {
    summary.textContent = t('trophies.none');
    list.replaceChildren();
    return;
  }
  summary.textContent = t('trophies.summary', trophyCounts(content.trophies.list));
  list.replaceChildren(...sortTrophies(content.trophies.list).map(trophyRow));
}

async function loadTrophies() {
  try {
    const answer = await invoke('list_trophies');
    content.trophies = { list: answer?.trophies ?? [] };
  } catch (error) {
    content.trophies = { error: errorText(error) };
  }
  drawTrophies();
}

function drawVolume(page) {
  const value = Number(page.settings?.audioVolume ?? 100);
  byId('audio-volume').value = String(value);
  byId('audio-volume-value').textContent = `${Math.round(value)}%`;
}

function drawAudioDevices(page) {
  const current = page.settings?.audioDevice ?? '';
  const options = audioOptions(content.outputs, current, t('settings.audioDefault'),
    (name) => t('settings.audioMissing', { name }));
  fillSelect('audio-device', options, current);
}

async function loadOutputs(page) {
  try {
    content.outputs = (await invoke('list_outputs'))?.audioOutputs ?? [];
  } catch {
    content.outputs = [];
  }
  drawAudioDevices(page);
}

function takeInstallDir(page, value) {
  const dir = value.trim();
  byId('install-dir').value = dir;
  if (!page.settings)
    return;
  page.settings.installDir = dir;
  const out = byId('out-dir');
  if (out)
    out.value = dir;
  scheduleSave();
}

function bindContent(page) {
  listen('game-exit', () => {
    gameExited?.();
    drawRestartRow(page);
  });
  byId('lang-restart').addEventListener('click', () => {
    restartGame(page).catch((error) => console.error('restart failed:', error));
  });
  byId('mods-refresh').addEventListener('click', () => loadMods(page));
  byId('mods-open').addEventListener('click', async () => {
    if (!content.mods)
      await loadMods(page);
    reveal(content.mods?.dir);
  });
  window.addEventListener('focus', () => loadMods(page));
  byId('trophy-refresh').addEventListener('click', () => loadTrophies());
  for (const [id, name] of PATCHES) {
    byId(id).addEventListener('change', (event) => {
      if (!page.settings)
        return;
      page.settings.patches = togglePatch(page.settings.patches, name, event.target.checked);
      scheduleSave();
    });
  }
  byId('audio-volume').addEventListener('input', (event) => {
    if (!page.settings)
      return;
    page.settings.audioVolume = Number(event.target.value);
    drawVolume(page);
    scheduleSave();
  });
  byId('install-dir').addEventListener('change', (event) => takeInstallDir(page, event.target.value));
  byId('pick-install-dir').addEventListener('click', async () => {
    const dir = await openDialog({ directory: true, defaultPath: page.settings?.installDir || undefined });
    if (typeof dir === 'string' && dir !== '')
      takeInstallDir(page, dir);
  });
}

function setupContent(page) {
  bindSelect('game-lang', 'gameLang');
  bindSelect('voice-lang', 'voiceLang');
  bindSelect('text-lang', 'textLang');
  bindSelect('audio-device', 'audioDevice');
  byId('game-lang').addEventListener('change', () => {
    drawRestartRow(page);
    // Trophy names follow the game language, which the core reads from the saved file.
    flushSave().then(() => loadTrophies());
  });
  for (const id of ['voice-lang', 'text-lang'])
    byId(id).addEventListener('change', () => drawRestartRow(page));
  loadLanguages(page);
  loadMods(page);
  loadTrophies();
}

function fillContent(page) {
  drawLanguages(page);
  fillPatches(page);
  drawVolume(page);
  drawAudioDevices(page);
  byId('install-dir').value = page.settings?.installDir ?? '';
  refreshControls();
}

function fillKeep(page) {
  const keep = page.settings?.saveBackupsKeep;
  byId('saves-keep').value = String(keep ?? KEEP_DEFAULT);
}

function bindSaves(page) {
  byId('saves-refresh').addEventListener('click', () => loadOverview());
  byId('saves-backup-all').addEventListener('click', () => backUp('port', PORT_USER, null));
  byId('saves-export-zip').addEventListener('click', () => exportZip(null));
  byId('saves-import-zip').addEventListener('click', () => importZip());
  byId('saves-user').addEventListener('change', (event) => {
    saves.user = event.target.value;
    drawSaves();
  });
  byId('saves-open-port').addEventListener('click', () => reveal(saves.overview?.portDir));
  byId('saves-open-rpcs3').addEventListener('click', () => {
    const dir = saves.overview?.rpcs3Dir;
    if (dir)
      reveal(saves.user ? joinPath(joinPath(dir, saves.user), 'savedata') : dir);
  });
  byId('saves-open-backups').addEventListener('click', () => reveal(saves.overview?.backupsDir));
  byId('saves-keep').addEventListener('change', (event) => {
    const keep = parseKeep(event.target.value);
    event.target.value = String(keep);
    if (!page.settings)
      return;
    page.settings.saveBackupsKeep = keep;
    scheduleSave();
  });
}

export default {
  name: 'game',
  bind(page) {
    bindContent(page);
    bindSaves(page);
  },
  setup(page) {
    setupContent(page);
  },
  fill(page) {
    fillContent(page);
    fillKeep(page);
  },
  redraw(page) {
    drawLanguages(page);
    drawMods(page);
    drawTrophies();
    drawAudioDevices(page);
    drawSaves();
  },
  status(page) {
    drawRestartRow(page);
  },
  built(page) {
    loadLanguages(page);
  },
  enterView(page, name) {
    if (name !== 'game')
      return;
    loadOutputs(page);
    loadOverview();
  },
};
