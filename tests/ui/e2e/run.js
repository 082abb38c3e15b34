// Runs the page's end-to-end cases (tests/ui/e2e/*.test.js) in Chromium
// against the test bridge. Build the bridge first; this script builds nothing.
import { access, readdir } from 'node:fs/promises';
import path from 'node:path';
import { after } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { BRIDGE, closeBrowser } from './harness.js';

try {
  await access(BRIDGE);
} catch {
  console.error(`${BRIDGE} is missing: build it with "ninja -C build vesperun1-testbridge"`);
  process.exit(1);
}

after(closeBrowser);

const here = path.dirname(fileURLToPath(import.meta.url));
for (const file of (await readdir(here)).filter((name) => name.endsWith('.test.js')).sort())
  await import(pathToFileURL(path.join(here, file)).href);
