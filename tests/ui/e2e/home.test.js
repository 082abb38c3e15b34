import assert from 'node:assert/strict';
import { mkdir, readFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { ARTIFACTS, activeState, openStopping, untilInFolder } from './harness.js';

const APP_VER = '01.03';

const open = openStopping;

const text = (page, selector) => page.textContent(selector);

async function statusRows(page) {
  // One evaluation that queries and reads, so a redraw can't slip in between.
  return page.evaluate(() =>
    [...document.querySelectorAll('#status-list dt')].map((dt) =>
      [dt.textContent, dt.nextElementSibling.textContent, dt.nextElementSibling.className]),
  );
}

async function screenshot(page, name) {
  await mkdir(ARTIFACTS, { recursive: true });
  // Away from the buttons; transitions are taken at their end.
  await page.mouse.move(0, 0);
  await page.screenshot({ path: path.join(ARTIFACTS, name), animations: 'disabled' });
}

test('without an install Home shows the not-installed block and leads to Install', async (t) => {
  const { page, bridge, errors } = await open(t, {
    preset: 'fresh',
    prepare: (home) => ({ installDir: path.join(home, 'nothing-here') }),
  });
  // Start-up leaves for the Install tab when nothing is installed; come back.
  assert.deepEqual((await activeState(page)).tabs, ['install']);
  await page.click('.nav-btn[data-view="home"]');

  assert.equal(await page.isVisible('#not-installed'), true);
  assert.equal(await page.isVisible('#go-install'), true);
  assert.equal(await text(page, '#game-title'), 'Vesperun');
  assert.equal(await text(page, '#game-id'), '');
  for (const hidden of ['#play', '#installed-actions', '#cover', '#make-shortcut', '#steam-add', '#steam-remove',
    '#home-unsupported', '#home-update', '#hero-capture'])
    assert.equal(await page.isVisible(hidden), false, hidden);
  assert.equal(await page.getAttribute('#hero', 'class'), 'hero no-art');
  assert.equal(await text(page, '#save-info'), 'No save yet');
  assert.deepEqual(await statusRows(page), [
    ['Game', 'Not installed', 'warn'],
    ['Folder', path.join(bridge.home, 'nothing-here'), ''],
  ]);
  await screenshot(page, 'home-not-installed.png');

  await page.click('#go-install');
  const state = await activeState(page);
  assert.deepEqual(state.views, ['view-advanced']);
  assert.deepEqual(state.tabs, ['install']);
  assert.deepEqual(errors, []);
});

test('with the stand-in port, Play starts the game, Stop waits for its exit', async (t) => {
  const { page, bridge, errors, calls } = await open(t, { preset: 'installed', appVer: APP_VER });
  const copy = path.join(bridge.home, 'copy');
  const dataUrl = async (file) => `data:image/png;base64,${(await readFile(path.join(copy, file))).toString('base64')}`;

  assert.equal(await page.getAttribute('#cover', 'src'), await dataUrl('ICON0.PNG'));
  assert.equal(await page.$eval('#hero-art', (node) => node.style.backgroundImage), `url("${await dataUrl('PIC1.PNG')}")`);
  assert.equal(await page.getAttribute('#hero', 'class'), 'hero');
  assert.equal(await text(page, '#game-id'), `NPQR47213 · Version ${APP_VER}`);
  assert.equal(await text(page, '#game-title'), 'Vesperun');
  assert.match(await text(page, '#game-meta'), /^Built \S.* · port [0-9a-f]+$/);
  assert.equal(await page.isVisible('#not-installed'), false);
  assert.equal(await text(page, '#play-label'), 'Play');
  const rows = await statusRows(page);
  assert.deepEqual(rows.map(([label]) => label), ['Game', 'Title ID', 'Version', 'Built', 'Port', 'Folder']);
  assert.deepEqual(rows[0], ['Game', 'Installed', 'ok']);
  assert.deepEqual(rows[1], ['Title ID', 'NPQR47213', '']);
  assert.deepEqual(rows[2], ['Version', APP_VER, '']);
  // No save yet: no saves folder to open.
  assert.equal(await page.isVisible('#open-saves'), false);

  await page.click('#play');
  await page.waitForSelector('#play.stop');
  const log = path.join(bridge.dataRoot, 'logs/game.log');
  // No save backup yet: the message says the game runs; the log is a link beside it, not a path.
  assert.equal(await text(page, '#home-msg'), 'The game is running. Game log');
  assert.equal(await page.getAttribute('#home-msg button.link', 'data-go'), 'advanced:log');
  assert.equal(await text(page, '#play-label'), 'Stop');
  assert.equal(await page.isVisible('#run-state'), true);
  assert.deepEqual((await calls('play')).map((call) => call.args), [{ diagnostic: false }]);
  // The stand-in game itself is running: it writes its log.
  await untilInFolder(path.dirname(log), async () => (await stat(log).catch(() => ({ size: 0 }))).size > 0, 'a line in the game log');
  // The status list follows the next status answer; wait for it rather than race it.
  await page.waitForFunction(() => {
    const term = document.querySelector('#status-list dt');
    return term?.textContent === 'Game' && term.nextElementSibling?.textContent === 'Running';
  });
  assert.deepEqual(await statusRows(page).then((all) => all[0]), ['Game', 'Running', 'ok']);
  await screenshot(page, 'home-running.png');

  // Every state the button and the message line pass through, until the game has closed.
  await page.evaluate(() => {
    window.__seen = [];
    const note = () => window.__seen.push([
      document.getElementById('play-label').textContent,
      document.getElementById('home-msg').textContent,
    ]);
    new MutationObserver(note).observe(document.getElementById('hero'), { subtree: true, childList: true, characterData: true });
  });
  await page.click('#play');
  await page.waitForFunction(() => document.getElementById('play-label').textContent === 'Play');
  // The exit follows our own Stop: it is no crash.
  assert.equal(await text(page, '#home-msg'), 'The game was stopped.');
  const seen = await page.evaluate(() => window.__seen);
  const exited = 'The game was stopped.';
  assert.deepEqual(seen.at(-1), ['Play', exited]);
  assert.ok(seen.filter(([, msg]) => msg !== exited).every(([label]) => label === 'Stop'), JSON.stringify(seen));
  assert.equal((await calls('stop_game')).length, 1);
  assert.equal(await page.isVisible('#run-state'), false);

  // The game wrote its save: the Last save card shows its subtitle in bold and
  // its detail lines joined by " · ".
  await page.waitForSelector('#save-info strong.save-heading');
  assert.equal(await page.isVisible('#open-saves'), true);
  assert.equal(await text(page, '#save-info .save-heading'), 'Chapter 1: The Lighthouse');
  assert.equal(await page.$eval('#save-info .save-heading', (node) => getComputedStyle(node).fontWeight >= 600), true);
  assert.match(await text(page, '#save-info .save-detail'), /^Play time \d+:\d\d:\d\d · Saved \d+ times$/);
  // The next start backs that save up first and names the backup.
  await page.click('#play');
  await page.waitForSelector('#play.stop');
  // The backup is named as the backups list names it: its date and reason.
  const overview = await bridge.invoke('saves_overview');
  const [backup] = overview.value.backups;
  const label = `${new Date(backup.created * 1000).toLocaleString('en')} · before Play`;
  assert.equal(await text(page, '#home-msg'), `The game is running. Saves backed up first (${label}). Game log`);
  await page.click('#play');
  await page.waitForFunction(() => document.getElementById('play-label').textContent === 'Play');
  assert.deepEqual(errors, []);
});

test('a game that crashes is announced as a crash, with its log one click away; a clean exit keeps its code', async (t) => {
  const { page, errors } = await open(t, {
    preset: 'installed',
    appVer: APP_VER,
    settings: { uiLang: 'pt-BR', extraEnv: 'STANDIN_CRASH_SIGNAL=SEGV' },
    env: { STANDIN_RUN_SECONDS: '0.3' },
  });
  const crashedPt = 'O jogo teve uma falha e fechou (falha de segmentação). O modo de depuração (Avançado) grava um ' +
    'relatório da próxima partida: jogue por lá para ver o que deu errado. Mostrar o log do jogo';
  await page.click('#play');
  await page.waitForSelector('#home-msg.bad');
  assert.equal(await text(page, '#home-msg'), crashedPt);
  assert.equal(await page.$eval('#home-msg', (node) => getComputedStyle(node).color), 'rgb(255, 93, 93)');
  assert.equal(await text(page, '#play-label'), 'Jogar');
  // The button beside it opens the game log, which holds the crash's last words.
  await page.click('#home-msg button.link[data-go="advanced:log"]');
  await page.waitForFunction(() => /\[crash\] fatal: signal/.test(document.getElementById('glog').textContent));
  assert.deepEqual((await activeState(page)).tabs, ['log']);
  await page.selectOption('#ui-lang', 'en');
  await page.click('.nav-btn[data-view="home"]');

  // The next run exits by itself: a plain line in the plain tone again.
  await page.click('[data-view="advanced"]');
  await page.click('[data-tab="env"]');
  await page.fill('#extra-env', '');
  await page.click('.nav-btn[data-view="home"]');
  await page.click('#play');
  await page.waitForFunction(() => document.getElementById('home-msg').textContent === 'The game closed (code 0).');
  assert.equal(await page.getAttribute('#home-msg', 'class'), 'home-msg');
  assert.deepEqual(errors, []);
});

test('a Play request from the command line starts the game at start-up', async (t) => {
  const { page, calls } = await open(t, {
    preset: 'installed',
    appVer: APP_VER,
    settings: { uiLang: 'pt-BR' },
    args: ['--play'],
  });

  await page.waitForSelector('#play.stop');
  assert.equal(await text(page, '#play-label'), 'Parar');
  assert.equal(await text(page, '#home-msg'), 'O jogo está rodando. Log do jogo');
  assert.deepEqual((await calls('play')).map((call) => call.args), [{ diagnostic: false }]);

  await page.click('#play');
  await page.waitForFunction(() => document.getElementById('home-msg').textContent === 'O jogo foi encerrado.');
  assert.equal(await text(page, '#play-label'), 'Jogar');
});

test('quick settings show the stored values and save every change', async (t) => {
  const { page, bridge } = await open(t, {
    preset: 'fresh',
    settings: { windowMode: 'borderless', upscale: 'fsr', vsync: false, showFps: true },
  });
  await page.click('.nav-btn[data-view="home"]');

  // An upscaler none of the options names shows the first option and stays stored.
  assert.equal(await page.inputValue('#q-display'), 'borderless');
  assert.equal(await page.inputValue('#q-upscale'), '');
  assert.equal(await page.isChecked('#q-vsync'), false);
  assert.equal(await page.isChecked('#q-fps'), true);

  await page.selectOption('#q-display', 'windowed');
  await page.check('#q-vsync');
  // The two changes may go out in one save or, on a slow machine, in two:
  // the last save's answer comes once both were made.
  await page.waitForFunction(() => {
    const saves = window.__calls.filter((call) => call.cmd === 'save_settings');
    return saves.at(-1)?.answer && saves.at(-1).args.settings.vsync === true;
  });
  const saved = await bridge.readSettings();
  assert.equal(saved.windowMode, 'windowed');
  assert.equal(saved.vsync, true);
  assert.equal(saved.upscale, 'fsr');
  assert.equal(saved.showFps, true);
});

test('the links of Home open their views and folders', async (t) => {
  const { page, bridge, calls, errors } = await open(t, {
    preset: 'fresh',
    fakes: { 'xdg-open': 'echo "$1" >> "$HOME/opened.txt"' },
  });

  const links = [
    ['#view-home .card [data-go="graphics"]', 'view-graphics', undefined],
    ['#view-home [data-go="advanced:log"]', 'view-advanced', 'log'],
    ['#view-home [data-go="advanced:updates"]', 'view-advanced', 'updates'],
    ['#view-home [data-go="advanced:diagnostics"]', 'view-advanced', 'diagnostics'],
    ['#go-saves', 'view-game', undefined],
  ];
  for (const [selector, view, tab] of links) {
    await page.click('.nav-btn[data-view="home"]');
    await page.click(selector);
    const state = await activeState(page);
    assert.deepEqual(state.views, [view], selector);
    if (tab)
      assert.deepEqual(state.tabs, [tab], selector);
  }

  // Without a last save there is no saves folder to offer; the log file is shown in its folder.
  await page.click('.nav-btn[data-view="home"]');
  assert.equal(await page.isVisible('#open-saves'), false);
  await page.click('#open-log');
  await page.waitForFunction(() => window.__calls.filter((call) => call.cmd === 'reveal' && call.answer).length === 1);
  const revealed = (await calls('reveal')).map((call) => call.args.path);
  assert.deepEqual(revealed, [path.join(bridge.dataRoot, 'logs/game.log')]);
  // The core starts the opener detached: wait for it to have run.
  const opened = () => readFile(path.join(bridge.home, 'opened.txt'), 'utf8').catch(() => '');
  await untilInFolder(bridge.home, async () => (await opened()).trim() !== '', 'the log folder opened');
  assert.equal(await text(page, '#home-msg'), '');
  assert.deepEqual(errors, []);
});

test('on Linux the page speaks of Linux keys and names no Mac-only mode', async (t) => {
  const { page, errors } = await open(t, { preset: 'fresh' });
  // The first status names the host; its words replace the general ones.
  await page.waitForFunction(() => document.querySelector('#q-display option[value="fullscreen"]').textContent === 'Fullscreen');
  assert.equal(await text(page, '#q-upscale option[value="metalfx"]'), 'MetalFX');
  assert.equal(await text(page, '#view-advanced .lead'),
    "Installing and rebuilding the game, updates, the game's log, problem reports and extra variables. " +
    'In the game, F1, Ctrl+, or L3+R3 on a controller opens the in-game menu.');
  const hint = await page.$eval('[data-i18n="settings.mouseCaptureHint"]', (node) => node.textContent);
  assert.equal(hint, 'The cursor stays in the game window while you play; Alt+Tab or Escape frees it.');
  const pageText = await page.evaluate(() => document.body.textContent);
  assert.doesNotMatch(pageText, /\(macOS\)|Cmd\+|fn\+F1/);
  assert.deepEqual(errors, []);
});
