import { describe, expect, test } from 'vitest';
import { BuildTracker, levelMark, stageWeight } from '../../../ui/js/build-tracker.js';

// Stage weights as the core gives them (`stage_weights`), those the cases use.
const WEIGHTS = { toolkit: 3, port: 0.2, ppu: 30, compile: 50 };

/** A tracker on a hand-set clock (milliseconds). */
function tracker(lines = [], clock = { now: 0 }) {
  const tr = new BuildTracker(() => clock.now, WEIGHTS);
  for (const line of lines)
    tr.feed(line);
  return tr;
}

const PLAN = [
  'PLAN 1/3 toolkit run Getting the ps3recomp toolkit',
  'PLAN 2/3 ppu run Translating the game\'s code',
  'PLAN 3/3 compile run Compiling the game (the longest step)',
];

describe('feed', () => {
  test('a run is read into steps, checks, the last error and the whole log', () => {
    const lines = [
      'CHECK ok python Python 3.12.1 (/opt/homebrew/bin/python3.12)',
      'CHECK fail cmake cmake not found (brew install cmake)',
      ...PLAN,
      'PLAN 1/3 toolkit done a second plan of the same id is ignored',
      'PROGRESS toolkit 1/3 Getting the ps3recomp toolkit',
      'LOG Cloning into \'toolkit\'...',
      'SUBPROGRESS toolkit 3/4',
      'PROGRESS toolkit 1/3 fetching  objects',
      'STEP-DONE toolkit',
      'PROGRESS ppu 2/3',
      'ERROR ppu translation failed at 0x10200',
      'DONE whatever',
      'free text',
      'PROGRESS',
    ];
    const tr = tracker(lines);
    expect(tr.steps).toEqual([
      { id: 'toolkit', title: 'Getting the ps3recomp toolkit', state: 'done', message: '', sub: 1 },
      { id: 'ppu', title: 'Translating the game\'s code', state: 'error', message: '', sub: 0 },
      { id: 'compile', title: 'Compiling the game (the longest step)', state: 'run', message: '', sub: 0 },
    ]);
    expect(tr.checks).toEqual([
      { level: 'ok', name: 'python', message: 'Python 3.12.1 (/opt/homebrew/bin/python3.12)' },
      { level: 'fail', name: 'cmake', message: 'cmake not found (brew install cmake)' },
    ]);
    expect(tr.error).toBe('ppu: translation failed at 0x10200');
    // LOG lines lose their keyword and are kept once; every other line stays as received.
    expect(tr.log).toEqual(lines.map((line) => line.replace(/^LOG /, '')));
  });

  test('PROGRESS starts a step with an empty message, then carries its message; it restarts a done step', () => {
    const tr = tracker(PLAN);
    const toolkit = tr.steps[0];
    tr.feed('PROGRESS toolkit 1/3 Getting the ps3recomp toolkit');
    expect([toolkit.state, toolkit.message]).toEqual(['running', '']);
    tr.feed('PROGRESS toolkit 1/3 fetching  12 objects');
    expect([toolkit.state, toolkit.message]).toEqual(['running', 'fetching  12 objects']);
    tr.feed('PROGRESS toolkit 1/3');
    expect(toolkit.message).toBe('');
    tr.feed('STEP-DONE toolkit');
    tr.feed('PROGRESS toolkit 1/3 again');
    expect([toolkit.state, toolkit.message]).toEqual(['running', '']);
  });

  test.each([
    ['3/4', 0.75],
    ['1.5/3', 0.5],
    ['9/4', 1],
    ['3/0', 0],
    ['3/-1', 0],
    ['3/x', 0],
    ['x/4', 0],
    ['3', 0],
    ['', 0],
  ])('SUBPROGRESS %s gives sub %s', (amount, sub) => {
    const tr = tracker([...PLAN, `SUBPROGRESS toolkit ${amount}`, 'SUBPROGRESS nowhere 1/2']);
    expect(tr.steps[0].sub).toBe(sub);
  });

  test.each([
    ['not requested', 'skip'],
    ['up to date', 'up-to-date'],
    ['dry run', 'would-run'],
    ['not  requested', 'up-to-date'],
    ['', 'up-to-date'],
  ])('STEP-SKIP with the reason %o leaves the step %s', (reason, state) => {
    const tr = tracker([...PLAN, `STEP-SKIP toolkit 1/3 ${reason}`]);
    expect(tr.steps[0].state).toBe(state);
  });

  test('lines for unplanned ids change no step, and ERROR still records its text', () => {
    const tr = tracker([...PLAN, 'PROGRESS other 1/1 x', 'STEP-DONE other', 'STEP-SKIP other 1/1 not requested',
      'ERROR check missing: cmake (see the CHECK lines)']);
    expect(tr.steps.map((step) => step.state)).toEqual(['run', 'run', 'run']);
    expect(tr.started).toBeNull();
    expect(tr.error).toBe('check: missing: cmake (see the CHECK lines)');
  });

  test('plan states other than "run" are kept as given; finish() completes only run and running steps', () => {
    const tr = tracker([
      'PLAN 1/4 toolkit done Toolkit',
      'PLAN 2/4 pup skip PUP',
      'PLAN 3/4 ppu run PPU',
      'PLAN 4/4 compile run Compile',
      'PROGRESS ppu 3/4',
      'ERROR compile broken',
    ]);
    expect(tr.steps.map((step) => step.state)).toEqual(['done', 'skip', 'running', 'error']);
    tr.finish();
    expect(tr.steps.map((step) => step.state)).toEqual(['done', 'skip', 'done', 'error']);
  });
});

describe('fraction', () => {
  test.each([
    ['no steps', [], 0],
    ['nothing started', PLAN, 0],
    // Weights: toolkit 3, ppu 30, compile 50 (total 83).
    ['toolkit done', [...PLAN, 'STEP-DONE toolkit'], 3 / 83],
    ['toolkit up to date, ppu skipped', [...PLAN, 'STEP-SKIP toolkit 1/3 up to date', 'STEP-SKIP ppu 2/3 not requested'], 33 / 83],
    ['ppu half way', [...PLAN, 'PROGRESS ppu 2/3', 'SUBPROGRESS ppu 5/10'], 15 / 83],
    ['sub-progress does not count until the step runs', [...PLAN, 'SUBPROGRESS ppu 5/10'], 0],
    ['a failed step adds nothing', [...PLAN, 'PROGRESS ppu 2/3', 'SUBPROGRESS ppu 5/10', 'ERROR ppu x'], 0],
    ['an unknown stage weighs 1', ['PLAN 1/2 extra run Extra', 'PLAN 2/2 port run Port', 'STEP-DONE extra'], 1 / 1.2],
    ['all done', [...PLAN, 'STEP-DONE toolkit', 'STEP-DONE ppu', 'STEP-DONE compile'], 1],
  ])('%s', (_, lines, want) => {
    expect(tracker(lines).fraction()).toBeCloseTo(want, 12);
  });

  test('a stage weighs what the table says, any other id 1, also before the table is in', () => {
    expect(['toolkit', 'port', 'x', 'constructor', 'hasOwnProperty'].map((id) => stageWeight(WEIGHTS, id)))
      .toEqual([3, 0.2, 1, 1, 1]);
    const lines = [...PLAN, 'STEP-DONE toolkit'];
    const early = new BuildTracker(() => 0);
    for (const line of lines)
      early.feed(line);
    expect(early.fraction()).toBeCloseTo(1 / 3, 12);
  });
});

describe('etaMinutes', () => {
  const MIN = 60000;

  test('the clock starts at the first PROGRESS of a planned step, with the fraction of that moment', () => {
    const clock = { now: 5 * MIN };
    const tr = tracker([...PLAN, 'STEP-SKIP toolkit 1/3 up to date'], clock);
    expect(tr.etaMinutes()).toBeNull();
    tr.feed('PROGRESS ppu 2/3');
    expect(tr.started).toBe(5 * MIN);
    expect(tr.startFrac).toBeCloseTo(3 / 83, 12);
    clock.now = 6 * MIN;
    tr.feed('PROGRESS compile 3/3');
    expect(tr.started).toBe(5 * MIN);
  });

  // PLAN weights total 83; ppu is 30 of it. The clock starts at 0 with nothing done.
  test.each([
    ['too early (11 s), though far enough', 11 / 60, 30, null],
    ['long enough but under 2 % gained', 10, 1.5, null],
    ['12 s and 2 % gained exactly', 0.2, 1.66, (0.2 / 0.02) * 0.98],
    ['a quarter of ppu in 3 minutes', 3, 7.5, (3 / (7.5 / 83)) * (1 - 7.5 / 83)],
  ])('%s', (_, minutes, ppuDone, want) => {
    const clock = { now: 0 };
    const tr = tracker([...PLAN, 'PROGRESS ppu 2/3'], clock);
    tr.feed(`SUBPROGRESS ppu ${ppuDone}/30`);
    clock.now = minutes * MIN;
    const eta = tr.etaMinutes();
    if (want === null)
      expect(eta).toBeNull();
    else
      expect(eta).toBeCloseTo(want, 9);
  });
});

test('level marks', () => {
  expect(['ok', 'warn', 'fail', 'info', 'optional', 'error', '', 'toString'].map(levelMark))
    .toEqual(['✓', '!', '✕', 'i', '–', '·', '·', '·']);
});
