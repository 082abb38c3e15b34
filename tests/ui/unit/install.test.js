import { describe, expect, test } from 'vitest';
import {
  copySummary, exitMessage, gameLines, installBlocker, lastBuildText, markCancelled, progressText, stepTexts,
} from '../../../ui/js/install-tab.js';
import { BuildTracker } from '../../../ui/js/build-tracker.js';
import { translate } from '../../../ui/js/i18n.js';

const en = (key, params) => translate('en', key, params);
const pt = (key, params) => translate('pt-BR', key, params);

describe('copy summary', () => {
  const none = { gameDir: null, title: null, appVer: null };
  const found = { gameDir: '/g/NPQR47213', title: 'Vesperun', appVer: '01.03' };
  test.each([
    ['no paths', [], found, null],
    ['two .PKG files, whatever the record', ['/d/a.PKG', '/d/b.PKG'], none,
      { valid: true, name: '2 PKG files', where: '/d/a.PKG, /d/b.PKG' }],
    ['one .pkg', ['/d/base.pkg'], found, { valid: true, name: '1 PKG file', where: '/g/NPQR47213' }],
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
  const checks = [
    { level: 'ok', name: 'python', message: '' },
    { level: 'fail', name: 'cmake', message: 'cmake not found (brew install cmake)' },
    { level: 'fail', name: 'out', message: '/x: not writable' },
  ];
  test.each([
    ['built', 0, {}, 'Done. The game is ready to play.', 'ok'],
    ['dry run fine', 0, { dryRun: true }, 'Everything needed is in place. Nothing was changed.', 'ok'],
    ['dry run with steps to do', 0, { dryRun: true, steps: [{ state: 'would-run' }, { state: 'up-to-date' }, { state: 'would-run' }] },
      'Everything needed is in place. A build would run 2 of its 3 steps; nothing was changed.', 'ok'],
    ['missing requirements, named as step 1 names them', 2, { checks }, 'Missing: CMake, Install folder. See step 1.', 'bad'],
    ['missing requirements after a dry run', 2, { dryRun: true, error: 'check: missing: cmake', checks: checks.slice(0, 2) },
      'Missing: CMake. See step 1.', 'bad'],
    ['missing requirements without their lines', 2, {}, 'Missing: ?. See step 1.', 'bad'],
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

test('after a Cancel, the running step and the pending ones say so; finished ones keep their state', () => {
  const steps = ['done', 'up-to-date', 'skip', 'error', 'running', 'run'].map((state, i) => ({ id: `s${i}`, title: 'T', state, message: '' }));
  markCancelled(steps);
  expect(steps.map((step) => step.state)).toEqual(['done', 'up-to-date', 'skip', 'error', 'cancelled', 'cancelled']);
  expect(stepTexts({ ...steps[4], id: 'compile', message: '12/48 objects' }, en).state).toBe('cancelled');
  expect(stepTexts(steps[5], pt).state).toBe('cancelado');
});

test.each([
  ['11 of 48 units', 'Compilar', '11 de 48 unidades · em andamento'],
  ['120 of 480 functions', 'Traduzir o código PPU', '120 de 480 funções · em andamento'],
  ['package 2 of 3', 'Extrair o firmware (PUP)', 'pacote 2 de 3 · em andamento'],
  ['job module 7 of 14', 'Traduzir os jobs SPU', 'módulo de job 7 de 14 · em andamento'],
  ['receiving objects (3/6)', 'Toolkit (ps3recomp + patches)', 'recebendo objetos (3/6) · em andamento'],
  ['linking', 'Compilar', 'linking · em andamento'],
])('the progress message %o of a running step reads in Portuguese', (message, label, state) => {
  const id = { units: 'compile', functions: 'ppu', package: 'pup', module: 'jobs', objects: 'toolkit' };
  const step = Object.entries(id).find(([word]) => message.includes(word))?.[1] ?? 'compile';
  expect(stepTexts({ id: step, title: 'T', state: 'running', message }, pt)).toEqual({ label, state });
});

describe('Install before a run', () => {
  const report = (checks) => ({ supported: true, ok: !checks.some((check) => check.level === 'fail'), checks });
  test.each([
    ['all set', { copyValid: true, report: report([{ level: 'ok', name: 'python' }]) }, ''],
    ['no copy chosen yet, no report', { copyValid: null, report: null }, ''],
    ['a copy that is not the game', { copyValid: false, report: null }, 'The chosen copy is not the game: choose another one in step 2.'],
    ['a required tool marked ✕', { copyValid: true, report: report([{ level: 'fail', name: 'compiler' }, { level: 'warn', name: 'git' }]) },
      'Fix first: C/C++ compiler (step 1).'],
    ['optional tools missing only', { copyValid: true, report: report([{ level: 'optional', name: 'sdl2' }]) }, ''],
    ['a host that cannot build', { copyValid: true, report: { supported: false, checks: [{ level: 'fail', name: 'host' }] } }, ''],
  ])('%s', (_, state, want) => {
    expect(installBlocker(state, en)).toBe(want);
  });

  test('Portuguese names the missing items as step 1 does', () => {
    const state = { copyValid: true, report: report([{ level: 'fail', name: 'compiler' }, { level: 'fail', name: 'cmake' }]) };
    expect(installBlocker(state, pt)).toBe('Resolva antes: Compilador C/C++, CMake (passo 1).');
  });

  test('an installed game shows its last build and port', () => {
    const date = (seconds) => `D${seconds}`;
    const at = Date.UTC(2026, 11, 14, 9, 12, 48) / 1000;
    expect(lastBuildText(null, en, date)).toBe('');
    expect(lastBuildText({ builtAt: '2026-12-14T09:12:48Z', portCommit: 'abc1234' }, en, date))
      .toBe(`Installed: last build D${at} · port abc1234`);
    expect(lastBuildText({ builtAt: 'yesterday', portCommit: '' }, pt, date)).toBe('Instalado: última compilação em yesterday');
  });
});

test('every key the tab uses exists in English', () => {
  const keys = {
    install: ['lead', 'game', 'gameHint', 'pickFolder', 'pickPkg', 'detect', 'detected', 'notDetected', 'pick', 'out',
      'firmware', 'pickPup', 'firmwareHint', 'force', 'check', 'start', 'cancel', 'copyLog', 'checks', 'steps', 'log',
      'eta', 'done', 'dryOk', 'failed', 'cancelled', 'missing', 'noScript', 'needInputs', 'askMissing', 'stalled',
      'stalledNew', 'stallAnyStep', 'showLog'],
    state: ['run', 'up-to-date', 'skip', 'running', 'done', 'error'],
    step: ['toolkit', 'venv', 'game', 'pup', 'port', 'firmware', 'ppu', 'spu', 'jobs', 'compile', 'finish'],
    game: ['title', 'lead', 'pick', 'more', 'pkgs', 'notGame'],
    run: ['title', 'lead'],
    unsupported: ['title', 'body', 'follow'],
    prereq: ['title', 'lead', 'checking', 'error', 'allOk', 'missingN', 'fix', 'fixBrew', 'recheck', 'installClt', 'askClt',
      'cltStarted', 'askBrew', 'brewRunning', 'brewDone', 'brewFailed', 'noBrew', 'openBrew', 'copyCmd', 'howFirmware',
      'hint.firmware', 'chooseFirmware', 'hint.clt', 'hint.disk', 'name.host', 'name.xcode-clt', 'name.python',
      'name.cmake', 'name.ninja', 'name.compiler', 'name.git', 'name.sdl2', 'name.glslang', 'name.spirv-cross',
      'name.firmware', 'name.disk', 'name.patch', 'name.game', 'name.out', 'optionalTag', 'readyWarnings', 'msg.venvExisting', 'msg.notFoundBrew', 'msg.cmakeOld', 'msg.cltMissing', 'msg.noCompiler',
      'msg.found', 'msg.gitMissing', 'msg.firmwareNone', 'msg.firmwareNotIn', 'msg.firmwareOther', 'msg.firmwarePup',
      'msg.firmwareEmpty', 'msg.toolkitPatched', 'msg.toolkitAhead', 'msg.toolkitNot', 'msg.notFoundAt', 'msg.hostOk',
      'msg.hostUntested', 'msg.diskNeedFree', 'msg.diskCloned', 'msg.diskBoot', 'name.toolkit'],
  };
  const missing = Object.entries(keys)
    .flatMap(([group, names]) => names.map((name) => `${group}.${name}`))
    .filter((key) => en(key, { n: 1 }) === key);
  expect(missing).toEqual([]);
  // One warning and several are the two forms of one count text.
  expect(keys.prereq).toHaveLength(63);
  expect(keys.install).toHaveLength(34);
});
