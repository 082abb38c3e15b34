import { beforeEach, describe, expect, test, vi } from 'vitest';

const invoke = vi.fn();
vi.mock('../../../ui/js/bridge.js', async (importOriginal) => ({
  ...(await importOriginal()),
  invoke: (...args) => invoke(...args),
}));

const { page } = await import('../../../ui/js/shell.js');
const updates = await import('../../../ui/js/updates.js');
const actions = await import('../../../ui/js/update-actions.js');
page.lang = 'en'; // the tables below are built before any beforeEach

const idle = { state: 'idle', version: '', error: '', progress: null };
const base = {
  appVersion: '0.1.0', sourcesCommit: 'abc', installedCommit: 'abc', rebuildSuggested: false, disabled: false,
  checkedOnline: false, latestVersion: null, latestUrl: null, latestNotes: null, latestDate: null, newerRelease: false,
  checkError: null, installBlocker: null, installedPending: null,
};
const quiet = { status: { hostSupported: true, rebuildScript: '/r.py' }, gameRunning: false, rebuildRunning: false };
const shown = (view) => ['rebuild', 'install', 'restart', 'open'].filter((name) => view[name].shown);

beforeEach(() => {
  page.lang = 'en';
});

describe('update card', () => {
  const newer = { ...base, checkedOnline: true, newerRelease: true, latestVersion: '0.2.0', latestUrl: 'https://x/v0.2.0' };
  test.each([
    ['not checked', base, idle, ['App version 0.1.0.'], []],
    ['up to date', { ...base, checkedOnline: true }, idle, ['You have the newest app version (0.1.0).'], []],
    ['check failed', { ...base, checkedOnline: true, checkError: 'no network' }, idle,
      ['Could not check for a new version: no network'], []],
    ['disabled', { ...base, disabled: true, newerRelease: true }, idle,
      ['App version 0.1.0. This local build has no automatic updates.'], []],
    ['newer', newer, idle, ['Version 0.2.0 of the app is out (you have 0.1.0).'], ['install', 'open']],
    ['blocked by dmg', { ...newer, installBlocker: 'dmg' }, idle,
      ['Version 0.2.0 of the app is out (you have 0.1.0). The app is running from the disk image: drag it to Applications, open it from there and update.'],
      ['open']],
    ['refused while the game ran', newer, { ...idle, state: 'failed', error: actions.updateErrorText('blocked:game') },
      ['Version 0.2.0 of the app is out (you have 0.1.0). The update did not install: Close the game before updating the app.'],
      ['install', 'open']],
    ['installed, a rebuild suggested', { ...newer, rebuildSuggested: true, installedPending: '0.2.0' }, idle,
      ['Version 0.2.0 is installed. Restart the app to finish; then it offers to rebuild the game if the port changed.'],
      ['restart']],
    ['rebuild suggested', { ...base, rebuildSuggested: true, installedCommit: null, sourcesCommit: null }, idle,
      ['The game was built from other port sources (?) than the ones this app carries (?): rebuild it. Only the steps whose inputs changed run again.'],
      ['rebuild']],
  ])('%s', (_, info, install, lines, buttons) => {
    const view = actions.updateView({ info, install }, quiet);
    expect(view.card).toEqual(lines);
    expect(shown(view)).toEqual(buttons);
  });

  test('only card lines stay off the banner; the banner opens the page only when blocked or failed', () => {
    expect(actions.updateView({ info: { ...base, checkedOnline: true }, install: idle }, quiet).banner).toEqual([]);
    const view = actions.updateView({ info: newer, install: idle }, quiet);
    expect([view.open.shown, view.bannerOpen.shown]).toEqual([true, false]);
    const blocked = actions.updateView({ info: { ...newer, installBlocker: 'readonly' }, install: idle }, quiet);
    expect(blocked.bannerOpen.shown).toBe(true);
    expect(blocked.banner[0]).toMatch(/can't be written to/);
  });

  test('notes are cut after 1500 characters', () => {
    const notes = 'n'.repeat(2000);
    const view = actions.updateView({ info: { ...newer, latestNotes: notes }, install: idle }, quiet);
    expect(view.notes).toBe(`${'n'.repeat(1500)}…`);
    expect(actions.updateView({ info: { ...newer, latestNotes: 'short' }, install: idle }, quiet).notes).toBe('short');
  });

  test('Check again waits for a check under way and for an install', () => {
    expect(actions.updateView({ info: base, install: idle }, quiet, true).check.enabled).toBe(false);
    expect(actions.updateView({ info: base, install: { ...idle, state: 'running' } }, quiet).check.enabled).toBe(false);
    expect(actions.updateView({ info: null, install: idle }, quiet).check.enabled).toBe(true);
  });
});

describe('cancelling a download', () => {
  const running = (progress) => ({ ...idle, state: 'running', version: '0.2.0', progress });
  test.each([
    ['before the first bytes', null, true],
    ['while it downloads', { downloaded: 10, total: 100, phase: 'download' }, true],
    ['once it installs', { downloaded: 0, total: null, phase: 'install' }, false],
  ])('Cancel shows %s: %s', (_, progress, cancellable) => {
    expect(actions.progressBlock(running(progress), null).cancellable).toBe(cancellable);
  });

  test('a failed check says why in the page language when curl names a known cause', () => {
    page.lang = 'pt-BR';
    expect(actions.checkErrorText('curl: (6) Could not resolve host: github.com'))
      .toBe('não há conexão com a internet, ou o GitHub não pode ser alcançado daqui.');
    page.lang = 'en';
    expect(actions.checkErrorText('curl: (28) Operation timed out after 8001 milliseconds'))
      .toBe('GitHub took too long to answer. Try again later.');
    expect(actions.checkErrorText('the release manifest is not what was expected'))
      .toBe('the release manifest is not what was expected');
  });

  test('a cancelled download says so in the page language, and Cancel asks the core', () => {
    expect(actions.updateErrorText(actions.CANCELLED)).toBe('Update cancelled: nothing was installed.');
    page.lang = 'pt-BR';
    expect(actions.updateErrorText(actions.CANCELLED)).toBe('Atualização cancelada: nada foi instalado.');
    invoke.mockReset();
    invoke.mockResolvedValue(null);
    page.update.install = running(null);
    actions.cancelUpdate(page);
    expect(invoke).toHaveBeenCalledWith('cancel_update');
    invoke.mockReset();
    page.update.install = { ...idle };
    actions.cancelUpdate(page);
    expect(invoke).not.toHaveBeenCalled();
  });
});

describe('checking', () => {
  test('an offline answer keeps what the last online one found', () => {
    const online = { ...base, checkedOnline: true, newerRelease: true, latestVersion: '0.2.0', installBlocker: 'platform' };
    const offline = { ...base, installedCommit: 'def', rebuildSuggested: true };
    const merged = updates.mergeCheck(online, offline, false);
    expect(merged).toMatchObject({ checkedOnline: true, newerRelease: true, latestVersion: '0.2.0',
      installBlocker: 'platform', installedCommit: 'def', rebuildSuggested: true });
    expect(updates.mergeCheck(online, { ...offline, installBlocker: 'dev' }, false).installBlocker).toBe('dev');
    expect(updates.mergeCheck(online, offline, true)).toBe(offline);
    expect(updates.mergeCheck(base, offline, false)).toBe(offline);
  });

  test('goes online when asked, or once while automatic checks are on', () => {
    expect(updates.goesOnline(true, true, false)).toBe(true);
    expect(updates.goesOnline(false, false, true)).toBe(true);
    expect(updates.goesOnline(false, true, true)).toBe(false);
    expect(updates.goesOnline(false, false, false)).toBe(false);
    expect(updates.autoCheck({})).toBe(true);
    expect(updates.autoCheck({ autoUpdateCheck: false })).toBe(false);
  });

  test('status refreshes go online once; a failed check keeps the record', async () => {
    page.settings = { autoUpdateCheck: true };
    page.update.info = null;
    const calls = [];
    invoke.mockImplementation(async (name, args) => {
      calls.push(args.online);
      if (calls.length === 3)
        throw new Error('core gone');
      return { ...base, checkedOnline: args.online, newerRelease: args.online, latestVersion: args.online ? '0.2.0' : null };
    });
    await updates.checkForUpdates(page, false);
    await updates.checkForUpdates(page, false);
    expect(calls).toEqual([true, false]);
    expect(page.update.info.latestVersion).toBe('0.2.0');
    await updates.checkForUpdates(page, true);
    expect(calls).toEqual([true, false, true]);
    expect(page.update.info.newerRelease).toBe(true);
  });
});

test.each([
  [{ path: '/c', bytes: 1536, files: 3 }, '', '1.5 KB in 3 files', true],
  [{ path: '/c', bytes: 0, files: 0 }, 'cleared', '0 B in 0 files — cleared', false],
  [{ path: null, bytes: 0, files: 0 }, '', 'Off (PS3_SHADER_CACHE is empty or 0 in the environment variables).', false],
])('shader cache %o', (info, suffix, text, clearable) => {
  expect(updates.shaderCacheLine(info, suffix)).toEqual({ text, clearable });
});
