import { describe, expect, test } from 'vitest';
import { copySummary, exitMessage, gameLines, progressText, stepTexts } from '../../../ui/js/advanced-install.js';
import { BuildTracker } from '../../../ui/js/build-tracker.js';
import { DICTIONARY, translate } from '../../../ui/js/i18n.js';

const en = (key, params) => translate('en', key, params);
const pt = (key, params) => translate('pt-BR', key, params);

describe('copy summary', () => {
  const none = { gameDir: null, title: null, appVer: null };
  const found = { gameDir: '/g/NPQR47213', title: 'Vesperun', appVer: '01.03' };
  test.each([
    ['no paths', [], found, null],
    ['two .PKG files, whatever the record', ['/d/a.PKG', '/d/b.PKG'], none,
      { valid: true, name: '2 PKG file(s)', where: '/d/a.PKG, /d/b.PKG' }],
    ['one .pkg', ['/d/base.pkg'], found, { valid: true, name: '1 PKG file(s)', where: '/g/NPQR47213' }],
    ['the game, with its version', ['/rpcs3'], found, { valid: true, name: 'Vesperun · Version 01.03', where: '/g/NPQR47213' }],
    ['the game without title or version', ['/rpcs3'], { ...none, gameDir: '/g' }, { valid: true, name: 'Vesperun', where: '/g' }],
    ['a folder without the game', ['/empty'], none, { valid: false, name: 'No Vesperun (NPQR47213) in this folder', where: '/empty' }],
    ['a folder and a PKG without the game', ['/empty', '/d/a.pkg'], none,
      { valid: false, name: 'No Vesperun (NPQR47213) in this folder', where: '/empty, /d/a.pkg' }],
    ['a name that only contains .pkg', ['/d/a.pkg.txt'], none,
      { valid: false, name: 'No Vesperun (NPQR47213) in this folder', where: '/d/a.pkg.txt' }],
  ])('%s', (_, paths, copy, want) => {
    expect(copySummary(paths, copy, en)).toEqual(want);
  });

  test('the game list is trimmed lines without empty ones', () => {
    expect(gameLines('  /a/b \n\n\t\n/c d\r\n')).toEqual(['/a/b', '/c d']);
    expect(gameLines('')).toEqual([]);
  });
});

describe('end of a run', () => {
  const run = { cancelled: false, dryRun: false, error: null };
  test.each([
    ['built', 0, {}, 'Done. The game is ready to play.', 'ok'],
    ['dry run fine', 0, { dryRun: true }, 'Everything needed is in place. Nothing was changed.', 'ok'],
    ['missing requirements', 2, {}, 'Some requirements are missing (see above).', 'bad'],
    ['missing requirements after a dry run', 2, { dryRun: true, error: 'check: missing: cmake' },
      'Some requirements are missing (see above).', 'bad'],
    ['a step failed', 1, { error: 'ppu: translation failed' }, 'Stopped with an error (ppu: translation failed). See the log.', 'bad'],
    ['no ERROR line', 1, {}, 'Stopped with an error (1). See the log.', 'bad'],
    ['killed', -1, {}, 'Stopped with an error (-1). See the log.', 'bad'],
    ['cancelled', -1, { cancelled: true, error: 'ppu: x' }, 'Cancelled.', 'bad'],
    ['cancelled as it ended well', 0, { cancelled: true }, 'Cancelled.', 'ok'],
  ])('%s', (_, code, flags, text, style) => {
    expect(exitMessage(code, { ...run, ...flags }, en)).toEqual({ text, style });
  });
});

describe('progress line', () => {
  const MIN = 60000;
  function tracker(ppuDone, minutes) {
    const clock = { now: 0 };
    const tr = new BuildTracker(() => clock.now, { ppu: 30, compile: 50 });
    for (const line of ['PLAN 1/2 ppu run PPU', 'PLAN 2/2 compile run Compile', 'PROGRESS ppu 1/2', `SUBPROGRESS ppu ${ppuDone}/100`])
      tr.feed(line);
    return { tr, now: minutes * MIN };
  }

  test.each([
    ['at the start', 0, 0, true, false, '0%'],
    ['estimate not yet allowed', 10, 0.1, true, false, '3%'],
    // 80 weight in all: 24/80 done in 2 min, 0.7 left -> 4.67 min.
    ['estimate rounded', 80, 2, true, false, '30% · about 5 min left'],
    ['an estimate that rounds to 0 shows 1', 100, 0.2, true, false, '37% · about 1 min left'],
    ['dry run', 80, 2, true, true, ''],
    ['not running', 80, 2, false, false, ''],
  ])('%s', (_, ppuDone, minutes, running, dryRun, want) => {
    const { tr, now } = tracker(ppuDone, minutes);
    expect(progressText(tr, { running, dryRun }, en, now)).toBe(want);
  });
});

test('step labels come from the dictionary, else the script title; a running message goes before the state', () => {
  const texts = (step, t = en) => stepTexts({ message: '', title: 'Title', ...step }, t);
  expect(texts({ id: 'ppu', state: 'run' })).toEqual({ label: 'Translate the PPU code', state: 'pending' });
  expect(texts({ id: 'extra', state: 'up-to-date' })).toEqual({ label: 'Title', state: 'up to date' });
  expect(texts({ id: 'compile', state: 'running', message: '12/48 objects' })).toEqual({ label: 'Compile', state: '12/48 objects · running' });
  expect(texts({ id: 'compile', state: 'skip', message: 'stale' }, pt)).toEqual({ label: 'Compilar', state: 'pulado' });
});

test('every key the tab uses exists in English', () => {
  const keys = {
    install: ['lead', 'game', 'gameHint', 'pickFolder', 'pickPkg', 'detect', 'detected', 'notDetected', 'pick', 'out',
      'firmware', 'pickPup', 'firmwareHint', 'force', 'check', 'start', 'cancel', 'copyLog', 'checks', 'steps', 'log',
      'eta', 'done', 'dryOk', 'failed', 'cancelled', 'missing', 'noScript', 'needInputs', 'askMissing'],
    state: ['run', 'up-to-date', 'skip', 'running', 'done', 'error'],
    step: ['toolkit', 'venv', 'game', 'pup', 'port', 'firmware', 'ppu', 'spu', 'jobs', 'compile', 'finish'],
    game: ['title', 'lead', 'pick', 'more', 'pkgs', 'notGame'],
    run: ['title', 'lead'],
    unsupported: ['title', 'body', 'follow'],
    prereq: ['title', 'lead', 'checking', 'error', 'allOk', 'missingN', 'fix', 'fixBrew', 'recheck', 'installClt', 'askClt',
      'cltStarted', 'askBrew', 'brewRunning', 'brewDone', 'brewFailed', 'noBrew', 'openBrew', 'copyCmd', 'howFirmware',
      'hint.firmware', 'chooseFirmware', 'hint.clt', 'hint.disk', 'name.host', 'name.xcode-clt', 'name.python',
      'name.cmake', 'name.ninja', 'name.compiler', 'name.git', 'name.sdl2', 'name.glslang', 'name.spirv-cross',
      'name.firmware', 'name.disk', 'name.patch', 'name.game', 'name.out', 'optionalTag', 'readyWarning',
      'readyWarnings', 'msg.venvExisting', 'msg.notFoundBrew', 'msg.cmakeOld', 'msg.cltMissing', 'msg.noCompiler',
      'msg.found', 'msg.gitMissing', 'msg.firmwareNone', 'msg.firmwareNotIn', 'msg.firmwareOther', 'msg.firmwarePup',
      'msg.firmwareEmpty', 'msg.toolkitPatched', 'msg.toolkitAhead', 'msg.toolkitNot', 'msg.notFoundAt', 'msg.hostOk',
      'msg.hostUntested', 'msg.diskNeedFree', 'msg.diskCloned', 'msg.diskBoot', 'name.toolkit'],
  };
  const missing = Object.entries(keys)
    .flatMap(([group, names]) => names.map((name) => `${group}.${name}`))
    .filter((key) => !Object.hasOwn(DICTIONARY.en, key));
  expect(missing).toEqual([]);
  expect(keys.prereq).toHaveLength(64);
  expect(keys.install).toHaveLength(30);
});
