// The page's own reading of the build script's output: the planned steps and
// their states, the requirement lines, the whole log, the last error, and a
// completion fraction with a time estimate. Pure logic, no DOM.
//
// Unlike the launcher's tracker, a running step does not creep forward with
// time here: the bar moves only on what the script reports.

/**
 * A stage's weight in the completion fraction: its entry in `weights` (the
 * core's table, from `stage_weights`), 1 for any other id.
 */
export function stageWeight(weights, id) {
  return Object.hasOwn(weights, id) ? weights[id] : 1;
}

// States whose step counts with its full weight.
const COMPLETE = new Set(['done', 'up-to-date', 'skip']);
/** A skipped step's state by the reason given; a dry run's step is not done, it only would run. */
const SKIPPED = { 'not requested': 'skip', 'dry run': 'would-run' };

const LEVEL_MARKS = { ok: '✓', warn: '!', fail: '✕', info: 'i', optional: '–' };

/** The mark shown for a check level (prerequisite items and CHECK lines). */
export function levelMark(level) {
  return Object.hasOwn(LEVEL_MARKS, level) ? LEVEL_MARKS[level] : '·';
}

// A decimal number written as text, or NaN.
function number(text) {
  return text !== undefined && text.trim() !== '' ? Number(text) : NaN;
}

export class BuildTracker {
  /**
   * `now` gives the wall-clock time in milliseconds; `weights` maps stage ids
   * to their weights (every stage weighs 1 until the core's table is in).
   */
  constructor(now = Date.now, weights = {}) {
    this.now = now;
    this.weights = weights;
    this.reset();
  }

  /** Empties everything for a new run. */
  reset() {
    this.steps = []; // {id, title, state, message, sub}
    this.checks = []; // {level, name, message}
    this.log = []; // every line received; LOG lines without their keyword
    this.error = null; // "<step id>: <message>" of the last ERROR line
    this.cancelled = false;
    this.started = null; // time of the first PROGRESS line of a planned step
    this.startFrac = 0; // fraction() at that time
  }

  step(id) {
    return this.steps.find((step) => step.id === id);
  }

  /** The first step that is running, or null. */
  running() {
    return this.steps.find((step) => step.state === 'running') ?? null;
  }

  /** Takes one line of the script's output. */
  feed(line) {
    const space = line.indexOf(' ');
    const keyword = space < 0 ? line : line.slice(0, space);
    const rest = space < 0 ? '' : line.slice(space + 1);
    const args = rest.split(' ');
    const from = (index) => args.slice(index).join(' ');

    switch (keyword) {
      case 'LOG':
        this.log.push(rest);
        return;
      case 'PLAN': {
        const id = args[1] ?? '';
        if (!this.step(id))
          this.steps.push({ id, title: from(3), state: args[2] ?? '', message: '', sub: 0 });
        break;
      }
      case 'CHECK':
        this.checks.push({ level: args[0], name: args[1] ?? '', message: from(2) });
        break;
      case 'PROGRESS': {
        const step = this.step(args[0]);
        if (!step)
          break;
        if (step.state !== 'running') {
          step.state = 'running';
          step.message = '';
        } else {
          step.message = from(2);
        }
        if (this.started === null) {
          this.started = this.now();
          this.startFrac = this.fraction();
        }
        break;
      }
      case 'SUBPROGRESS': {
        const step = this.step(args[0]);
        const [done, total] = (args[1] ?? '').split('/');
        const ratio = number(done) / number(total);
        if (step && number(total) > 0 && !Number.isNaN(ratio))
          step.sub = Math.min(1, ratio);
        break;
      }
      case 'STEP-DONE': {
        const step = this.step(args[0]);
        if (step)
          Object.assign(step, { state: 'done', sub: 1, message: '' });
        break;
      }
      case 'STEP-SKIP': {
        const step = this.step(args[0]);
        if (step)
          step.state = SKIPPED[from(2)] ?? 'up-to-date';
        break;
      }
      case 'ERROR': {
        this.error = `${args[0]}: ${from(1)}`;
        const step = this.step(args[0]);
        if (step)
          step.state = 'error';
        break;
      }
      default:
        break;
    }
    this.log.push(line);
  }

  /** After a successful build: what was still pending or running is done. */
  finish() {
    for (const step of this.steps) {
      if (step.state === 'run' || step.state === 'running')
        step.state = 'done';
    }
  }

  /** Completion 0…1, by stage weights; 0 without steps. */
  fraction() {
    let total = 0;
    let reached = 0;
    for (const step of this.steps) {
      const weight = stageWeight(this.weights, step.id);
      total += weight;
      if (COMPLETE.has(step.state))
        reached += weight;
      else if (step.state === 'running')
        reached += weight * step.sub;
    }
    return total > 0 ? reached / total : 0;
  }

  /**
   * Minutes left at the pace since the first PROGRESS line, or null while
   * that pace says too little (under 0.2 minutes, or under 2 % gained).
   */
  etaMinutes(now = this.now()) {
    if (this.started === null)
      return null;
    const fraction = this.fraction();
    const minutes = (now - this.started) / 60000;
    const gain = fraction - this.startFrac;
    if (gain < 0.02 || minutes < 0.2)
      return null;
    return (minutes / gain) * (1 - fraction);
  }
}
