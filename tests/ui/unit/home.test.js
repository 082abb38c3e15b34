import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

const invoke = vi.fn();
const confirm = vi.fn();
vi.mock('../../../ui/js/bridge.js', async (importOriginal) => ({
  ...(await importOriginal()),
  invoke: (...args) => invoke(...args),
  confirmDialog: (...args) => confirm(...args),
}));

const { page } = await import('../../../ui/js/shell.js');
const home = await import('../../../ui/js/home.js');
const { updateErrorText } = await import('../../../ui/js/update-actions.js');

const local = (seconds, lang = 'en') => new Date(seconds * 1000).toLocaleString(lang);

beforeEach(() => {
  page.lang = 'en';
});

describe('hero texts', () => {
  test.each([
    [null, 'Vesperun', '', ''],
    [{ title: '', appVer: '' }, 'Vesperun', 'NPQR47213', ''],
    [
      { title: 'Vesperun X', appVer: '01.03', layout: 'dev', builtAt: '', portCommit: 'abc1234' },
      'Vesperun X', 'NPQR47213 · Version 01.03', 'development checkout · port abc1234',
    ],
    [
      { layout: 'install', appVer: '01.00', builtAt: '2026-12-14T05:04:14Z', portCommit: '' },
      'Vesperun', 'NPQR47213 · Version 01.00', `Built ${local(Date.UTC(2026, 11, 14, 5, 4, 14) / 1000)}`,
    ],
    [{ layout: 'install', builtAt: 'last Tuesday', portCommit: 'f00' }, 'Vesperun', 'NPQR47213', 'Built last Tuesday · port f00'],
  ])('install %o: title %s, id line %s, build line %s', (install, title, idLine, meta) => {
    expect(home.gameTitle(install)).toBe(title);
    expect(home.titleIdLine(install)).toBe(idLine);
    expect(home.buildLine(install)).toBe(meta);
  });
});

describe('messages after Play and at the exit', () => {
  const stamp = Date.UTC(2026, 11, 14, 5, 4, 14) / 1000;
  const log = { go: 'advanced:log', key: 'home.viewLog' };
  const debug = { go: 'advanced:diagnostics', key: 'home.openDebug' };

  // The message says that the game runs; the log (or the debug session) is a link, never a raw path.
  test.each([
    ['en', { log: '/d/logs/game.log', backup: null, backupError: null, report: null }, 'The game is running.', log],
    [
      'en', { log: '/r/game.log', backup: '20261214-050414-port-before-play', backupError: null, report: '/r' },
      `The game is running in debug mode. Saves backed up first (${local(stamp)} · before Play).`, debug,
    ],
    [
      'en', { log: '/d/game.log', backup: null, backupError: 'disk full', report: null },
      'The game is running. The saves backup before playing failed: disk full', log,
    ],
    [
      'pt-BR', { log: '/d/game.log', backup: '20261214-050414-port-before-play-2', backupError: null, report: null },
      `O jogo está rodando. Backup dos saves feito antes (${local(stamp, 'pt-BR')} · antes de Jogar).`, log,
    ],
    [
      'pt-BR', { log: '/r/game.log', backup: 'b1', backupError: null, report: '/r' },
      'O jogo está rodando em modo de depuração. Backup dos saves feito antes (b1).', debug,
    ],
  ])('%s %o', (lang, started, text, link) => {
    page.lang = lang;
    expect(home.startedMessage(started)).toEqual({ text, link });
  });

  // A Stop is not a crash, whether the page asked for it or the core says so;
  // a signal nobody asked for is a crash, in words and in the error tone, with
  // the log one click away; an exit by itself keeps its code.
  const exit = (code, more = {}) => ({ code, signal: null, signalName: null, stopped: false, ...more });
  const segv = exit(-1, { signal: 11, signalName: 'SIGSEGV' });
  const logLink = { go: 'advanced:log', key: 'home.showLog' };
  test.each([
    ['en', exit(-1, { signal: 15, signalName: 'SIGTERM' }), true, {}, 'The game was stopped.', null, ''],
    ['pt-BR', exit(-1, { signal: 15, signalName: 'SIGTERM', stopped: true }), false, {}, 'O jogo foi encerrado.', null, ''],
    ['en', exit(0), false, {}, 'The game closed (code 0).', null, ''],
    ['pt-BR', exit(3), false, {}, 'O jogo fechou (código 3).', null, ''],
    // An older core's bare code.
    ['en', -1, false, {}, 'The game closed (code -1).', null, ''],
    ['en', segv, false, {},
      'The game crashed (segmentation fault). Debug mode (Advanced) records a report of the next run: play there to see what went wrong.',
      logLink, 'bad'],
    ['pt-BR', segv, false, {},
      'O jogo teve uma falha e fechou (falha de segmentação). O modo de depuração (Avançado) grava um relatório da próxima partida: jogue por lá para ver o que deu errado.',
      logLink, 'bad'],
    ['en', exit(-1, { signal: 10, signalName: 'SIGBUS' }), false, { debugRun: true },
      'The game crashed (bus error). Its debug report is under Debug mode (Advanced).', logLink, 'bad'],
    ['pt-BR', exit(-1, { signal: 40, signalName: null }), false, {},
      'O jogo teve uma falha e fechou (sinal 40). O modo de depuração (Avançado) grava um relatório da próxima partida: jogue por lá para ver o que deu errado.',
      logLink, 'bad'],
  ])('%s exit %o, stop asked %s %o', (lang, payload, stopAsked, options, text, link, tone) => {
    page.lang = lang;
    expect(home.exitMessage(payload, stopAsked, options)).toEqual({ text, link, tone });
  });
});

describe('last save', () => {
  test.each([
    [null, null],
    [
      { title: 'Vesperun', subtitle: '', detail: 'Chapter 3\n\nThe Harbour', modified: 0, folder: '/s' },
      { heading: 'Vesperun', detail: 'Chapter 3 · The Harbour', when: '' },
    ],
    [
      { title: 'Vesperun', subtitle: 'Chapter 4', detail: '\nLevel 12\nSilver Coast\n', modified: 1765700000, folder: '/s' },
      { heading: 'Chapter 4', detail: 'Level 12 · Silver Coast', when: local(1765700000) },
    ],
  ])('%o', (save, want) => {
    expect(home.saveSummary(save)).toEqual(want);
  });
});

describe('status list', () => {
  const installed = { layout: 'install', appVer: '01.03', builtAt: '', portCommit: 'abc' };
  const dev = { layout: 'dev', appVer: '', builtAt: '', portCommit: '' };

  test.each([
    ['rebuilding without an install', { install: null }, { rebuildRunning: true }, ['Rebuilding…', 'warn']],
    ['not installed', { install: null }, {}, ['Not installed', 'warn']],
    ['installed', { install: installed }, {}, ['Installed', 'ok']],
    ['development checkout', { install: dev }, {}, ['Installed (development checkout)', 'ok']],
    ['running', { install: installed }, { gameRunning: true }, ['Running', 'ok']],
    ['running a live debug run', { install: installed }, { gameRunning: true, reportInfo: { live: true } }, ['Running (debug mode)', 'ok']],
    ['a live report without a game', { install: installed }, { reportInfo: { live: true } }, ['Installed', 'ok']],
  ])('%s', (_, status, flags, [value, tone]) => {
    const state = { status: { installDir: '/home/ana/port', ...status }, gameRunning: false, rebuildRunning: false, reportInfo: null, ...flags };
    const [first] = home.statusRows(state);
    expect(first).toEqual({ label: 'Game', value, tone });
  });

  test('rows that apply, in order, with the folder shortened', () => {
    const rows = home.statusRows({
      status: { installDir: '/Users/ana/Games/port', install: { ...installed, builtAt: 'soon' } },
      gameRunning: false,
      rebuildRunning: false,
    });
    expect(rows.map((row) => [row.label, row.value])).toEqual([
      ['Game', 'Installed'],
      ['Title ID', 'NPQR47213'],
      ['Version', '01.03'],
      ['Built', 'soon'],
      ['Port', 'abc'],
      ['Folder', '~/Games/port'],
    ]);
  });
});

test.each([
  ['1 of 2 accounts has it', { available: true, installed: true, users: 2, added: 1 }, 'macos', true, { add: true, remove: true }],
  ['none has it', { available: true, installed: true, users: 2, added: 0 }, 'macos', true, { add: true, remove: false }],
  ['all have it', { available: true, installed: true, users: 1, added: 1 }, 'macos', true, { add: false, remove: true }],
  ['on Linux', { available: true, installed: true, users: 2, added: 1 }, 'linux', true, { add: true, remove: true }],
  ['another system', { available: true, installed: true, users: 2, added: 1 }, 'windows', true, { add: false, remove: false }],
  ['no install', { available: true, installed: true, users: 2, added: 1 }, 'macos', false, { add: false, remove: false }],
  ['no Steam status', null, 'macos', true, { add: false, remove: false }],
])('Steam buttons: %s', (_, steam, os, installed, want) => {
  const status = { os, install: installed ? {} : null };
  expect(home.steamButtons(steam, status, true)).toEqual({ ...want, disabled: true });
});

describe('choosing Steam accounts', () => {
  const accounts = [{ id: '11', name: 'Ana', added: false }, { id: '22', name: '', added: true }];

  test.each([
    ['every account ticked: no list, so the core takes all', [], null],
    ['one unticked', ['11'], ['22']],
    ['an id no longer there', ['99'], null],
    ['none ticked', ['11', '22'], []],
  ])('%s', (_, unticked, want) => {
    expect(home.steamChoice(accounts, new Set(unticked))).toEqual(want);
  });

  test('no account ticked disables both buttons', () => {
    const steam = { available: true, installed: true, users: 2, added: 1 };
    const status = { os: 'linux', install: {} };
    expect(home.steamButtons(steam, status, false, []).disabled).toBe(true);
    expect(home.steamButtons(steam, status, false, ['22']).disabled).toBe(false);
  });

  test('accounts are named by their Steam name, else their id', () => {
    expect(accounts.map(home.steamAccountLabel)).toEqual(['Ana (11)', '22']);
  });
});

describe('update notice', () => {
  const idle = { state: 'idle', version: '', error: '', progress: null };
  const info = {
    appVersion: '0.1.0', sourcesCommit: 'new', installedCommit: 'old', rebuildSuggested: false, disabled: false,
    latestVersion: '0.2.0', latestUrl: 'https://example.org/v0.2.0', newerRelease: true, installBlocker: null,
    installedPending: null,
  };
  const quiet = { status: { hostSupported: true, rebuildScript: '/r.py' }, gameRunning: false, rebuildRunning: false };
  const shown = (notice) => ['rebuild', 'install', 'restart', 'open'].filter((name) => notice[name].shown);

  test.each([
    [
      'disabled with a rebuild suggested', { ...info, disabled: true, rebuildSuggested: true, installedCommit: null }, idle, quiet,
      'The game was built from other port sources (?) than the ones this app carries (new): rebuild it. Only the steps whose inputs changed run again.',
      ['rebuild'],
    ],
    ['a newer release', info, idle, quiet, 'Version 0.2.0 of the app is out (you have 0.1.0).', ['install']],
    [
      'a release blocked by the disk image', { ...info, installBlocker: 'dmg' }, idle, quiet,
      'Version 0.2.0 of the app is out (you have 0.1.0). The app is running from the disk image: drag it to Applications, open it from there and update.',
      ['open'],
    ],
    [
      'a blocker without a text', { ...info, installBlocker: 'weird' }, idle, quiet,
      'Version 0.2.0 of the app is out (you have 0.1.0). Download it from the release page.', ['open'],
    ],
    [
      'a release while the game runs', info, idle, { ...quiet, gameRunning: true },
      'Version 0.2.0 of the app is out (you have 0.1.0). Close the game before updating the app.', ['install'],
    ],
    [
      'a failed install', info, { ...idle, state: 'failed', error: 'bad signature' }, quiet,
      'Version 0.2.0 of the app is out (you have 0.1.0). The update did not install: bad signature', ['install', 'open'],
    ],
    [
      'an installed update with a rebuild suggested', { ...info, rebuildSuggested: true }, { ...idle, state: 'done', version: '0.2.0' }, quiet,
      'Version 0.2.0 is installed. Restart the app to finish; then it offers to rebuild the game if the port changed.', ['restart'],
    ],
  ])('%s', (_, record, install, state, text, buttons) => {
    const notice = home.updateNotice({ info: record, install }, state);
    expect(notice.shown).toBe(true);
    expect(notice.text).toBe(text);
    expect(shown(notice)).toEqual(buttons);
    expect(notice.progress).toBe(null);
  });

  test('without an UpdateInfo nothing shows', () => {
    const notice = home.updateNotice({ info: null, install: idle }, quiet);
    expect([notice.shown, shown(notice)]).toEqual([false, []]);
  });

  test('buttons are disabled while the game, a rebuild or an install runs', () => {
    const record = { ...info, rebuildSuggested: true };
    const running = { state: 'running', version: '0.2.0', error: '', progress: null };
    expect(home.updateNotice({ info: record, install: idle }, quiet).rebuild.enabled).toBe(true);
    expect(home.updateNotice({ info: record, install: idle }, { ...quiet, rebuildRunning: true }).install.enabled).toBe(false);
    expect(home.updateNotice({ info: record, install: idle }, { ...quiet, status: { hostSupported: true } }).rebuild.enabled).toBe(false);
    const during = home.updateNotice({ info: record, install: running }, quiet);
    expect([during.rebuild.enabled, during.install.enabled]).toEqual([false, false]);
  });

  test.each([
    [null, null, 'Getting version 0.2.0…'],
    [{ phase: 'download', downloaded: 5 * 1048576, total: 12 * 1048576 }, '41.7%', 'Downloading version 0.2.0: 5.0 MB of 12 MB'],
    [{ phase: 'download', downloaded: 3 * 1048576, total: 2 * 1048576 }, '100.0%', 'Downloading version 0.2.0: 3.0 MB of 2.0 MB'],
    [{ phase: 'download', downloaded: 1536, total: null }, null, 'Downloading version 0.2.0: 1.5 KB'],
    [{ phase: 'install', downloaded: 0, total: 12 * 1048576 }, null, 'Installing version 0.2.0…'],
  ])('progress %o: bar %s, %s', (progress, width, text) => {
    const notice = home.updateNotice({ info, install: { state: 'running', version: '0.2.0', error: '', progress } }, quiet);
    expect(notice.shown).toBe(true);
    expect(notice.progress).toEqual({ width, text, cancellable: progress?.phase !== 'install' });
  });

  test.each([
    ['blocked:game', 'Close the game before updating the app.'],
    ['blocked:translocated', 'macOS is running this copy from a temporary read-only place: move the app to Applications, open it again and update.'],
    ['blocked:nope', 'blocked:nope'],
    ['blocked:game now', 'blocked:game now'],
    ['network down', 'network down'],
  ])('error %s reads %s', (error, want) => {
    expect(updateErrorText(error)).toBe(want);
  });
});

describe('Steam add and remove', () => {
  let steam; // what steam_status answers, in turn
  let said;

  beforeEach(() => {
    vi.useFakeTimers();
    said = [];
    invoke.mockReset();
    confirm.mockReset();
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  function core(answers) {
    invoke.mockImplementation(async (cmd) => {
      if (cmd === 'steam_status')
        return steam.length > 1 ? steam.shift() : steam[0];
      const answer = answers[cmd];
      if (answer instanceof Error)
        throw answer;
      return answer ?? null;
    });
  }

  async function change(kind) {
    const done = home.changeSteam(kind, (text) => said.push(text));
    await vi.runAllTimersAsync();
    await done;
  }

  const commands = () => invoke.mock.calls.map(([cmd]) => cmd);

  test.each([
    ['add', { steam_add: { users: 2, art: true } },
      'Added to Steam (2 accounts). Open Steam: Vesperun is in your library, and in Big Picture it starts with the controller.'],
    ['add', { steam_add: { users: 1, art: false } },
      'Added to Steam (1 account). Open Steam: Vesperun is in your library, and in Big Picture it starts with the controller. ' +
      "(Without cover art: your copy's ICON0.PNG was not found.)"],
    ['remove', { steam_remove: 2 }, 'Removed from Steam, with its art.'],
    ['remove', { steam_remove: 0 }, 'Vesperun was not in Steam.'],
    ['add', { steam_add: new Error('steam-running') },
      'Steam is open: quit it first (it rewrites its list of games when it closes), then try again.'],
    ['remove', { steam_remove: new Error('no shortcuts.vdf') }, 'Steam: no shortcuts.vdf'],
    ['add', { steam_add: { users: 1, art: true, kept: [{ account: '22', file: '9p.png' }, { account: '22', file: '9_logo.png' }] } },
      'Added to Steam (1 account). Open Steam: Vesperun is in your library, and in Big Picture it starts with the controller. ' +
      'Your own pictures were left as they are: 9p.png (account 22), 9_logo.png (account 22).'],
  ])('with Steam closed, %s %o says the outcome', async (kind, answers, want) => {
    steam = [{ running: false }];
    core(answers);
    await change(kind);
    expect(confirm).not.toHaveBeenCalled();
    expect(said).toEqual([want]);
  });

  test('Steam still running after 40 polls: nothing is added', async () => {
    steam = [{ running: true }];
    core({});
    confirm.mockResolvedValue(true);
    await change('add');
    expect(said).toEqual(['Waiting for Steam to close…', 'Steam did not close. Quit it (Steam > Quit Steam) and try again.']);
    expect(commands().filter((cmd) => cmd === 'steam_status')).toHaveLength(41);
    expect(commands()).not.toContain('steam_add');
  });

  test('Steam closing on the third poll is waited for, then the entry is removed', async () => {
    steam = [{ running: true }, { running: true }, { running: true }, { running: false }];
    core({ steam_remove: 1 });
    confirm.mockResolvedValue(true);
    await change('remove');
    expect(commands()).toEqual(['steam_status', 'steam_quit', 'steam_status', 'steam_status', 'steam_status', 'steam_remove']);
    expect(said).toEqual(['Waiting for Steam to close…', 'Removed from Steam, with its art.']);
    expect(confirm.mock.calls[0][1]).toMatchObject({ title: 'Steam', kind: 'warning', okLabel: 'Quit Steam', cancelLabel: 'Cancel' });
  });

  test('the chosen accounts go to the core; without a choice no list goes', async () => {
    steam = [{ running: false }];
    core({ steam_add: { users: 1, art: true }, steam_remove: 1 });
    const done = home.changeSteam('add', (text) => said.push(text), ['22']);
    await vi.runAllTimersAsync();
    await done;
    await change('remove');
    expect(invoke.mock.calls.filter(([cmd]) => cmd !== 'steam_status'))
      .toEqual([['steam_add', { accounts: ['22'] }], ['steam_remove', {}]]);
  });

  test('declining to quit Steam changes nothing', async () => {
    steam = [{ running: true }];
    core({});
    confirm.mockResolvedValue(false);
    await change('add');
    expect(commands()).toEqual(['steam_status']);
    expect(said).toEqual(['Steam is open: quit it first (it rewrites its list of games when it closes), then try again.']);
  });
});

test('while a build runs, Home says so with how far it is', async () => {
  const { translate } = await import('../../../ui/js/i18n.js');
  const en = (key, params) => translate('en', key, params);
  expect(home.buildTexts(null, en)).toBeNull();
  expect(home.buildTexts({ percent: 42, step: 'Compile' }, en))
    .toEqual({ title: 'Installing the game…', line: '42% · Compile', button: 'Show the progress' });
  expect(home.buildTexts({ percent: 0, step: '' }, en).line).toBe('0%');
});
