import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { stallText } from '../../../ui/js/install-tab.js';
import { BuildTracker } from '../../../ui/js/build-tracker.js';
import { translate } from '../../../ui/js/i18n.js';
import { STALL_MIN_MS, StallWatch, stallLimitMs } from '../../../ui/js/stall-watch.js';

const en = (key, params) => translate('en', key, params);
const pt = (key, params) => translate('pt-BR', key, params);
const SEC = 1000;
const MIN = 60 * SEC;

// A build whose compile step is running, as the page's tracker reads it.
function compiling() {
  const tracker = new BuildTracker(() => Date.now(), {});
  for (const line of ['PLAN 1/2 ppu run PPU', 'PLAN 2/2 compile run Compile', 'PROGRESS ppu 1/2', 'STEP-DONE ppu',
    'PROGRESS compile 2/2'])
    tracker.feed(line);
  return tracker;
}

// The watch as the Install tab wires it, on the fake clock and timers; every
// notice it hands over is kept, as the page would show it.
function watched(tracker, longest) {
  const shown = [];
  const watch = new StallWatch({
    current: () => tracker.running(),
    onChange: (notice) => shown.push(notice === null ? null : stallText(notice, en)),
  });
  watch.longest = longest;
  return { watch, shown, line(text) {
    tracker.feed(text);
    watch.alive();
  } };
}

describe('a build that goes quiet', () => {
  beforeEach(() => vi.useFakeTimers({ now: 0 }));
  afterEach(() => vi.useRealTimers());

  test('raises the notice naming the step once it is quieter than that step ever took here, and a line clears it', () => {
    const tracker = compiling();
    // Compiling has taken up to 3 min here.
    const { watch, shown, line } = watched(tracker, { ppu: 40, compile: 180 });
    watch.alive();
    vi.advanceTimersByTime(3 * MIN);
    expect(shown).toEqual([]);
    vi.advanceTimersByTime(10 * SEC);
    expect(shown.at(-1)).toBe(
      'Compile has printed nothing for 3 min, longer than this step has ever taken on this computer. ' +
      'It is still running; the log may say why.');
    // Still quiet: the minutes go on counting.
    vi.advanceTimersByTime(MIN);
    expect(shown.at(-1)).toMatch(/^Compile has printed nothing for 4 min,/);

    const before = shown.length;
    line('SUBPROGRESS compile 3/48');
    expect(shown.slice(before)).toEqual([null]);
    // The clock starts again from that line.
    vi.advanceTimersByTime(3 * MIN);
    expect(shown.slice(before)).toEqual([null]);
    vi.advanceTimersByTime(10 * SEC);
    expect(shown.at(-1)).toMatch(/^Compile has printed nothing for 3 min/);

    // The end of the build takes the notice and the timer away.
    watch.stop();
    expect(shown.at(-1)).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
  });

  test('a step never timed here gets a minute, and so does the time before any step runs', () => {
    const tracker = compiling();
    const { watch, shown } = watched(tracker, { ppu: 40 });
    watch.alive();
    vi.advanceTimersByTime(STALL_MIN_MS);
    expect(shown).toEqual([]);
    vi.advanceTimersByTime(5 * SEC);
    expect(shown.at(-1)).toBe('Compile has printed nothing for 1 min. It is still running; the log may say why.');
    watch.stop();

    const waiting = watched(new BuildTracker(() => 0, {}), { compile: 600 });
    waiting.watch.alive();
    vi.advanceTimersByTime(STALL_MIN_MS + 5 * SEC);
    expect(waiting.shown.at(-1)).toBe('The build has printed nothing for 1 min. It is still running; the log may say why.');
    waiting.watch.stop();
  });

  test('a quick step is not stalled before a minute has passed', () => {
    const { watch, shown } = watched(compiling(), { compile: 5 });
    watch.alive();
    vi.advanceTimersByTime(55 * SEC);
    expect(shown).toEqual([]);
    watch.stop();
  });
});

test('the watch reads the clock and timers in place when it runs, not those of when it was made', () => {
  // The page makes its watch when the module loads; a test clock comes later.
  const { watch, shown } = watched(compiling(), {});
  vi.useFakeTimers({ now: 0 });
  try {
    watch.alive();
    vi.advanceTimersByTime(STALL_MIN_MS + 5 * SEC);
    expect(shown.at(-1)).toMatch(/^Compile has printed nothing for 1 min\./);
    watch.stop();
  } finally {
    vi.useRealTimers();
  }
});

test('the limit is the longest time recorded for the step, at least a minute', () => {
  const longest = { ppu: 300, finish: 0.2, odd: 'x' };
  expect([['ppu', 300 * SEC], ['finish', STALL_MIN_MS], ['compile', STALL_MIN_MS], [null, STALL_MIN_MS],
    ['odd', STALL_MIN_MS], ['constructor', STALL_MIN_MS]]
    .map(([id]) => stallLimitMs(longest, id)))
    .toEqual([300 * SEC, STALL_MIN_MS, STALL_MIN_MS, STALL_MIN_MS, STALL_MIN_MS, STALL_MIN_MS]);
});

test('the notice reads in Portuguese with the step named as the steps list names it', () => {
  const step = { id: 'ppu', title: 'T', state: 'running', message: '' };
  expect(stallText({ step, quietMs: 7.5 * MIN, known: true }, pt)).toBe(
    'Traduzir o código PPU: nada escrito há 7 min, mais do que este passo já levou neste computador. ' +
    'Continua rodando; o log pode dizer por quê.');
  expect(stallText({ step: null, quietMs: 61 * SEC, known: false }, pt)).toBe(
    'A compilação: nada escrito há 1 min. Continua rodando; o log pode dizer por quê.');
});
