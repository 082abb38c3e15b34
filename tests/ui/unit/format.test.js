import { expect, test } from 'vitest';
import { formatBytes, formatDate, shortenPath } from '../../../ui/js/format.js';

test.each([
  [0, '0 B'],
  [512, '512 B'],
  [1023, '1023 B'],
  [1024, '1.0 KB'],
  [1536, '1.5 KB'],
  [10240, '10 KB'],
  [524288, '512 KB'],
  [1048575, '1024 KB'],
  [1073741824, '1.0 GB'],
  [5 * 1024 ** 4, '5120 GB'],
])('%i bytes -> %s', (bytes, want) => {
  expect(formatBytes(bytes)).toBe(want);
});

test.each([
  ['/Users/ana/Games/Vesperun', '~/Games/Vesperun'],
  ['/Users/ana', '~'],
  ['/home/ana/.local/share', '~/.local/share'],
  ['/Users/', '/Users/'],
  ['/Volumes/Users/ana', '/Volumes/Users/ana'],
  ['/Users/ana/Users/bob', '~/Users/bob'],
])('%s -> %s', (path, want) => {
  expect(shortenPath(path)).toBe(want);
});

test('dates are seconds since the epoch, shown in the language\'s locale; 0 is empty', () => {
  const seconds = Date.UTC(2024, 6, 15, 12) / 1000;
  expect(formatDate(seconds, 'en')).toContain('7/15/2024');
  expect(formatDate(seconds, 'pt-BR')).toContain('15/07/2024');
  expect(formatDate(0, 'en')).toBe('');
});
