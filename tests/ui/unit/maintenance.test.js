import { describe, expect, test } from 'vitest';
import {
  formatDuration,
  KEPT_ON_RESTORE,
  lineClass,
  logKey,
  restoredSettings,
  sessionPills,
  sessionTitle,
  visibleLines,
} from '../../../ui/js/maintenance.js';
import { translate } from '../../../ui/js/i18n.js';

describe('game log lines', () => {
  test.each([
    ['E sys_fs: open Failed for /dev_hdd0/x', 'error'],
    ['FATAL: out of memory', 'error'],
    ['assertion hit in rsx', 'error'],
    ['the game crashed', 'error'],
    ['W cellGame: stub called', 'warning'],
    ['Warning: missing texture', 'warning'],
    ['unimplemented syscall 0x12', 'warning'],
    ['stub that failed', 'error'],
    ['failing over to software', ''],
    ['errors: 0', ''],
    ['stubborn shader compiled', ''],
    ['frame 120 presented', ''],
  ])('%s -> %o', (line, want) => {
    expect(lineClass(line)).toBe(want);
  });

  const text = 'boot\nE open Failed\nW stub called\nretry failing\nWARN late\n';

  test.each([
    ['no filter, trailing newline dropped', {}, ['boot', 'E open Failed', 'W stub called', 'retry failing', 'WARN late']],
    ['warnings and errors only', { errorsOnly: true }, ['E open Failed', 'W stub called', 'WARN late']],
    ['filter is trimmed and ignores case', { filter: '  FAIL ' }, ['E open Failed', 'retry failing']],
    ['filter and class together', { filter: 'fail', errorsOnly: true }, ['E open Failed']],
    ['filter that matches nothing', { filter: 'zzz' }, []],
  ])('%s', (_, options, want) => {
    expect(visibleLines(text, options)).toEqual(want);
  });

  test('keeps the last lines once filtered, and an empty text shows nothing', () => {
    const many = Array.from({ length: 10 }, (_, i) => (i % 2 ? `error ${i}` : `ok ${i}`)).join('\n');
    expect(visibleLines(many, { errorsOnly: true }, 3)).toEqual(['error 5', 'error 7', 'error 9']);
    expect(visibleLines('', {})).toEqual([]);
    expect(visibleLines('a\n\nb', {})).toEqual(['a', '', 'b']);
  });

  test('the key changes with path, size or modification time only', () => {
    const log = { path: '/l/game.log', size: 10, modified: 5, text: 'a' };
    expect(logKey(log)).toBe('/l/game.log|10|5');
    expect(logKey({ ...log, text: 'b' })).toBe(logKey(log));
    expect(logKey({ ...log, size: 11 })).not.toBe(logKey(log));
  });
});

describe('debug sessions', () => {
  test.each([
    [3725, '1:02:05'],
    [3600, '1:00:00'],
    [65, '1:05'],
    [5, '0:05'],
    [59.6, '1:00'],
    [0, '0:00'],
    [null, '-'],
    [undefined, '-'],
  ])('duration %o -> %s', (seconds, want) => {
    expect(formatDuration(seconds)).toBe(want);
  });

  test('an id with a UTC date and time is shown in local time; other ids as they are', () => {
    const want = new Date(Date.UTC(2024, 0, 31, 23, 59, 59))
      .toLocaleString('en', { dateStyle: 'medium', timeStyle: 'short' });
    expect(sessionTitle('20240131-235959', 'en')).toBe(want);
    expect(sessionTitle('20240131-235959-2', 'en')).toBe(want);
    expect(sessionTitle('report-old', 'en')).toBe('report-old');
    expect(sessionTitle('2024013-235959', 'en')).toBe('2024013-235959');
  });

  const pt = (key, params) => translate('pt-BR', key, params);
  const keys = (info, live = false) => sessionPills(info, live, pt).map((pill) => [pill.key, pill.tone, pill.params?.exit]);

  // How a crash ended is said in the page's language: the signal in words, else its number or the exit code.
  test.each([
    ['live wins over everything', { debug: true, exit: 'signal=11' }, true, [['report.live', 'accent', undefined]]],
    ['stopped with Stop', { debug: true, stopped: true, exit: 'signal=15' }, false, [['report.stopped', 'muted', undefined]]],
    ['crashed', { debug: true, exit: 'signal=11', signalName: 'SIGSEGV' }, false, [['report.crashed', 'bad', 'falha de segmentação']]],
    ['crashed by an unnamed signal', { debug: true, exit: 'signal=40', signalName: null }, false, [['report.crashed', 'bad', 'sinal 40']]],
    ['exited with a code', { debug: true, exit: 'code=3' }, false, [['report.crashed', 'bad', 'código 3']]],
    ['closed normally', { debug: true, exit: 'code=0' }, false, [['report.ended', 'muted', undefined]]],
    ['closed without exit', { debug: true }, false, [['report.ended', 'muted', undefined]]],
    ['old report', { debug: false, exit: 'signal=11' }, false, [['report.oldReport', 'muted', undefined]]],
    ['crash report saved', { debug: true, exit: 'signal=6', crashReport: '/c.ips' }, false,
      [['report.crashed', 'bad', 'sinal 6'], ['report.crashReport', 'bad', undefined]]],
  ])('%s', (_, info, live, want) => {
    expect(keys(info, live)).toEqual(want);
  });
});

describe('restore defaults', () => {
  test('resets the game settings and keeps the user\'s own places and choices', () => {
    const settings = {
      uiLang: 'en',
      installDir: '/games/v',
      gamePaths: ['/copy'],
      firmwarePath: '/fw.pup',
      saveBackupsKeep: 3,
      autoUpdateCheck: false,
      mouseDeadzone: 80,
      extraEnv: 'A=1',
      patches: ['fov'],
      vsync: false,
      windowMode: 'borderless',
    };
    // As `default_settings` gives them: every member, the kept ones included.
    const defaults = {
      uiLang: 'pt-BR',
      installDir: '/home/u/.local/share/vesperun1-recomp/install',
      gamePaths: [],
      firmwarePath: '',
      saveBackupsKeep: 10,
      autoUpdateCheck: true,
      mouseDeadzone: 30,
      extraEnv: '',
      patches: [],
      vsync: true,
      windowMode: 'windowed',
    };
    const restored = restoredSettings(settings, defaults);
    for (const key of KEPT_ON_RESTORE)
      expect(restored[key]).toEqual(settings[key]);
    expect(restored).toMatchObject({ mouseDeadzone: 30, extraEnv: '', patches: [], vsync: true, windowMode: 'windowed' });

    // The defaults are not shared with the result.
    restored.patches.push('x');
    expect(restoredSettings(settings, defaults).patches).toEqual([]);
    expect(defaults.patches).toEqual([]);
  });
});
