import { describe, expect, test } from 'vitest';
import { translate } from '../../../ui/js/i18n.js';
import {
  backupLabels,
  compareSlot,
  exportFileName,
  parseKeep,
  pickUser,
  reportMessage,
  slotSize,
} from '../../../ui/js/saves.js';

const en = (key, params) => translate('en', key, params);

describe('the RPCS3 user shown', () => {
  test.each([
    [['00000001', '00000002'], '00000002', '00000002'], // kept while it exists
    [['00000001', '00000002'], '00000009', '00000001'], // gone: 00000001 wins
    [['00000003', '00000002'], null, '00000003'], // no 00000001: the first
    [['00000002'], null, '00000002'],
    [[], '00000001', null],
    [undefined, null, null],
  ])('users %o, current %o -> %o', (users, current, want) => {
    expect(pickUser(users, current)).toBe(want);
  });
});

test.each([
  [0, '1 KB'],
  [100, '1 KB'],
  [1536, '2 KB'],
  [1048575, '1024 KB'],
  [1048576, '1.0 MB'],
  [5 * 1048576 + 104858, '5.1 MB'],
])('a slot of %i bytes shows %s', (bytes, want) => {
  expect(slotSize(bytes)).toBe(want);
});

describe('comparison with the namesake on the other side', () => {
  const twin = { name: 'NPQR47213-A', modified: 200, stateHash: 'aa' };
  test.each([
    ['no namesake', { name: 'NPQR47213-B', modified: 1, stateHash: 'aa' }, 'saves.only', 'warn'],
    ['same hash though older', { name: 'NPQR47213-A', modified: 100, stateHash: 'aa' }, 'saves.same', ''],
    ['equal time, other hash', { name: 'NPQR47213-A', modified: 200, stateHash: 'bb' }, 'saves.newer', 'accent'],
    ['newer, no hash on either', { name: 'NPQR47213-A', modified: 300, stateHash: null }, 'saves.newer', 'accent'],
    ['older', { name: 'NPQR47213-A', modified: 199, stateHash: 'bb' }, 'saves.older', 'muted'],
  ])('%s', (_, slot, key, style) => {
    expect(compareSlot(slot, [twin])).toEqual({ key, style });
  });

  test('two missing hashes are not the same progress', () => {
    const a = { name: 'X', modified: 1, stateHash: null };
    const b = { name: 'X', modified: 2, stateHash: null };
    expect(compareSlot(a, [b]).key).toBe('saves.older');
  });
});

test.each([
  ['250', 100],
  ['abc', 0],
  ['-3', 0],
  ['7.6', 8],
  ['', 0],
  ['12', 12],
])('keep field %o stores %i', (text, want) => {
  expect(parseKeep(text)).toBe(want);
});

test('the export file name carries the UTC date', () => {
  expect(exportFileName(new Date(Date.UTC(2026, 0, 5, 23, 59)))).toBe('vesperun1-saves-2026-01-05.zip');
});

test('backup labels fall back to the folder name; unknown reasons show as they are', () => {
  const backup = { slots: ['S1', 'S2'], labels: { S1: 'Chapter 3', S2: '' } };
  expect(backupLabels(backup)).toEqual(['Chapter 3', 'S2']);
  expect(backupLabels({})).toEqual([]);
});

test('a copy report names the slots and the safety backup by its label', () => {
  const label = (backup) => `label of ${backup.id}`;
  expect(reportMessage({ backup: null, slots: ['A', 'B'] }, 'saves.doneCopied', en, label)).toBe('Copied: A, B.');
  expect(reportMessage({ backup: { id: 'b1' }, slots: ['A'] }, 'saves.doneCopied', en, label))
    .toBe('Copied: A. Safety backup: label of b1.');
});

test('a restore report names the slots by the labels the backup gave them', () => {
  const labels = { A: 'Chapter 3', B: '' };
  expect(reportMessage({ backup: null, slots: ['A', 'B'] }, 'saves.doneRestored', en, () => '', (slot) => labels[slot] || slot))
    .toBe('Restored: Chapter 3, B.');
});
