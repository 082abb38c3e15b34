// Starts the test bridge with a fresh HOME and opens the page in Chromium.
import { execFile, spawn } from 'node:child_process';
import { watch } from 'node:fs';
import { chmod, copyFile, mkdtemp, mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { chromium } from 'playwright-core';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const BRIDGE = path.join(ROOT, 'build/tests/vesperun1-testbridge');
export const ARTIFACTS = path.join(ROOT, 'test-artifacts');

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
  '--disable-quic',
];

let browserPromise = null;

function browser() {
  browserPromise ??= chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  return browserPromise;
}

export async function closeBrowser() {
  if (browserPromise)
    await (await browserPromise).close();
}

/**
 * Starts the bridge with HOME in a new temp folder.
 * - `prepare(home)` runs first; the settings it returns are merged over `settings`.
 * - `settings` is written as launcher.json.
 * - `fakes` maps program names to shell scripts put first on the bridge's PATH
 *   (`pgrep` and `ps` default to fakes that find nothing running, `curl` to
 *   one that finds no network, so no test reaches the internet)
 *   (HOME/bin), so the core runs them instead of the real programs.
 * - `args` are the bridge's command-line arguments.
 * - `env` adds variables to the bridge's environment (STANDIN_BUILD_SPEED …).
 * - `packaged` runs a copy of the bridge from a packaged layout (HOME/Vesperun/bin, with the identity
 *   file under share/), so the core takes it for an installed app.
 */
export async function startBridge({ settings, prepare, fakes = {}, args = [], env: extraEnv = {}, packaged = false } = {}) {
  const home = await mkdtemp(path.join(tmpdir(), 'vesperun-page-'));
  const dataRoot = path.join(home, '.local/share/vesperun1-recomp');
  const settingsFile = path.join(dataRoot, 'launcher.json');
  const prepared = prepare ? await prepare(home) : undefined;
  if (settings || prepared) {
    await mkdir(dataRoot, { recursive: true });
    await writeFile(settingsFile, JSON.stringify({ ...settings, ...prepared }, null, 2));
  }
  const bin = path.join(home, 'bin');
  await mkdir(bin);
  // Probes of running programs find nothing unless a test says otherwise, so a
  // game or build of anything else on the machine never changes what a page shows.
  const probes = {
    pgrep: 'exit 1',
    ps: 'exit 0',
    curl: 'echo "curl: (6) Could not resolve host: github.com" >&2; printf "\\n000"; exit 6',
  };
  for (const [name, script] of Object.entries({ ...probes, ...fakes })) {
    await writeFile(path.join(bin, name), `#!/bin/sh\n${script}\n`);
    await chmod(path.join(bin, name), 0o755);
  }
  const env = { ...process.env, HOME: home, PATH: `${bin}:${process.env.PATH}`, ...extraEnv };
  delete env.XDG_DATA_HOME;
  delete env.XDG_CONFIG_HOME;
  delete env.RECOMPLAUNCHER;
  const program = packaged ? await packagedCopy(home) : BRIDGE;
  const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit', resolve));

  const firstLine = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once('line', resolve);
    child.once('error', reject);
    child.once('exit', (code) => reject(new Error(`test bridge exited (${code}) before listening`)));
  });
  const match = /^listening (http:\/\/127\.0\.0\.1:\d+)\/\?token=(\w+)$/.exec(firstLine);
  if (!match)
    throw new Error(`unexpected first line from the test bridge: ${firstLine}`);
  const [, origin, token] = match;

  return {
    origin,
    token,
    url: `${origin}/?token=${token}`,
    home,
    dataRoot,
    settingsFile,
    async readSettings() {
      return JSON.parse(await readFile(settingsFile, 'utf8'));
    },
    /** Calls a command directly, as the page would; gives the bridge's whole answer. */
    async invoke(cmd, args = {}) {
      const response = await fetch(`${origin}/invoke`, {
        method: 'POST',
        headers: { 'X-Bridge-Token': token },
        body: JSON.stringify({ cmd, args }),
      });
      return response.json();
    },
    /** Queues the answer of the next native dialog. */
    async queueDialog(answer) {
      const response = await fetch(`${origin}/dialog`, {
        method: 'POST',
        headers: { 'X-Bridge-Token': token },
        body: JSON.stringify(answer),
      });
      if (!response.ok)
        throw new Error(`/dialog answered ${response.status}`);
    },
    async stop() {
      child.kill('SIGTERM');
      await exited;
      await rm(home, { recursive: true, force: true });
    },
  };
}

/** Copies the bridge into a packaged layout under `home`; gives the copy's path. */
async function packagedCopy(home) {
  const app = path.join(home, 'Vesperun');
  const program = path.join(app, 'bin', path.basename(BRIDGE));
  const share = path.join(app, 'share/vesperun1-launcher');
  await mkdir(path.dirname(program), { recursive: true });
  await mkdir(share, { recursive: true });
  await copyFile(BRIDGE, program);
  await chmod(program, 0o755);
  await writeFile(path.join(share, 'app.json'), JSON.stringify({ id: 'io.github.vesperun-recomp.launcher', version: '0.0.0' }));
  return program;
}

/**
 * Records every command the page sends in window.__calls, in the order sent:
 * {cmd, args, seq, answer}. `answer` is set when the page reads the answer's
 * body, and the page's own handling of it runs in the same microtask chain;
 * so once a test sees `answer`, the page has acted on it up to its next wait.
 *
 * A test may answer a command itself through window.__answers[cmd]: a bridge
 * answer ({ok, value} or {ok: false, error}) given instead of the core's, or
 * {hold: true}, which keeps the call waiting until the entry is replaced.
 */
function recordCalls() {
  window.__calls = [];
  window.__answers = {};
  const send = window.fetch.bind(window);
  const canned = async (cmd) => {
    while (window.__answers[cmd]?.hold)
      await new Promise((resolve) => setTimeout(resolve, 20));
    const answer = window.__answers[cmd];
    return answer ? new Response(JSON.stringify(answer), { headers: { 'Content-Type': 'application/json' } }) : null;
  };
  window.fetch = async (resource, init) => {
    if (!String(resource).endsWith('/invoke'))
      return send(resource, init);
    const call = JSON.parse(init.body);
    const entry = { cmd: call.cmd, args: call.args, seq: window.__calls.length };
    window.__calls.push(entry);
    const response = (await canned(call.cmd)) ?? await send(resource, init);
    const readJson = response.json.bind(response);
    const readText = response.text.bind(response);
    response.json = async () => {
      const value = await readJson();
      entry.answer = value;
      return value;
    };
    response.text = async () => {
      const text = await readText();
      entry.answer = { ok: false, error: text };
      return text;
    };
    return response;
  };
  // Keeps the page's event sources, so a test can deliver an event of its own (emitEvent).
  window.__eventSources = [];
  const Source = window.EventSource;
  window.EventSource = class extends Source {
    constructor(...args) {
      super(...args);
      window.__eventSources.push(this);
    }
  };
}

/** Delivers an event to the page's handlers as if the core had sent it. */
export function emitEvent(page, name, payload) {
  return page.evaluate(([event, data]) => {
    for (const source of window.__eventSources)
      source.dispatchEvent(new MessageEvent(event, { data }));
  }, [name, JSON.stringify(payload)]);
}

const run = promisify(execFile);

/** Writes a synthetic game copy at `dest`, of the game version `appVer` when given. */
export function makeCopy(dest, { appVer } = {}) {
  return run('python3', [path.join(ROOT, 'port/make-copy'), dest, ...(appVer ? ['--app-ver', appVer] : [])]);
}

/**
 * Makes a synthetic copy in home and builds the stand-in port from it into the
 * default install folder; gives the settings that point at it.
 */
export async function buildStandIn(home, { appVer } = {}) {
  const copy = path.join(home, 'copy');
  const installDir = path.join(home, '.local/share/vesperun1-recomp/install');
  await makeCopy(copy, { appVer });
  await run('python3', [path.join(ROOT, 'port/vesperun1-lle/tools/rebuild.py'), '--game', copy, '--out', installDir], {
    env: { ...process.env, HOME: home, STANDIN_BUILD_SPEED: '1000' },
  });
  return { installDir };
}

/** Resolves once start-up has looked the copy up and checked this computer (the prerequisites answered). */
function prereqsChecked(page) {
  return page.waitForFunction(() => window.__calls.some((call) => call.cmd === 'check_prereqs' && call.answer));
}

/**
 * The setups the tests share, by name: the `preset` option of openLauncher
 * and openStopping. Every preset writes the settings with the page in English;
 * a test's own `settings` go over the preset's, and its own `prepare` runs
 * after the preset's, the settings it gives over both. Two more options shape
 * a preset's copy of the game: `appVer`, its game version, and `listCopy`, the
 * copy is the settings' game path (start-up then looks it up: the launcher
 * opens once the prerequisite check after it has answered).
 * - fresh: a first run; nothing installed, no copy of the game anywhere.
 * - copy: a synthetic copy at HOME/copy and the install folder HOME/install,
 *   nothing built; opens once start-up has checked the prerequisites.
 * - installed: the stand-in port built from a synthetic copy at HOME/copy into
 *   the default install folder.
 * - running: installed, and Play pressed on Home; opens once the game runs
 *   (with openStopping, which stops it at the end).
 */
const installed = {
  prepare: (home, { appVer }) => buildStandIn(home, { appVer }),
};

const PRESETS = {
  fresh: {},
  copy: {
    async prepare(home, { appVer }) {
      await makeCopy(path.join(home, 'copy'), { appVer });
      return { installDir: path.join(home, 'install') };
    },
    ready: prereqsChecked,
  },
  installed,
  running: {
    ...installed,
    async ready(page) {
      await page.click('#play');
      await page.waitForSelector('#play.stop');
    },
  },
};

/** The options of a preset and a test's own, combined as PRESETS says; options without a preset as they are. */
function withPreset({ preset, appVer, listCopy = false, ...options }) {
  if (preset === undefined)
    return options;
  const base = PRESETS[preset];
  if (!base)
    throw new Error(`no preset named ${preset}`);
  return {
    ...options,
    settings: undefined,
    async prepare(home) {
      const prepared = await base.prepare?.(home, { appVer });
      const listed = listCopy ? { gamePaths: [path.join(home, 'copy')] } : {};
      const own = await options.prepare?.(home);
      return { uiLang: 'en', ...prepared, ...listed, ...options.settings, ...own };
    },
    async ready(page) {
      if (listCopy)
        await prereqsChecked(page);
      await base.ready?.(page);
    },
  };
}

/**
 * A bridge and a page on it, started up (the page has called page_started),
 * from the bridge's options (startBridge) or a preset (PRESETS) with options
 * of the test's own. `errors` collects uncaught page errors and console
 * errors. `init` is a script (function) run in the page before its own, such
 * as a stand-in for a browser interface. `answers` (see recordCalls) are in
 * place before the page loads.
 */
export async function openLauncher(given = {}) {
  const options = withPreset(given);
  const bridge = await startBridge(options);
  const context = await (await browser()).newContext({ viewport: { width: 1280, height: 800 } });
  const close = async () => {
    await context.close();
    await bridge.stop();
  };
  try {
    await context.addInitScript(recordCalls);
    if (options.init)
      await context.addInitScript(options.init);
    if (options.answers)
      await context.addInitScript((answers) => Object.assign(window.__answers, answers), options.answers);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('console', (message) => {
      if (message.type() === 'error')
        errors.push(message.text());
    });
    await page.goto(bridge.url);
    await page.waitForFunction(() => window.__calls?.some((call) => call.cmd === 'page_started'));
    await options.ready?.(page);
    return {
      page,
      bridge,
      errors,
      calls: (cmd) => page.evaluate((name) => window.__calls.filter((call) => call.cmd === name), cmd),
      close,
    };
  } catch (error) {
    // A preset may have started the game, which a closing launcher leaves running.
    await bridge.invoke('stop_game').catch(() => {});
    await close();
    throw error;
  }
}

/** The ids of the active view and tab, and every active sidebar button. */
export function activeState(page) {
  return page.evaluate(() => ({
    views: [...document.querySelectorAll('main > .view.active')].map((node) => node.id),
    nav: [...document.querySelectorAll('.nav-btn.active')].map((node) => node.dataset.view),
    tabs: [...document.querySelectorAll('.tab.active')].map((node) => node.dataset.tab),
    panels: [...document.querySelectorAll('.tab-panel.active')].map((node) => node.id),
  }));
}

/**
 * openLauncher for a test; afterwards stops any game it started (a closing
 * launcher leaves the game running) and closes it.
 */
export async function openStopping(t, options) {
  const launcher = await openLauncher(options);
  t.after(async () => {
    await launcher.bridge.invoke('stop_game').catch(() => {});
    await launcher.close();
  });
  return launcher;
}

/**
 * Resolves once `check()` (sync or async) holds: tried now and after every
 * change the system reports in the folder `dir`. For states outside the page,
 * such as files the game or a fake program writes. Fails after `timeout` ms
 * with `what` in the message.
 */
export function untilInFolder(dir, check, what, timeout = 60000) {
  return new Promise((resolve, reject) => {
    let settled = false;
    let watcher = null;
    let deadline = null;
    const settle = (error) => {
      if (settled)
        return;
      settled = true;
      watcher?.close();
      clearTimeout(deadline);
      if (error)
        reject(error);
      else
        resolve();
    };
    const attempt = () => Promise.resolve()
      .then(check)
      .then((ok) => {
        if (ok)
          settle();
      }, settle);
    watcher = watch(dir, attempt);
    deadline = setTimeout(() => settle(new Error(`${what}: not seen within ${timeout} ms`)), timeout);
    attempt();
  });
}
