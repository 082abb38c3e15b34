import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { ARTIFACTS, activeState, emitEvent, makeCopy, openLauncher } from './harness.js';

const APP_VER = '01.03';

/**
 * Opens the launcher with a copy at HOME/copy and the install folder in HOME
 * (the copy preset), once start-up has checked the prerequisites; `options`
 * add the test's own (listCopy: the copy is the settings' game path).
 */
async function open(t, options = {}) {
  const launcher = await openLauncher({ preset: 'copy', appVer: APP_VER, ...options });
  t.after(launcher.close);
  return launcher;
}

const text = (page, selector) => page.textContent(selector);
const visible = (page, selector) => page.isVisible(selector);
const waitForMessage = (page, id = 'install-msg') =>
  page.waitForFunction((node) => document.getElementById(node).textContent !== '', id, { timeout: 90000 });

/** Records every state the build card is drawn in, from now on, into window.__states until stopped. */
function recordRunCard(page) {
  return page.evaluate(() => {
    window.__states = [];
    window.__recorder = new MutationObserver(() => {
      window.__states.push({
        bar: parseFloat(document.getElementById('bar').style.width) || 0,
        progress: document.getElementById('progress-text').textContent,
        running: document.querySelectorAll('#steps .state-running').length,
      });
    });
    for (const id of ['bar', 'progress-text', 'steps']) {
      window.__recorder.observe(document.getElementById(id),
        { attributes: true, childList: true, subtree: true, characterData: true });
    }
  });
}

function stopRecording(page) {
  return page.evaluate(() => {
    window.__recorder.disconnect();
    return window.__states;
  });
}

/** Waits for an answered save_settings sent after the first `sent` calls of the page. */
function savedAfter(page, sent) {
  return page.waitForFunction((n) => window.__calls.some((call) => call.seq >= n && call.cmd === 'save_settings' && call.answer), sent);
}

const callCount = (page) => page.evaluate(() => window.__calls.length);

async function prereqRows(page) {
  return page.$$eval('#prereqs > li', (rows) =>
    rows.map((row) => [row.querySelector('.mark').textContent, row.querySelector('strong').textContent]));
}

test('the copy, a dry run, then a full build with steps, bar and estimate; Home then has the game', async (t) => {
  const { page, bridge, errors, calls } = await open(t, { env: { STANDIN_BUILD_SPEED: '1.5' } });
  await page.setViewportSize({ width: 1280, height: 2300 });
  assert.deepEqual((await activeState(page)).tabs, ['install']);
  assert.equal(await visible(page, '#game-summary'), false);
  assert.equal(await text(page, '#prereq-summary'), 'ready, 1 warning');

  await bridge.queueDialog(path.join(bridge.home, 'copy'));
  await page.click('#pick-game-dir');
  await page.waitForSelector('#game-summary:not(.hidden)');
  assert.equal(await text(page, '#game-summary .mark'), '✓');
  assert.equal(await text(page, '#game-summary strong'), `Vesperun · Version ${APP_VER}`);
  assert.equal(await text(page, '#game-summary small'), path.join(bridge.home, 'copy'));

  // A dry run: the bar moves, no percentage or estimate shows.
  await recordRunCard(page);
  await page.click('#dry-run');
  await waitForMessage(page);
  const dry = await stopRecording(page);
  // The end of a run asks for the status and draws the card again with it: let that settle first.
  await page.waitForFunction(() => {
    const run = window.__calls.findLast((call) => call.cmd === 'start_rebuild');
    return window.__calls.some((call) => call.cmd === 'get_status' && call.seq > run.seq && call.answer);
  });
  // Nothing was built: the steps a build would run say so, the message counts
  // them, and the bar does not fill.
  // (The script's last lines may come after its exit; the message counts them too.)
  await page.waitForFunction(() => {
    const would = [...document.querySelectorAll('#steps li')].filter((row) => row.textContent.includes('would run'));
    return document.getElementById('install-msg').textContent.includes(`would run ${would.length} of`);
  });
  const rows = await page.$$eval('#steps li', (nodes) => nodes.map((node) => node.textContent));
  const would = rows.filter((row) => row.includes('would run')).length;
  assert.ok(would > 0);
  assert.equal(await text(page, '#install-msg'),
    `Everything needed is in place. A build would run ${would} of its ${rows.length} steps; nothing was changed.`);
  assert.deepEqual(dry.filter((sample) => sample.progress !== ''), []);
  assert.ok(await page.$eval('#bar', (bar) => parseFloat(bar.style.width)) < 50);

  await recordRunCard(page);
  await page.click('#start');
  await page.waitForSelector('#cancel:not(.hidden)');
  assert.equal(await page.isDisabled('#start'), true);
  assert.equal(await page.isDisabled('#dry-run'), true);
  await page.waitForFunction(() => document.getElementById('progress-text').textContent.includes('left'), null,
    { timeout: 60000 });
  // The bar below the fold has come into view.
  const inView = (selector) => page.$eval(selector, (node) => {
    const box = node.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight;
  });
  assert.equal(await inView('#bar'), true);
  // Home follows the build instead of offering to start one.
  assert.equal(await text(page, '#not-installed-title'), 'Installing the game…');
  assert.match(await text(page, '#home-build-text'), /^\d+% · \S/);
  assert.equal(await text(page, '#go-install'), 'Show the progress');
  await mkdir(ARTIFACTS, { recursive: true });
  await page.mouse.move(0, 0);
  await page.locator('#tab-install').screenshot({ path: path.join(ARTIFACTS, 'install-midbuild.png') });
  await waitForMessage(page);
  const states = await stopRecording(page);

  assert.equal(await text(page, '#install-msg'), 'Done. The game is ready to play.');
  assert.equal(await page.getAttribute('#install-msg', 'class'), 'msg ok');
  assert.equal(await visible(page, '#run-go-home'), true);
  assert.equal(await inView('#install-msg'), true);
  const stepStates = await page.$$eval('#steps .step-state', (nodes) => nodes.map((node) => node.textContent));
  assert.ok(stepStates.every((state) => state === 'done' || state === 'skipped'), stepStates.join());
  assert.equal(await visible(page, '#cancel'), false);
  assert.equal(await text(page, '#progress-text'), '');

  // Once a step runs (the plan is all in: while it arrives, the total still
  // grows), the bar only grows; the percentage follows it; the estimate comes
  // after a percentage alone and never reads under a minute. (When the
  // estimate may show is the tracker's clock logic, covered in tests/ui/unit.)
  const firstRunning = states.findIndex((state) => state.running > 0);
  assert.ok(firstRunning >= 0);
  const bars = states.slice(firstRunning).map((state) => state.bar);
  assert.deepEqual(bars, [...bars].sort((a, b) => a - b));
  const firstPercent = states.findIndex((state) => /^\d+%$/.test(state.progress) && state.bar > 0);
  const estimates = states.filter((state) => state.progress.includes('left'));
  assert.ok(firstPercent >= 0);
  assert.ok(estimates.length > 0);
  assert.ok(states.indexOf(estimates[0]) > firstPercent);
  for (const { progress } of estimates)
    assert.match(progress, /^\d+% · about [1-9]\d* min left$/);

  // The status was asked again and names the install; Home shows the game.
  await page.waitForFunction(() => window.__calls.filter((call) => call.cmd === 'get_status').at(-1)?.answer);
  const status = (await calls('get_status')).at(-1).answer.value;
  assert.equal(status.install?.layout, 'install');
  assert.equal(status.install?.appVer, APP_VER);
  await page.click('#run-go-home');
  await page.waitForSelector('#installed-actions:not(.hidden)');
  assert.equal(await visible(page, '#not-installed'), false);

  const settings = await bridge.readSettings();
  assert.deepEqual(settings.gamePaths, [path.join(bridge.home, 'copy')]);
  const starts = (await calls('start_rebuild')).map((call) => call.args.req);
  assert.deepEqual(starts, [true, false].map((dryRun) => ({
    games: [path.join(bridge.home, 'copy')],
    out: path.join(bridge.home, 'install'),
    dryRun,
    force: false,
    firmware: '',
  })));
  assert.deepEqual(errors, []);
});

test('missing requirements: listed first with the Homebrew notice; Install waits with its reason, the dry run names them', async (t) => {
  const { page, errors, calls } = await open(t, {
    env: { STANDIN_FAIL: 'prereq' },
    listCopy: true,
  });
  assert.equal(await text(page, '#prereq-summary'), '2 missing');
  assert.equal(await page.getAttribute('#prereq-summary', 'class'), 'pill bad');
  assert.deepEqual((await prereqRows(page)).slice(0, 3), [['✕', 'CMake'], ['✕', 'SDL2'], ['!', 'PS3 firmware']]);
  // This host is Linux: the hint is its package manager, not a Homebrew line for Terminal.
  assert.equal(await text(page, '#prereqs > li:first-child .detail'), "cmake not found: install it with the system's package manager");
  assert.equal(await visible(page, '#prereq-brew-missing'), true);
  assert.equal(await visible(page, '#prereq-fix'), false);
  // The copy from the settings was identified at start.
  assert.equal(await text(page, '#game-summary strong'), `Vesperun · Version ${APP_VER}`);

  // Install stays off while an item is marked ✕, and says why beside the button.
  assert.equal(await page.isDisabled('#start'), true);
  assert.equal(await text(page, '#start-reason'), 'Fix first: CMake, SDL2 (step 1).');
  assert.equal(await page.isDisabled('#dry-run'), false);
  // Before any run the card holds no empty bar, headings or log.
  for (const selector of ['.run-bar', '.run-columns', '#log'])
    assert.equal(await visible(page, `#card-run ${selector}`), false, selector);

  await page.click('#copy-brew-command');
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'clipboard_write' && call.answer));
  assert.match((await calls('clipboard_write'))[0].args.text, /^\/bin\/bash -c .*install\.sh\)"$/);

  // The dry run names what is missing and brings the first of them into view.
  await page.setViewportSize({ width: 880, height: 600 });
  await page.click('#dry-run');
  await waitForMessage(page);
  assert.equal(await text(page, '#install-msg'), 'Missing: CMake, SDL2. See step 1.');
  assert.deepEqual(await calls('dialog_message'), []);
  assert.equal(await text(page, '#progress-text'), '');
  const failing = await page.$$eval('#checks .level-fail strong', (nodes) => nodes.map((node) => node.textContent));
  assert.deepEqual(failing, ['CMake', 'SDL2']);
  assert.equal(await page.locator('#checks .level-fail').first().isVisible(), true);
  assert.ok(await page.$eval('#checks .level-fail', (row) => {
    const box = row.getBoundingClientRect();
    return box.top >= 0 && box.bottom <= window.innerHeight;
  }), 'the first missing item is in view');

  // Another language draws the card again; tool names stay English.
  await page.selectOption('#ui-lang', 'pt-BR');
  assert.equal(await text(page, '#prereq-summary'), '2 faltando');
  assert.equal(await text(page, '#start-reason'), 'Resolva antes: CMake, SDL2 (passo 1).');
  assert.deepEqual((await prereqRows(page)).slice(0, 3), [['✕', 'CMake'], ['✕', 'SDL2'], ['!', 'Firmware do PS3']]);
  assert.deepEqual(errors, []);
});

test('a status saying this host cannot build shows the banner and dims the cards', async (t) => {
  const { page } = await open(t);
  assert.equal(await visible(page, '#install-unsupported'), false);
  await page.route('**/invoke', async (route) => {
    if (JSON.parse(route.request().postData()).cmd !== 'get_status') {
      await route.continue();
      return;
    }
    const response = await route.fetch();
    const answer = await response.json();
    answer.value.hostSupported = false;
    await route.fulfill({ response, json: answer });
  });
  await page.reload();
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'page_started'));
  assert.equal(await visible(page, '#install-unsupported'), true);
  assert.equal(await text(page, '#install-unsupported strong'), 'This system cannot build or play the game yet');
  assert.equal(await page.getAttribute('#install-cards', 'class'), 'install-cards unsupported');
  // Nothing is checked or looked up on such a host.
  assert.equal((await page.evaluate(() => window.__calls.filter((call) => call.cmd === 'check_prereqs'))).length, 0);
});

test('Cancel stops the build and says so', async (t) => {
  const { page, errors, calls } = await open(t, {
    env: { STANDIN_BUILD_SPEED: '0.5' },
    listCopy: true,
  });
  await page.click('#start');
  await page.waitForSelector('#steps .state-running');
  await page.click('#cancel');
  await waitForMessage(page);
  assert.equal(await text(page, '#install-msg'), 'Cancelled.');
  // No step is left saying it runs: the one that ran is cancelled.
  assert.equal(await page.$$eval('#steps .state-running', (rows) => rows.length), 0);
  assert.ok(await page.$$eval('#steps .state-cancelled .step-state', (rows) => rows.length > 0 && rows.every((row) => row.textContent === 'cancelled')));
  assert.equal(await visible(page, '#cancel'), false);
  assert.equal(await page.isDisabled('#start'), false);
  assert.equal((await calls('cancel_rebuild')).length, 1);
  assert.deepEqual(errors, []);
});

test('the prerequisites check the install folder the player chose, and again when it changes', async (t) => {
  const { page, bridge, calls } = await open(t, { prepare: (home) => ({ installDir: path.join(home, 'first') }) });
  // The path shown on the Install folder line.
  const outPath = () => page.$eval('#prereqs', (list) =>
    [...list.querySelectorAll('li')].find((row) => row.querySelector('strong')?.textContent === 'Install folder')
      ?.querySelector('code.path')?.title ?? '');
  assert.deepEqual((await calls('check_prereqs')).map((call) => call.args.installDir), [path.join(bridge.home, 'first')]);
  assert.equal(await outPath(), path.join(bridge.home, 'first'));

  // A folder typed in is checked there: its disk, and whether it can be written.
  const chosen = path.join(bridge.home, 'games', 'vesperun');
  await page.click('#more-options summary');
  await page.fill('#out-dir', chosen);
  await page.dispatchEvent('#out-dir', 'change');
  await page.waitForFunction((dir) => window.__calls.some((call) => call.cmd === 'check_prereqs' && call.args.installDir === dir && call.answer), chosen);
  await page.waitForFunction((dir) => [...document.querySelectorAll('#prereqs code.path')].some((node) => node.title === dir), chosen);
  const answer = (await calls('check_prereqs')).find((call) => call.args.installDir === chosen).answer.value;
  assert.equal(answer.checks.find((item) => item.name === 'out').message, `${chosen} (will be created)`);
  assert.ok(answer.checks.some((item) => item.name === 'disk'), JSON.stringify(answer.checks));
  assert.equal((await bridge.readSettings()).installDir, chosen);
});

test('firmware changes are checked once, after the last; a stale report is dropped', async (t) => {
  const { page, bridge, calls } = await open(t);
  const before = (await calls('check_prereqs')).length;

  // Two changes in one go: one check, of the last value, trimmed. (The wait
  // before it is the debounce's, covered with fake timers in tests/ui/unit.)
  await page.click('#more-options summary');
  const sent = await callCount(page);
  await page.evaluate(() => {
    const field = document.getElementById('firmware-path');
    for (const value of ['/fw/a', '/fw/ab ']) {
      field.value = value;
      field.dispatchEvent(new Event('input'));
    }
  });
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'check_prereqs' && call.args.firmware === '/fw/ab' && call.answer));
  const { installDir } = await bridge.readSettings();
  assert.deepEqual((await calls('check_prereqs')).slice(before).map((call) => call.args), [{ firmware: '/fw/ab', installDir }]);
  await savedAfter(page, sent);
  assert.equal((await bridge.readSettings()).firmwarePath, '/fw/ab');

  // The answer for the first of two checks is held until the second one is
  // shown; it then arrives last and is not shown.
  let release;
  const held = new Promise((resolve) => {
    release = resolve;
  });
  await page.route('**/invoke', async (route) => {
    const call = JSON.parse(route.request().postData());
    if (call.cmd === 'check_prereqs' && call.args.firmware === '/slow') {
      const response = await route.fetch();
      await held;
      await route.fulfill({ response });
      return;
    }
    await route.continue();
  });
  const markRows = (mark) => page.$$eval('#prereqs > li', (rows, name) => {
    for (const row of rows)
      row.dataset.mark = name;
  }, mark);
  await page.fill('#firmware-path', '/slow');
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'check_prereqs' && call.args.firmware === '/slow'));
  await markRows('before');
  await page.fill('#firmware-path', '');
  // Drawing the report of "" replaces the marked rows.
  await page.waitForFunction(() => !document.querySelector('#prereqs > li[data-mark="before"]'));
  await markRows('shown');
  release();
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'check_prereqs' && call.args.firmware === '/slow' && call.answer));
  const slow = (await calls('check_prereqs')).find((call) => call.args.firmware === '/slow');
  assert.ok(slow.answer.value.checks.some((item) => item.name === 'firmware' && item.message.includes('/slow')));
  assert.ok(await page.$$eval('#prereqs > li', (rows) => rows.length > 0 && rows.every((row) => row.dataset.mark === 'shown')));
  assert.equal(await page.$eval('#prereqs .level-warn .detail', (node) => node.textContent),
    'no firmware chosen: a dev_flash folder or a PS3UPDAT.PUP');
  assert.equal(await text(page, '#prereq-msg'), '');
});

test('the copy summary for PKG files and for a folder without the game; finding the game in RPCS3', async (t) => {
  const { page, bridge } = await open(t);
  assert.equal(await text(page, '#install-msg-top'), '');
  await page.click('#detect');
  await page.waitForFunction(() => document.getElementById('install-msg-top').textContent !== '');
  assert.equal(await text(page, '#install-msg-top'), 'RPCS3 install of NPQR47213 not found.');

  await bridge.queueDialog(['/pkgs/Base.PKG', '/pkgs/Patch.PKG']);
  await page.click('#more-options summary');
  await page.click('#pick-game-pkg');
  await page.waitForFunction(() => document.getElementById('game-paths').value !== '');
  assert.equal(await page.inputValue('#game-paths'), '/pkgs/Base.PKG\n/pkgs/Patch.PKG');
  assert.equal(await text(page, '#game-summary'), '✓2 PKG files/pkgs/Base.PKG, /pkgs/Patch.PKG');
  // A copy is in hand: the look-up's "not found" is gone from under it, and Install may start.
  assert.equal(await text(page, '#install-msg-top'), '');
  assert.equal(await page.isDisabled('#start'), false);
  assert.equal(await visible(page, '#start-reason'), false);

  await bridge.queueDialog(bridge.home);
  await page.click('#pick-game-dir');
  await page.waitForFunction(() => document.querySelector('#game-summary .mark').textContent === '✕');
  assert.equal(await text(page, '#game-summary strong'), 'No Vesperun (NPQR47213) in this folder');
  assert.equal(await page.getAttribute('#game-summary .mark', 'class'), 'mark bad');
  // Install follows the copy: a folder that is not the game keeps it off, and says why.
  assert.equal(await page.isDisabled('#start'), true);
  assert.equal(await text(page, '#start-reason'), 'The chosen copy is not the game: choose another one in step 2.');

  // With the game where RPCS3 keeps it, start-up finds it without being asked.
  const rpcs3Game = path.join(bridge.home, '.config/rpcs3/dev_hdd0/game/NPQR47213');
  await makeCopy(rpcs3Game, { appVer: APP_VER });
  const sent = await callCount(page);
  await page.evaluate(() => {
    document.getElementById('game-paths').value = '';
    document.getElementById('game-paths').dispatchEvent(new Event('change'));
  });
  await savedAfter(page, sent);
  assert.deepEqual((await bridge.readSettings()).gamePaths, []);
  await page.reload();
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'check_prereqs' && call.answer));
  assert.equal(await text(page, '#install-msg-top'), 'Found in RPCS3.');
  assert.equal(await page.inputValue('#game-paths'), rpcs3Game);
  assert.equal(await text(page, '#game-summary .mark'), '✓');
});

/** Answers `cmd` with `value` instead of the core, while `answers[cmd]` is set. */
async function fakeCommands(page, answers) {
  await page.route('**/invoke', async (route) => {
    const { cmd } = JSON.parse(route.request().postData());
    if (!Object.hasOwn(answers, cmd)) {
      await route.continue();
      return;
    }
    await route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: true, value: answers[cmd] }) });
  });
}

const REPORT = {
  os: 'macos', arch: 'aarch64', supported: true, clt: true, homebrew: null, script: '/port/tools/rebuild.py',
  checks: [], brewMissing: [], firmwareMissing: false, ok: true, error: null,
};

test('Command Line Tools: asked, started, and checked every 15 s until they are there', async (t) => {
  const { page, bridge, calls } = await open(t);
  const answers = {
    check_prereqs: {
      ...REPORT, clt: false, ok: false,
      checks: [{ level: 'fail', name: 'xcode-clt', message: 'Xcode Command Line Tools not installed' }],
    },
  };
  await fakeCommands(page, answers);
  await page.click('#prereq-recheck');
  await page.waitForSelector('#prereq-fix:not(.hidden)');
  assert.equal(await text(page, '#prereq-fix'), 'Install the Command Line Tools');
  // The page words the hint for the host the status names: this one is Linux.
  assert.equal(await text(page, '#prereqs .hint'),
    "The C compiler and git come from the system's package manager (for example: sudo apt-get install build-essential git).");

  // This host has no Apple installer: the core's refusal shows as it is.
  await bridge.queueDialog('Yes');
  await page.click('#prereqs .btn');
  await page.waitForFunction(() => document.getElementById('prereq-msg').textContent !== '');
  assert.match(await text(page, '#prereq-msg'), /package manager/);
  const [asked] = await calls('dialog_message');
  assert.deepEqual([asked.args.title, asked.args.kind], ['Install the Command Line Tools', 'info']);

  await page.clock.install();
  answers.install_clt = null;
  await bridge.queueDialog('Yes');
  await page.click('#prereq-fix');
  await page.waitForFunction(() => document.getElementById('prereq-msg').textContent.startsWith('Follow'));
  const count = async () => (await calls('check_prereqs')).length;
  const start = await count();
  await page.clock.runFor(15000);
  await page.waitForFunction((n) => window.__calls.filter((call) => call.cmd === 'check_prereqs').length === n, start + 1);
  answers.check_prereqs = { ...REPORT };
  await page.clock.runFor(15000);
  await page.waitForFunction(() => document.getElementById('prereq-summary').textContent === 'all set');
  // The clock runs the timers' callbacks, and a check is sent from inside them.
  await page.clock.runFor(60000);
  assert.equal(await count(), start + 2);
  assert.equal(await visible(page, '#prereq-fix'), false);
});

test('Homebrew: asked, output shown as it comes, the end reported and checked again; Cancel', async (t) => {
  const { page, bridge, calls } = await open(t);
  const missing = {
    ...REPORT, homebrew: '/opt/homebrew/bin/brew', ok: false, brewMissing: ['cmake', 'sdl2'],
    checks: [{ level: 'fail', name: 'cmake', message: 'cmake not found (brew install cmake)' },
      { level: 'fail', name: 'sdl2', message: 'SDL2 not found (macOS: brew install sdl2)' }],
  };
  await fakeCommands(page, { check_prereqs: missing, install_brew: null, cancel_setup: null });
  await page.click('#prereq-recheck');
  await page.waitForFunction(() => document.getElementById('prereq-fix').textContent === 'Install with Homebrew: cmake sdl2');
  assert.equal(await visible(page, '#prereq-brew-missing'), false);
  assert.equal(await visible(page, '#setup-log'), false);

  await bridge.queueDialog('Yes');
  await page.click('#prereq-fix');
  await page.waitForSelector('#setup-cancel:not(.hidden)');
  const [asked] = await calls('dialog_message');
  assert.deepEqual([asked.args.title, asked.args.message],
    ['Install what is missing', 'This runs "brew install cmake sdl2" in the background. It can take a few minutes. Continue?']);
  assert.deepEqual((await calls('install_brew'))[0].args, { packages: ['cmake', 'sdl2'] });
  assert.equal(await text(page, '#prereq-msg'), 'Installing with Homebrew…');
  assert.equal(await page.isDisabled('#prereq-fix'), true);
  assert.equal(await visible(page, '#setup-log'), true);

  await emitEvent(page, 'setup-line', '$ brew install cmake sdl2');
  await emitEvent(page, 'setup-line', '==> Fetching cmake');
  assert.equal(await text(page, '#setup-log'), '$ brew install cmake sdl2\n==> Fetching cmake\n');
  await page.click('#setup-cancel');
  assert.equal((await calls('cancel_setup')).length, 1);

  const checksBefore = (await calls('check_prereqs')).length;
  await emitEvent(page, 'setup-exit', 1);
  // An answered call has been drawn (see the harness).
  await page.waitForFunction((n) => window.__calls.filter((call) => call.cmd === 'check_prereqs' && call.answer).length > n,
    checksBefore);
  // The outcome stays readable after the follow-up check.
  assert.equal(await text(page, '#prereq-msg'), 'Homebrew stopped with an error (1); see the output above.');
  assert.equal(await visible(page, '#setup-cancel'), false);
  assert.equal(await page.isDisabled('#prereq-fix'), false);
});

test('the log box shows the last 2000 lines and follows its end only from there; Copy log copies every line', async (t) => {
  const { page, calls } = await open(t);
  const emitLines = (from, to) => page.evaluate(([first, last]) => {
    for (let n = first; n <= last; n++) {
      for (const source of window.__eventSources)
        source.dispatchEvent(new MessageEvent('rebuild-line', { data: JSON.stringify(n % 2 ? `LOG line ${n}` : `line ${n}`) }));
    }
  }, [from, to]);
  const box = () => page.$eval('#log', (node) => ({
    lines: node.textContent.split('\n'),
    atEnd: node.scrollHeight - node.scrollTop - node.clientHeight < 1,
    top: node.scrollTop,
  }));
  // Lines are drawn on the next animation frame; wait until the last one shows.
  const drawnUpTo = (n) => page.waitForFunction((last) => document.getElementById('log').textContent.endsWith(`line ${last}`), n);

  await emitLines(1, 2500);
  await drawnUpTo(2500);
  let shown = await box();
  assert.equal(shown.lines.length, 2000);
  assert.deepEqual([shown.lines[0], shown.lines.at(-1)], ['line 501', 'line 2500']);
  assert.equal(shown.atEnd, true);

  await page.$eval('#log', (node) => { node.scrollTop = 100; });
  await emitLines(2501, 2510);
  await drawnUpTo(2510);
  shown = await box();
  assert.deepEqual([shown.lines.at(-1), shown.top, shown.atEnd], ['line 2510', 100, false]);

  await page.$eval('#log', (node) => { node.scrollTop = node.scrollHeight - node.clientHeight - 25; });
  await emitLines(2511, 2520);
  await drawnUpTo(2520);
  assert.equal((await box()).atEnd, true);

  await page.click('#copy-log');
  await page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'clipboard_write' && call.answer));
  const copied = (await calls('clipboard_write'))[0].args.text.split('\n');
  assert.equal(copied.length, 2520);
  assert.deepEqual([copied[0], copied[1], copied.at(-1)], ['line 1', 'line 2', 'line 2520']);
});

test('a build that goes quiet: a notice names its step and offers the log, and the next line clears it', async (t) => {
  const { page, errors } = await open(t, {
    env: { STANDIN_BUILD_SPEED: '0.2' },
    listCopy: true,
  });
  // Every state the notice is drawn in, so lines that come in between miss
  // nothing; and the steps the build has started, as the lines arrive.
  await page.evaluate(() => {
    window.__stall = [];
    new MutationObserver(() => {
      const notice = document.getElementById('stall-notice');
      window.__stall.push({ shown: !notice.classList.contains('hidden'), text: document.getElementById('stall-text').textContent });
    }).observe(document.getElementById('stall-notice'), { attributes: true, subtree: true, childList: true, characterData: true });
    window.__started = [];
    for (const source of window.__eventSources) {
      source.addEventListener('rebuild-line', (event) => {
        const line = JSON.parse(event.data);
        if (line.startsWith('PROGRESS '))
          window.__started.push(line.split(' ')[1]);
      });
    }
  });
  assert.equal(await visible(page, '#stall-notice'), false);
  await page.clock.install();
  await page.click('#start');
  await page.waitForFunction(() => window.__started.length > 0, null, { timeout: 60000 });
  // A fresh home has no build times yet: any step gets a minute. The page's
  // clock jumps past it at once, while the build goes on at its own pace.
  await page.clock.runFor(65000);
  await page.waitForFunction(() => window.__stall.some((state) => state.shown));
  const raised = await page.evaluate(() => window.__stall.find((state) => state.shown));
  const labels = await page.$$eval('#steps .step-label', (nodes) => nodes.map((node) => node.textContent));
  const named = /^(.+) has printed nothing for 1 min\. It is still running; the log may say why\.$/.exec(raised.text);
  assert.ok(named, raised.text);
  assert.ok(labels.includes(named[1]), `${named[1]} is not one of ${labels.join(', ')}`);
  assert.equal(await text(page, '#stall-log'), 'Show the log');
  // The next line of the build takes it away; nothing was stopped.
  await page.waitForFunction(() => window.__stall.at(-1)?.shown === false);
  assert.equal(await visible(page, '#cancel'), true);

  await page.click('#cancel');
  await page.waitForFunction(() => document.getElementById('install-msg').textContent === 'Cancelled.', null, { timeout: 30000 });
  assert.equal(await visible(page, '#stall-notice'), false);
  assert.deepEqual(errors, []);
});
