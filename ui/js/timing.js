// Timers and request order for the page: one debounce and one "latest call
// wins" wrapper, used wherever a view waits for a burst to end or lets a newer
// request replace an older one. Pure logic, no DOM.

/**
 * Calls `fn` once, `delayMs` after the last of a burst of schedule() calls.
 * flush() runs a pending call at once; cancel() drops it.
 */
export function debounce(fn, delayMs) {
  let timer = null;
  let running = null; // the last call, while it has not ended
  const stop = () => {
    clearTimeout(timer);
    timer = null;
  };
  const run = () => {
    let call;
    try {
      call = Promise.resolve(fn());
    } catch (error) {
      call = Promise.reject(error);
    }
    running = call;
    call.finally(() => {
      if (running === call)
        running = null;
    }).catch(() => {});
    return call;
  };
  return {
    schedule() {
      stop();
      timer = setTimeout(() => {
        timer = null;
        run().catch(() => {});
      }, delayMs);
    },
    /**
     * Runs a pending call now and waits for it, or waits for the call under
     * way when its timer has already fired; runs nothing when none is pending.
     */
    async flush() {
      if (timer === null) {
        await running;
        return;
      }
      stop();
      await run();
    },
    cancel: stop,
    get pending() {
      return timer !== null;
    },
  };
}

/**
 * Wraps an async function so that only the latest call's outcome counts.
 * Each call resolves to {value} or {error} when no later call was made
 * meanwhile, and to {stale: true} when one was (whatever its own outcome).
 */
export function latestOnly(fn) {
  let last = 0;
  return async (...args) => {
    const ticket = ++last;
    let outcome;
    try {
      outcome = { value: await fn(...args) };
    } catch (error) {
      outcome = { error };
    }
    return ticket === last ? outcome : { stale: true };
  };
}
