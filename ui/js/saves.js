// The save manager of the Game view (saves-section): the slots of the port
// and of RPCS3 side by side, the backups, and every save operation (back up,
// copy either way, .zip export and import, delete, restore).
// Hooks: see shell.js.
//
// The functions that turn the overview into texts and choices are exported
// and tested on their own; the rest draws them and runs the save commands.
import { confirmDialog, errorText, invoke, openDialog, saveDialog } from './bridge.js';
import { byId, el, show } from './dom.js';
import { bindField } from './settings-bind.js';
import { backupLabel, formatDate, reveal, t } from './shell.js';

export const PORT_USER = '00000001';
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

/**
 * The message of a copy or restore Report: the slots written, each as the
 * player knows it (`nameOf(folder name)`), then the safety backup as the
 * backups list names it (`label(backup)`) when there is one.
 */
export function reportMessage(report, doneKey, translate, label, nameOf = (slot) => slot) {
  const parts = [translate(doneKey, { slots: (report?.slots ?? []).map(nameOf).join(', ') })];
  if (report?.backup)
    parts.push(translate('saves.doneSafety', { label: label(report.backup) }));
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
  message: null, // {text, style, lang}
};

const locked = () => saves.busy || saves.overview?.gameRunning === true;

async function loadOverview() {
  try {
    saves.overview = await invoke('saves_overview');
  } catch (error) {
    saves.overview = null;
    saves.message = said(errorText(error), 'bad');
  }
  saves.user = pickUser(saves.overview?.rpcs3Users, saves.user);
  drawSaves();
}

/** A message of the save manager, marked with the language it was said in. */
function said(text, style) {
  return { text, style, lang: document.documentElement.lang };
}

/** Runs one save operation at a time; `work` returns the message, or undefined when it was called off. */
async function operate(work) {
  if (saves.busy)
    return;
  saves.busy = true;
  drawSaves();
  try {
    const text = await work();
    // Called off (a dialog cancelled): an earlier outcome no longer holds.
    saves.message = text === undefined ? null : said(text, 'ok');
  } catch (error) {
    saves.message = said(errorText(error), 'bad');
  }
  saves.busy = false;
  await loadOverview();
}

function confirmSaves(question) {
  return confirmDialog(question, { title: t('saves.confirm'), kind: 'warning' });
}

function backupMessage(result) {
  return result ? t('saves.doneBackup', { label: backupLabel(result) }) : t('saves.doneNothing');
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
    return reportMessage(await invoke('saves_import_zip', { path }), 'saves.doneCopied', t, backupLabel);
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
    return reportMessage(await invoke('saves_export_rpcs3', { slot: slot.name, user }), 'saves.doneCopied', t, backupLabel,
      () => slot.subtitle || slot.name);
  });
}

function copyToPort(slot) {
  operate(async () => {
    if (!(await confirmSaves(t('saves.askToPort', { slot: slot.subtitle || slot.name, user: slot.user }))))
      return undefined;
    return reportMessage(await invoke('saves_import_rpcs3', { user: slot.user, slot: slot.name }), 'saves.doneCopied', t,
      backupLabel, () => slot.subtitle || slot.name);
  });
}

function deleteSlot(slot) {
  operate(async () => {
    const question = slot.side === 'port' ? 'saves.askDeletePort' : 'saves.askDeleteRpcs3';
    if (!(await confirmSaves(t(question, { slot: slot.subtitle || slot.name }))))
      return undefined;
    const result = await invoke('saves_delete_slot', { side: slot.side, user: slot.user, slot: slot.name });
    return t('saves.doneDeleted', { label: result ? backupLabel(result) : '' });
  });
}

function restoreBackup(backup) {
  operate(async () => {
    const question = t('saves.askRestore', { date: formatDate(backup.created), slots: backupLabels(backup).join(', ') });
    if (!(await confirmSaves(question)))
      return undefined;
    return reportMessage(await invoke('saves_restore', { id: backup.id, slot: null }), 'saves.doneRestored', t, backupLabel,
      (name) => backup.labels?.[name] || name);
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

// Failures of a folder button go to the save manager's message line.
function sayFailure(text) {
  saves.message = said(text, 'bad');
  drawSaves();
}

function showFolder(path) {
  reveal(path, sayFailure);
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
  actions.append(button('saves.show', () => showFolder(slot.path)));
  body.append(actions);
  card.append(body);
  return card;
}

function emptyLine(key, params) {
  return el('p', { class: 'muted', text: t(key, params) });
}

function backupRow(backup, dir) {
  const row = el('div', { class: 'backup-row', 'data-backup': backup.id });
  row.append(el('b', { text: backupLabel(backup) }));
  const source = backup.source === 'rpcs3' ? `${t('saves.rpcs3')} · ${t('saves.user')} ${backup.user}` : t('saves.port');
  const facts = [source, slotSize(backup.size)];
  if (backup.trophies)
    facts.push(t('saves.withTrophies'));
  row.append(el('div', { class: 'small muted', text: `${backupLabels(backup).join(', ')} — ${facts.join(' · ')}` }));
  if (backup.damaged)
    row.append(el('div', { class: 'small warn', role: 'note', text: t('saves.damaged', { file: backup.damaged }) }));
  const off = locked();
  const actions = el('div', { class: 'slot-actions' });
  if (((backup.slots ?? []).length > 0 || backup.trophies) && !backup.damaged)
    actions.append(button('saves.restore', () => restoreBackup(backup), { disabled: off }));
  actions.append(
    button('saves.show', () => showFolder(joinPath(dir, backup.id))),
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

  // A message said in the other language is not shown again in this one.
  const message = saves.message?.lang === document.documentElement.lang ? saves.message : null;
  const msg = byId('saves-msg');
  msg.textContent = message?.text ?? '';
  msg.className = `saves-msg ${message?.style ?? ''}`.trim();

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

function bindSaves() {
  byId('saves-refresh').addEventListener('click', () => loadOverview());
  byId('saves-backup-all').addEventListener('click', () => backUp('port', PORT_USER, null));
  byId('saves-export-zip').addEventListener('click', () => exportZip(null));
  byId('saves-import-zip').addEventListener('click', () => importZip());
  byId('saves-user').addEventListener('change', (event) => {
    saves.user = event.target.value;
    drawSaves();
  });
  byId('saves-open-port').addEventListener('click', () => showFolder(saves.overview?.portDir));
  byId('saves-open-rpcs3').addEventListener('click', () => {
    const dir = saves.overview?.rpcs3Dir;
    if (dir)
      showFolder(saves.user ? joinPath(joinPath(dir, saves.user), 'savedata') : dir);
  });
  byId('saves-open-backups').addEventListener('click', () => showFolder(saves.overview?.backupsDir));
}

export default {
  name: 'saves',
  bind: bindSaves,
  setup() {
    bindField('saves-keep', 'saveBackupsKeep', parseKeep);
  },
  redraw() {
    drawSaves();
  },
  enterView(page, name) {
    if (name === 'game')
      loadOverview();
  },
};
