// A stand-in for the browser's gamepad interface: the page's
// navigator.getGamepads() reports one pad whose buttons and sticks a test
// sets, and counts how often the page has read it, so a test can wait until
// the page has seen a change.

/**
 * Init script: no pad connected until a test sets one. `window.__setPad(state)`
 * sets it in the page: `buttons` are the standard indexes held down, `axes`
 * the sticks, `vibration` whether it offers a dual-rumble effect (its plays
 * are recorded in window.__rumble); `null` disconnects it.
 */
export function fakeGamepads() {
  window.__pad = null;
  window.__padReads = 0;
  Object.defineProperty(navigator, 'getGamepads', {
    configurable: true,
    value: () => {
      window.__padReads += 1;
      return [window.__pad, null, null, null];
    },
  });
  window.__setPad = (next) => {
    const first = window.__pad === null;
    if (next === null) {
      window.__pad = null;
      return;
    }
    const { buttons = [], axes = [0, 0, 0, 0], vibration = false } = next;
    window.__pad = {
      id: 'Test pad (STANDARD GAMEPAD)',
      index: 0,
      connected: true,
      mapping: 'standard',
      timestamp: performance.now(),
      buttons: Array.from({ length: 18 }, (_, i) => ({
        pressed: buttons.includes(i), touched: buttons.includes(i), value: buttons.includes(i) ? 1 : 0,
      })),
      axes,
      vibrationActuator: vibration
        ? {
          effects: ['dual-rumble'],
          playEffect(type, params) {
            window.__rumble = { type, params };
            return Promise.resolve('complete');
          },
        }
        : null,
    };
    if (first)
      window.dispatchEvent(new Event('gamepadconnected'));
  };
}

/** Sets the pad as `window.__setPad` does (see fakeGamepads). */
export async function setPad(page, state) {
  await page.evaluate((next) => window.__setPad(next), state);
}

/** Waits until the page has read the pad on a few more frames, so every reader has seen its state. */
export async function padSeen(page) {
  const reads = await page.evaluate(() => window.__padReads);
  await page.waitForFunction((before) => window.__padReads >= before + 4, reads);
}

export const BUTTON = { a: 0, b: 1, x: 2, y: 3, l1: 4, r1: 5, up: 12, down: 13, left: 14, right: 15 };

/**
 * Presses and releases one button, each seen by the page. The press lasts two
 * animation frames, in the page itself (every reader polls once a frame), so
 * a busy machine never holds it as long as a held direction takes to repeat.
 */
export async function pressPad(page, name) {
  await page.evaluate(async (index) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    window.__setPad({ buttons: [index] });
    await frame();
    await frame();
    window.__setPad({ buttons: [] });
  }, BUTTON[name]);
  await padSeen(page);
}
