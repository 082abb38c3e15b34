// The second card of the Install tab (card-game): the user's copy of the game.
// The game paths (a folder or PKG files) with their summary and the RPCS3
// look-up, and under More options the install folder, the firmware and the
// Force switch. The copy record is page state (page.installInputs): the build
// card follows it.
// Hooks: see shell.js.
import { invoke, openDialog } from './bridge.js';
import { byId, el, show } from './dom.js';
import { copySummary, fail, gameLines, isPkg, NO_COPY, setMsg } from './install-tab.js';
import { bindField, storeSetting } from './settings-bind.js';
import { announceInstallInputs, checkPrereqs, goTo, scheduleSave, t } from './shell.js';
import { debounce } from './timing.js';

export const FIRMWARE_DELAY_MS = 300;

// The card's own state; nothing of it is stored, and no other module reads it.
const own = {
  lookupMissed: false, // the message line says the RPCS3 look-up found nothing
};

function fillFields(settings) {
  byId('game-paths').value = (settings.gamePaths ?? []).join('\n');
  byId('firmware-path').value = settings.firmwarePath ?? '';
}

/**
 * Puts the game list and the firmware field into the settings and schedules
 * the save. The install folder field is bound to its setting on its own
 * (bindInstallDir), as the Game view shows the same folder.
 */
function takeFields(page) {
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

function drawSummary(page) {
  const inputs = page.installInputs;
  const box = byId('game-summary');
  const summary = copySummary(gameLines(byId('game-paths').value), inputs.copy, t);
  show(box, summary !== null);
  // A copy is in hand now: "not found in RPCS3" no longer holds.
  if (summary?.valid && own.lookupMissed) {
    own.lookupMissed = false;
    setMsg('install-msg-top', '');
  }
  // Install follows the copy: a copy that is not the game keeps it off.
  inputs.copyValid = summary?.valid ?? null;
  announceInstallInputs();
  if (!summary)
    return;
  box.replaceChildren(
    el('span', { class: `mark ${summary.valid ? 'ok' : 'bad'}`, text: summary.valid ? '✓' : '✕' }),
    el('strong', { text: summary.name }),
    el('small', { class: 'muted', text: summary.where }),
  );
}

/** Looks up the copy record of the listed paths: the first accepted game folder among them. */
async function identifyCopy(page) {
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
  page.installInputs.copy = copy;
  drawSummary(page);
}

async function detectInRpcs3(page, { silent }) {
  let record;
  try {
    record = await invoke('detect_rpcs3');
  } catch (error) {
    if (!silent) {
      fail('install-msg-top')(error);
      own.lookupMissed = true;
    }
    return;
  }
  const found = Boolean(record?.gameDir);
  if (found) {
    byId('game-paths').value = record.gameDir;
    takeFields(page);
    page.installInputs.copy = { gameDir: record.gameDir, title: record.title ?? null, appVer: record.appVer ?? null };
    drawSummary(page);
  }
  own.lookupMissed = !found && !silent;
  if (found)
    setMsg('install-msg-top', t('install.detected'), 'ok');
  else if (!silent)
    setMsg('install-msg-top', t('install.notDetected'));
}

// Changing the firmware or the install folder checks again once the typing
// has paused.
const pathsCheck = debounce(() => checkPrereqs(), FIRMWARE_DELAY_MS);

function firmwareChanged(page) {
  takeFields(page);
  pathsCheck.schedule();
}

function answerPaths(answer) {
  if (Array.isArray(answer))
    return answer;
  return typeof answer === 'string' && answer !== '' ? [answer] : [];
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

function bind(page) {
  byId('game-paths').addEventListener('change', () => {
    takeFields(page);
    identifyCopy(page);
  });
  byId('out-dir').addEventListener('change', () => {
    takeFields(page);
    drawSummary(page);
    pathsCheck.schedule();
  });
  byId('firmware-path').addEventListener('input', () => firmwareChanged(page));

  const setGames = (paths) => {
    byId('game-paths').value = paths.join('\n');
    takeFields(page);
    identifyCopy(page);
  };
  const setFirmware = ([path]) => {
    byId('firmware-path').value = path;
    firmwareChanged(page);
  };
  byId('pick-game-dir').addEventListener('click', () =>
    pick({ directory: true, title: t('game.pick') }, ([path]) => setGames([path])));
  byId('pick-game-pkg').addEventListener('click', () =>
    pick({ multiple: true, filters: [{ name: 'PKG', extensions: ['pkg', 'PKG'] }] }, setGames));
  byId('pick-out').addEventListener('click', () => {
    const current = byId('out-dir').value;
    pick({ directory: true, defaultPath: current || undefined }, ([path]) => {
      storeSetting('installDir', path);
      takeFields(page);
      pathsCheck.schedule();
    });
  });
  byId('pick-fw-dir').addEventListener('click', () =>
    pick({ directory: true, title: t('install.firmware') }, setFirmware));
  byId('pick-fw-pup').addEventListener('click', () =>
    pick({ title: t('install.firmware'), filters: [{ name: 'PS3UPDAT.PUP', extensions: ['PUP', 'pup'] }] }, setFirmware));
  byId('detect').addEventListener('click', () => detectInRpcs3(page, { silent: false }));
}

/** Brings the firmware field into view from wherever the user is. */
function showFirmwareField(page) {
  if (page.view !== 'advanced' || page.lastTab !== 'install')
    goTo('advanced', 'install');
  byId('more-options').open = true;
  const field = byId('firmware-path');
  field.scrollIntoView({ behavior: 'smooth', block: 'center' });
  field.focus({ preventScroll: true });
}

// The check of this computer comes after the copy is known: its answer finds
// the summary in place.
async function prepare(page) {
  if (page.settings?.gamePaths?.length > 0)
    await identifyCopy(page);
  else
    await detectInRpcs3(page, { silent: true });
  await checkPrereqs();
}

export default {
  name: 'install-copy',
  bind,
  setup: bindInstallDir,
  fill(page) {
    if (page.settings)
      fillFields(page.settings);
  },
  redraw: drawSummary,
  prepare,
  takeFields(page) {
    takeFields(page);
    page.installInputs.force = byId('force').checked;
  },
  showFirmware: showFirmwareField,
};
