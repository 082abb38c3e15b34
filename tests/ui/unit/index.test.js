import { readFileSync, readdirSync } from 'node:fs';
import { join, relative } from 'node:path';
import { expect, test } from 'vitest';

const ui = join(import.meta.dirname, '../../../ui');

function modules(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory())
      return modules(path);
    return entry.name.endsWith('.js') ? [relative(ui, path)] : [];
  });
}

test('the page starts from boot.js and preloads every other module', () => {
  const html = readFileSync(join(ui, 'index.html'), 'utf8');
  expect(html).toContain('<script type="module" src="js/boot.js"></script>');
  const preloaded = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]).sort();
  const others = modules(join(ui, 'js')).filter((path) => path !== 'js/boot.js').sort();
  expect(preloaded).toEqual(others);
});
