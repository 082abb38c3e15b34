import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { FIRMWARE_DELAY_MS } from '../../../ui/js/install-copy.js';
import { SAVED_FLASH_MS, SAVE_DELAY_MS } from '../../../ui/js/shell.js';
import { debounce, latestOnly } from '../../../ui/js/timing.js';

describe('debounce', () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  // The page's delays: the settings save, the end of the saved flash, the firmware check.
  test.each([SAVE_DELAY_MS, SAVED_FLASH_MS, FIRMWARE_DELAY_MS])('a burst gives one call, %i ms after its last schedule', (delay) => {
    const fn = vi.fn();
    const timer = debounce(fn, delay);
    for (let i = 0; i < 5; i++) {
      timer.schedule();
      vi.advanceTimersByTime(delay - 1);
    }
    expect(fn).not.toHaveBeenCalled();
    expect(timer.pending).toBe(true);
    vi.advanceTimersByTime(1);
    expect(fn).toHaveBeenCalledTimes(1);
    expect(timer.pending).toBe(false);
    vi.advanceTimersByTime(10 * delay);
    expect(fn).toHaveBeenCalledTimes(1);
  });

  test('flush runs a pending call at once and only once; without one it runs nothing', async () => {
    const fn = vi.fn();
    const timer = debounce(fn, 300);
    await timer.flush();
    expect(fn).not.toHaveBeenCalled();
    timer.schedule();
    await timer.flush();
    expect(fn).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1000);
    await timer.flush();
    expect(fn).toHaveBeenCalledTimes(1);
  });

  // Play flushes the settings before the game reads them: a save whose timer
  // fired a moment ago and is still on its way must be waited for too.
  test('flush waits for a call already under way', async () => {
    let finish;
    const fn = vi.fn(() => new Promise((resolve) => {
      finish = resolve;
    }));
    const timer = debounce(fn, 300);
    timer.schedule();
    vi.advanceTimersByTime(300);
    await Promise.resolve();
    expect(fn).toHaveBeenCalledTimes(1);
    let flushed = false;
    const flushing = timer.flush().then(() => {
      flushed = true;
    });
    await Promise.resolve();
    await Promise.resolve();
    expect(flushed).toBe(false);
    finish();
    await flushing;
    expect(flushed).toBe(true);
    expect(fn).toHaveBeenCalledTimes(1);
    await timer.flush();
    expect(fn).toHaveBeenCalledTimes(1);
  });

  test('a cancelled call never runs; a later schedule starts afresh', () => {
    const fn = vi.fn();
    const timer = debounce(fn, 300);
    timer.schedule();
    vi.advanceTimersByTime(200);
    timer.cancel();
    vi.advanceTimersByTime(1000);
    expect(fn).not.toHaveBeenCalled();
    timer.schedule();
    vi.advanceTimersByTime(300);
    expect(fn).toHaveBeenCalledTimes(1);
  });
});

describe('latest call wins', () => {
  // An async function whose calls the test settles by hand, in any order.
  function controlled() {
    const calls = [];
    const fn = (name) => new Promise((resolve, reject) => calls.push({ name, resolve, reject }));
    return { calls, fn };
  }

  test('an answer that arrives after a later call was made is stale, whatever its order', async () => {
    const { calls, fn } = controlled();
    const ask = latestOnly(fn);
    const first = ask('/slow');
    const second = ask('');
    calls[1].resolve('report of ""');
    calls[0].resolve('report of /slow');
    expect(await second).toEqual({ value: 'report of ""' });
    expect(await first).toEqual({ stale: true });
  });

  test('errors count only for the latest call', async () => {
    const { calls, fn } = controlled();
    const ask = latestOnly(fn);
    const first = ask('a');
    calls[0].reject(new Error('old failure'));
    const firstOutcome = await first;
    expect(firstOutcome.error.message).toBe('old failure');

    const second = ask('b');
    const third = ask('c');
    calls[1].reject(new Error('stale failure'));
    calls[2].reject(new Error('new failure'));
    expect(await second).toEqual({ stale: true });
    expect((await third).error.message).toBe('new failure');
  });
});
