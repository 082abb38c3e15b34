// Notices a build that has gone quiet: no output line for longer than its
// current step has ever taken on this computer, and at least a minute. It
// only tells; the build keeps running. Pure logic, no DOM: the clock and the
// repeating timer come in from outside, so tests need not wait.

/** The shortest silence worth a notice, whatever the record says. */
export const STALL_MIN_MS = 60000;
/** How often a running build's silence is measured. */
export const STALL_POLL_MS = 5000;

/**
 * How long the step `id` may print nothing: the longest it has taken here
 * (`longest`, seconds by step id, from `stage_longest`), at least a minute.
 * A step never recorded here, or none at all, gets the minute.
 */
export function stallLimitMs(longest, id) {
  const seconds = id !== null && Object.hasOwn(longest, id) ? Number(longest[id]) : 0;
  return Math.max(STALL_MIN_MS, Number.isFinite(seconds) ? seconds * 1000 : 0);
}

// Looked up at each call, so a clock a test installs later is the one used.
const defaults = {
  now: () => Date.now(),
  every: (fn, ms) => setInterval(fn, ms),
  stop: (timer) => clearInterval(timer),
};

export class StallWatch {
  /**
   * `current()` gives the step in progress ({id, …}) or null; `onChange`
   * gets the notice ({step, quietMs, known}) each time it is measured while
   * the build is quiet, and null once when it clears. `now` gives
   * milliseconds; `every`/`stop` start and end a repeating timer.
   */
  constructor({ current, onChange, now = defaults.now, every = defaults.every, stop = defaults.stop }) {
    this.current = current;
    this.onChange = onChange;
    this.now = now;
    this.every = every;
    this.stopTimer = stop;
    this.longest = {}; // seconds by step id
    this.timer = null;
    this.lastLine = 0;
    this.notice = null;
  }

  /** A sign of life (a line, or the start of a run): the watch runs from now. */
  alive() {
    this.lastLine = this.now();
    this.timer ??= this.every(() => this.measure(), STALL_POLL_MS);
    this.clear();
  }

  /** The build ended: no more measuring, and no notice. */
  stop() {
    if (this.timer !== null)
      this.stopTimer(this.timer);
    this.timer = null;
    this.clear();
  }

  /** Measures the silence now; the notice, or null while the build is not quiet for long. */
  measure() {
    const step = this.current();
    const id = step?.id ?? null;
    const quietMs = this.now() - this.lastLine;
    if (quietMs <= stallLimitMs(this.longest, id))
      return null;
    this.notice = { step, quietMs, known: id !== null && Object.hasOwn(this.longest, id) };
    this.onChange(this.notice);
    return this.notice;
  }

  clear() {
    if (this.notice === null)
      return;
    this.notice = null;
    this.onChange(null);
  }
}
