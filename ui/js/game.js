// The Game view (view-game): the game's languages, community patches, texture
// packs, trophies, audio and the install folder. The save manager of this view
// is its own module (saves.js).
// The functions that turn the lists into texts and choices are exported and
// tested on their own; the rest draws them and runs the commands.
import { errorText, invoke, listen, openDialog } from './bridge.js';
import { byId, el, show } from './dom.js';
import { bindField, bindSelect, refreshControls, storeSetting } from './settings-bind.js';
import { flushSave, play, reveal, scheduleSave, t } from './shell.js';
import { latestOnly } from './timing.js';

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

// ---- languages, patches, packs, trophies, audio, install folder -------------

const PATCHES = [
  ['patch-skip-intro', 'Skip Intro'],
  ['patch-fov', 'Extended FOV'],
];
const RESTART_WAIT_MS = 15000;

// The view's own state; nothing of it is stored, and no other module reads it.
const content = {
  languages: { voice: [], text: [] },
  mods: null, // ModsInfo, null before the first answer
  trophies: null, // {list} or {error}, null before the first answer
  outputs: [],
  trophiesAskedFor: null, // the source the shown trophy list was asked for; a status naming another asks again
  gameExited: null, // resolves the wait of a restart
};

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
      content.gameExited = resolve;
      setTimeout(resolve, RESTART_WAIT_MS);
    });
    await invoke('stop_game').catch(() => {});
    await exited;
    content.gameExited = null;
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

function trophyRow(page, trophy) {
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
    facts.push(new Date(trophy.unlockedAt * 1000).toLocaleDateString(page.lang === 'en' ? 'en-US' : 'pt-BR'));
  body.append(el('div', { class: 'small muted', text: facts.filter(Boolean).join(' · ') }));
  row.append(body);
  return row;
}

function drawTrophies(page) {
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
  list.replaceChildren(...sortTrophies(content.trophies.list).map((trophy) => trophyRow(page, trophy)));
}

/** What the trophy list depends on in a status: the install folder and the install found there. */
export function trophiesSource(status) {
  return JSON.stringify([status?.installDir ?? null, status?.install ?? null]);
}

// Only the answer to the latest ask is shown.
const askTrophies = latestOnly(() => invoke('list_trophies'));

async function loadTrophies(page) {
  content.trophiesAskedFor = trophiesSource(page.status);
  const answer = await askTrophies();
  if (answer.stale)
    return;
  content.trophies = answer.error === undefined
    ? { list: answer.value?.trophies ?? [] }
    : { error: errorText(answer.error) };
  drawTrophies(page);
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

function bindContent(page) {
  listen('game-exit', () => {
    content.gameExited?.();
    drawRestartRow(page);
    // The game records the trophies it unlocked.
    loadTrophies(page);
  });
  byId('lang-restart').addEventListener('click', () => {
    restartGame(page).catch((error) => console.error('restart failed:', error));
  });
  byId('mods-refresh').addEventListener('click', () => loadMods(page));
  byId('mods-open').addEventListener('click', async () => {
    if (!content.mods)
      await loadMods(page);
    // The section has no message line of its own.
    reveal(content.mods?.dir, (text) => console.error(text));
  });
  window.addEventListener('focus', () => loadMods(page));
  byId('trophy-refresh').addEventListener('click', () => loadTrophies(page));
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
  byId('pick-install-dir').addEventListener('click', async () => {
    const dir = await openDialog({ directory: true, defaultPath: page.settings?.installDir || undefined });
    if (typeof dir === 'string' && dir !== '')
      storeSetting('installDir', dir.trim());
  });
}

function setupContent(page) {
  bindSelect('game-lang', 'gameLang');
  bindSelect('voice-lang', 'voiceLang');
  bindSelect('text-lang', 'textLang');
  bindSelect('audio-device', 'audioDevice');
  // The Install tab shows the same folder (out-dir): both are bound to the one setting.
  bindField('install-dir', 'installDir', (text) => text.trim());
  byId('game-lang').addEventListener('change', () => {
    drawRestartRow(page);
    // Trophy names follow the game language, which the core reads from the saved file.
    flushSave().then(() => loadTrophies(page));
  });
  for (const id of ['voice-lang', 'text-lang'])
    byId(id).addEventListener('change', () => drawRestartRow(page));
  loadLanguages(page);
  loadMods(page);
  loadTrophies(page);
}

function fillContent(page) {
  drawLanguages(page);
  fillPatches(page);
  drawVolume(page);
  drawAudioDevices(page);
  refreshControls();
}

export default {
  name: 'game',
  bind: bindContent,
  setup: setupContent,
  fill: fillContent,
  redraw(page) {
    drawLanguages(page);
    drawMods(page);
    drawTrophies(page);
    drawAudioDevices(page);
  },
  status(page) {
    drawRestartRow(page);
    // An install that appeared, moved or was rebuilt has its own trophies.
    if (trophiesSource(page.status) !== content.trophiesAskedFor)
      loadTrophies(page);
  },
  built(page) {
    loadLanguages(page);
    loadTrophies(page);
  },
  enterView(page, name) {
    if (name !== 'game')
      return;
    loadOutputs(page);
  },
};
