// get_status through the bridge, as the page receives it: the test bridge's
// HTTP transport into Chromium, the answer parsed, with a 4 MB game picture
// and 50 save slots (as bench/status_bench sets them up). Prints the median
// of the page's call to the answer in hand, and of the whole redraw of Home
// that follows, with the load; the goal is 10 ms. The first answer carries
// the pictures; the page keeps them and the later ones only name them.
//   node bench/status_bridge.mjs [ROUNDS]   (build the test bridge first)
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdir, writeFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import path from 'node:path';
import { closeBrowser, openLauncher, ROOT } from '../tests/ui/e2e/harness.js';

const rounds = Number(process.argv[2] ?? 30);

async function prepare(home) {
  const copy = path.join(home, 'copy/dev_hdd0/game/NPQR47213');
  execFileSync(path.join(ROOT, 'port/make-copy'), [copy]);
  await writeFile(path.join(copy, 'PIC1.PNG'), randomBytes(4 << 20));
  const saves = path.join(home, '.local/share/vesperun1-recomp/gamedata/dev_hdd0/home/00000001/savedata');
  for (let i = 0; i < 50; i++) {
    const slot = path.join(saves, `NPQR47213-SLOT${i}`);
    await mkdir(slot, { recursive: true });
    await writeFile(path.join(slot, 'PARAM.SFO'), 'TITLE=Vesperun\n');
    await writeFile(path.join(slot, 'STATE'), randomBytes(2 << 20));
  }
  return { gamePaths: [copy], uiLang: 'en' };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const n = sorted.length;
  return n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
};

const { page, close } = await openLauncher({ prepare });
const times = await page.evaluate(async (count) => {
  const { invoke } = await import('./js/bridge.js');
  const { refreshStatus } = await import('./js/shell.js');
  // The calls the redraw starts (Steam's state, an update check…) are let
  // finish before the next round, as a status refresh finds the page: it
  // comes when the player enters Home or a build ends, never back to back.
  let inFlight = 0;
  const fetchOf = window.fetch;
  window.fetch = async (...args) => {
    inFlight += 1;
    try {
      return await fetchOf(...args);
    } finally {
      inFlight -= 1;
    }
  };
  const quiet = async () => {
    while (inFlight > 0)
      await new Promise((resolve) => setTimeout(resolve, 1));
  };
  const calls = [], redraws = [];
  let size = 0;
  for (let i = 0; i < count; i++) {
    await quiet();
    let start = performance.now();
    const status = await invoke('get_status');
    calls.push(performance.now() - start);
    size = Math.max(size, JSON.stringify(status).length);
    start = performance.now();
    await refreshStatus(status);
    redraws.push(performance.now() - start);
  }
  return { calls, redraws, size };
}, rounds);
await close();
await closeBrowser();

const load = loadavg().map((n) => n.toFixed(2)).join(' ');
const ms = median(times.calls);
console.log(`answer: ${(times.size / 1e6).toFixed(1)} MB`);
console.log(`get_status through the bridge: median ${ms.toFixed(1)} ms over ${rounds} calls; ` +
  `Home redrawn with it: median ${median(times.redraws).toFixed(1)} ms; goal 10 ms, ratio ${(10 / ms).toFixed(2)} (load ${load})`);
