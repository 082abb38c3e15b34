// Runs the page's end-to-end cases (tests/ui/e2e/*.test.js) in Chromium
// against the test bridge. Build the bridge first; this script builds nothing.
//   node tests/ui/e2e/run.js          every file, each in a process of its own,
//                                     E2E_JOBS (default 2) at a time
//   node tests/ui/e2e/run.js FILE...  those files, one after another, here
// The cases mostly wait (on the bridge, the stand-in port, the browser), so
// two files at once take little more than one on two cores. Each file's output
// is shown whole when it ends, then the totals.
import { spawn } from 'node:child_process';
import { access, readdir } from 'node:fs/promises';
import path from 'node:path';
import { after } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { BRIDGE, closeBrowser } from './harness.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const self = fileURLToPath(import.meta.url);

try {
  await access(BRIDGE);
} catch {
  console.error(`${BRIDGE} is missing: build it with "ninja -C build vesperun1-testbridge"`);
  process.exit(1);
}

// Runs one file in a child process; resolves to its output and whether it passed.
function runFile(file) {
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [self, file], { stdio: ['ignore', 'pipe', 'pipe'] });
    const output = [];
    child.stdout.on('data', (chunk) => output.push(chunk));
    child.stderr.on('data', (chunk) => output.push(chunk));
    child.on('close', (code, signal) => resolve({ file, code: code ?? 1, signal, text: Buffer.concat(output).toString() }));
  });
}

// The number after "# NAME " in a file's summary.
function count(text, name) {
  const found = text.match(new RegExp(`^# ${name} (\\d+)$`, 'm'));
  return found ? Number(found[1]) : 0;
}

async function runAll() {
  const files = (await readdir(here)).filter((name) => name.endsWith('.test.js')).sort();
  const jobs = Math.max(1, Number(process.env.E2E_JOBS ?? 2));
  const queue = [...files];
  const totals = { pass: 0, fail: 0 };
  const failed = [];
  const worker = async () => {
    for (let file = queue.shift(); file; file = queue.shift()) {
      const started = Date.now();
      const result = await runFile(path.join(here, file));
      const seconds = ((Date.now() - started) / 1000).toFixed(1);
      process.stdout.write(`# ---- ${file} (${seconds} s)\n${result.text}`);
      totals.pass += count(result.text, 'pass');
      totals.fail += count(result.text, 'fail');
      if (result.code !== 0)
        failed.push(result.signal ? `${file} (${result.signal})` : file);
    }
  };
  await Promise.all(Array.from({ length: Math.min(jobs, files.length) }, worker));
  console.log(`# all files: pass ${totals.pass}, fail ${totals.fail}`);
  if (failed.length) {
    console.log(`# failed: ${failed.join(', ')}`);
    process.exitCode = 1;
  }
}

if (process.argv.length > 2) {
  after(closeBrowser);
  for (const file of process.argv.slice(2))
    await import(pathToFileURL(path.resolve(file)).href);
} else {
  await runAll();
}
