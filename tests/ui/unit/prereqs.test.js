import { describe, expect, test } from 'vitest';
import { translate } from '../../../ui/js/i18n.js';
import { fixButton, mapItem, mapMessage, needsBrew, orderItems, summaryPill } from '../../../ui/js/prereqs.js';

const en = (key, params) => translate('en', key, params);
const pt = (key, params) => translate('pt-BR', key, params);

describe('messages', () => {
  // One row per pattern, in table order, with the detail and path shown in English.
  test.each([
    ['venv', 'existing venv /Users/player/port/.venv', "the port's Python environment", '/Users/player/port/.venv'],
    ['cmake', 'cmake not found (brew install cmake)', 'cmake not found; in Terminal: brew install cmake', null],
    ['sdl2', 'SDL2 not found (macOS: brew install sdl2)', 'SDL2 not found; in Terminal: brew install sdl2', null],
    ['cmake', '/usr/local/bin/cmake 3.16.3: 3.20 or newer needed', '/usr/local/bin/cmake 3.16.3: version 3.20 or newer is needed', null],
    ['xcode-clt', 'Xcode Command Line Tools not installed', "not installed: Apple's installer brings the compiler and git", null],
    ['compiler', 'no C/C++ compiler (cc, clang)', 'no C/C++ compiler: install the Command Line Tools', null],
    ['git', 'git found', 'found', null],
    ['git', 'git not found in PATH', 'not found (needed to fetch the toolkit)', null],
    ['firmware', 'pass --firmware <a dev_flash folder or PS3UPDAT.PUP>', 'no firmware chosen: a dev_flash folder or a PS3UPDAT.PUP', null],
    ['firmware', 'PS3 firmware not found: no liblv2.sprx in /fw/dev_flash (or its sys/external)',
      'not found: no liblv2.sprx in this folder (or its sys/external)', '/fw/dev_flash'],
    ['firmware', '/fw/PS3UPDAT.PUP: firmware 4.90 (tested: 4.92; other versions may work)',
      'firmware 4.90 (tested: 4.92; the modules will differ)', '/fw/PS3UPDAT.PUP'],
    ['firmware', '/fw/PS3UPDAT.PUP: firmware 4.92, extracted in the "pup" step',
      'firmware 4.92, extracted in the "pup" step', '/fw/PS3UPDAT.PUP'],
    ['firmware', '/fw/EMPTY.PUP: no dev_flash packages in it', 'no dev_flash packages in this file', '/fw/EMPTY.PUP'],
    ['patch', '/Users/ana/ps3recomp (patched)', 'patched', '/Users/ana/ps3recomp'],
    ['patch', '/Users/ana/ps3recomp (patch not detected: no marker)', 'patch not detected: it may be ahead of this port', '/Users/ana/ps3recomp'],
    ['toolkit', '/Users/ana/tk is not a ps3recomp checkout', 'not a ps3recomp checkout', '/Users/ana/tk'],
    ['game', '/Volumes/Games/NPQR47213: not found', 'not found', '/Volumes/Games/NPQR47213'],
    ['host', 'macOS 14.5 arm64', 'macOS 14.5 on Apple silicon', null],
    ['host', 'macOS 13.1 x86_64: only macOS on Apple Silicon is tested', 'macOS 13.1 on x86_64: only Apple silicon is tested', null],
    ['host', 'macOS  x86_64: only macOS on Apple Silicon is tested', 'macOS  on x86_64: only Apple silicon is tested', null],
    ['cmake', '/opt/homebrew/bin/cmake (3.29.2)', '3.29.2', '/opt/homebrew/bin/cmake'],
    ['out', '/Users/ana/Games/Vesperun', '', '/Users/ana/Games/Vesperun'],
    ['python', 'Python 3.12.1 (/opt/homebrew/bin/python3.12)', 'Python 3.12.1', '/opt/homebrew/bin/python3.12'],
    ['python', 'Python 3.9.6 (/usr/bin/python3) is too old: 3.10 or newer needed (macOS: brew install python@3.12)',
      'Python 3.9.6 is too old: 3.10 or newer is needed', '/usr/bin/python3'],
    ['sdl2', "SDL2 not found (macOS: brew install sdl2); the stand-in build doesn't use it",
      'SDL2 not found; the stand-in build does not use it (on macOS: brew install sdl2)', null],
    ['host', 'Linux 6.1.0-18-amd64 x86_64: the stand-in port builds here; the real one needs macOS on Apple Silicon',
      'Linux 6.1.0-18-amd64 (x86_64): the stand-in port builds here; the real one needs macOS on Apple silicon', null],
    ['compiler', '/usr/bin/cc: cc (Debian 12.2.0-14) 12.2.0', 'cc (Debian 12.2.0-14) 12.2.0', '/usr/bin/cc'],
    ['cmake', '/usr/bin/cmake (version unknown)', 'version unknown', '/usr/bin/cmake'],
    ['game', '/home/ana/My Copy: Vesperun 01.03 (NPQR47213)', 'Vesperun 01.03 (NPQR47213)', '/home/ana/My Copy'],
    ['game', "/home/ana/x has no PARAM.SFO: pick the NPQR47213 folder in RPCS3's dev_hdd0/game",
      "no PARAM.SFO here: choose the NPQR47213 folder in RPCS3's dev_hdd0/game", '/home/ana/x'],
    ['game', '/g/BLUS1 is the disc release (BLUS30001): the port is built from NPQR47213',
      'the disc release (BLUS30001): the port is built from NPQR47213', '/g/BLUS1'],
    ['game', '/g/other is NPUB30002, not Vesperun NPQR47213', 'NPUB30002, not Vesperun NPQR47213', '/g/other'],
    ['game', '/g/half has no USRDIR/EBOOT.BIN: the copy is incomplete', 'no USRDIR/EBOOT.BIN: the copy is incomplete', '/g/half'],
    ['out', '/home/ana/install (will be created)', 'will be created', '/home/ana/install'],
    ['out', '/home/ana/install: not writable', 'no permission to write here', '/home/ana/install'],
    ['disk', '/mnt/x: free space unknown (Permission denied)', 'free space unknown (Permission denied)', '/mnt/x'],
    ['toolkit', 'toolkit: missing', 'missing', null],
    ['out', 'relative/path', 'relative/path', null],
    ['out', '', '', null],
  ])('%s: %s', (name, message, detail, path) => {
    expect(mapMessage(name, message, en)).toEqual({ detail, path });
  });

  test.each([
    ['need ~12 GB (game data cloned, no copy), 40 GB free on /; the game needs ~3 GB free to boot',
      'needs about 12 GB; 40 GB free (the game data is cloned, not copied). The game needs about 3 GB free to boot.', '/'],
    ['need ~8 MB, 76.1 GB free on /Volumes/Fast Disk', 'needs about 8 MB; 76.1 GB free', '/Volumes/Fast Disk'],
    ['need ~9 GB, 2 GB free on /; the game needs ~3 GB free to boot',
      'needs about 9 GB; 2 GB free. The game needs about 3 GB free to boot.', '/'],
    // A disk message in another form goes through the common table.
    ['/Users/ana/install (unknown)', 'unknown', '/Users/ana/install'],
    ['cannot tell', 'cannot tell', null],
  ])('disk: %s', (message, detail, path) => {
    expect(mapMessage('disk', message, en)).toEqual({ detail, path });
  });

  test('the disk pattern is only for the disk item', () => {
    expect(mapMessage('out', 'need ~1 GB, 2 GB free on /', en)).toEqual({ detail: 'need ~1 GB, 2 GB free on /', path: null });
  });

  test('titles come from the dictionary, tool names stay English, unknown names show as they are', () => {
    const titles = (t) => ['host', 'xcode-clt', 'spirv-cross', 'disk', 'mystery'].map((name) =>
      mapItem({ level: 'ok', name, message: '' }, t).title);
    expect(titles(en)).toEqual(['System', 'Xcode Command Line Tools', 'SPIRV-Cross', 'Disk space', 'mystery']);
    expect(titles(pt)).toEqual(['Sistema', 'Xcode Command Line Tools', 'SPIRV-Cross', 'Espaço em disco', 'mystery']);
  });

  test('hints show under failing items only', () => {
    const hint = (level, name) => mapItem({ level, name, message: '' }, en).hint;
    expect(hint('fail', 'xcode-clt')).toBe("Apple's free compiler package.");
    expect(hint('fail', 'disk')).toBe('Free some space on this disk, or choose another install folder.');
    expect(hint('fail', 'firmware')).toMatch(/PS3UPDAT\.PUP/);
    expect(hint('warn', 'firmware')).toBe('');
    expect(hint('fail', 'cmake')).toBe('');
  });
});

const item = (level, name) => ({ level, name, message: '' });

describe('list and pill', () => {
  test('failing items first, then warnings, then the rest, each in report order', () => {
    const checks = [item('ok', 'a'), item('warn', 'b'), item('fail', 'c'), item('info', 'd'), item('fail', 'e'),
      item('optional', 'f'), item('warn', 'g')];
    expect(orderItems(checks).map((each) => each.name)).toEqual(['c', 'e', 'b', 'g', 'a', 'd', 'f']);
  });

  test.each([
    ['two failing, one warning', { ok: false, checks: [item('ok', 'a'), item('fail', 'b'), item('warn', 'c'), item('fail', 'd')] },
      { text: '2 missing', style: 'bad' }],
    ['ok with one warning', { ok: true, checks: [item('ok', 'a'), item('warn', 'b')] }, { text: 'ready, 1 warning', style: 'warn' }],
    ['ok with three warnings', { ok: true, checks: [item('warn', 'a'), item('warn', 'b'), item('warn', 'c')] },
      { text: 'ready, 3 warnings', style: 'warn' }],
    ['ok, nothing to say', { ok: true, checks: [item('ok', 'a'), item('optional', 'b')] }, { text: 'all set', style: '' }],
    ['not ok, nothing failing or warning', { ok: false, error: 'rebuild.py not found', checks: [] }, { text: '1 missing', style: 'bad' }],
    ['not ok, a warning but nothing failing', { ok: false, checks: [item('warn', 'a')] }, { text: '1 missing', style: 'warn' }],
  ])('%s', (_, report, want) => {
    expect(summaryPill({ supported: true, ...report }, en)).toEqual(want);
  });

  test('no pill without a report or on a host that cannot build', () => {
    expect(summaryPill(null, en)).toBeNull();
    expect(summaryPill({ supported: false, ok: false, checks: [item('fail', 'a')] }, en)).toBeNull();
  });
});

describe('fix button and Homebrew notice', () => {
  const base = { supported: true, clt: true, homebrew: null, brewMissing: [] };
  test.each([
    ['all there', {}, { shown: false, text: '' }, false],
    ['Command Line Tools missing', { clt: false }, { shown: true, text: 'Install the Command Line Tools' }, false],
    ['formulas missing with Homebrew', { homebrew: '/opt/homebrew/bin/brew', brewMissing: ['cmake', 'sdl2'] },
      { shown: true, text: 'Install with Homebrew: cmake sdl2' }, false],
    ['formulas missing without Homebrew', { brewMissing: ['cmake'] }, { shown: false, text: '' }, true],
    // The click runs Apple's installer first, so the label says so.
    ['both missing, Homebrew there', { clt: false, homebrew: '/opt/homebrew/bin/brew', brewMissing: ['ninja'] },
      { shown: true, text: 'Install the Command Line Tools' }, false],
    ['both missing, no Homebrew', { clt: false, brewMissing: ['ninja'] }, { shown: true, text: 'Install the Command Line Tools' }, true],
    ['host that cannot build', { supported: false, clt: false, brewMissing: ['ninja'] }, { shown: false, text: '' }, false],
  ])('%s', (_, report, button, notice) => {
    expect(fixButton({ ...base, ...report }, en)).toEqual(button);
    expect(needsBrew({ ...base, ...report })).toBe(notice);
  });

  test('nothing without a report', () => {
    expect(fixButton(null, en).shown).toBe(false);
    expect(needsBrew(null)).toBe(false);
  });
});
