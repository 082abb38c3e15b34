import { describe, expect, test } from 'vitest';
import { translate } from '../../../ui/js/i18n.js';
import {
  audioOptions,
  backupLabels,
  changeMods,
  fileLanguageOptions,
  gameLanguageOptions,
  gradeText,
  modLine,
  modRows,
  restartWanted,
  sortTrophies,
  togglePatch,
  trophyCounts,
  compareSlot,
  exportFileName,
  parseKeep,
  pickUser,
  reasonText,
  reportMessage,
  slotSize,
} from '../../../ui/js/game.js';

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
  expect(reasonText('before-play', en)).toBe('before Play');
  expect(reasonText('after-lunch', en)).toBe('after-lunch');
});

test('a copy report names the slots and the safety backup when there is one', () => {
  expect(reportMessage({ backup: null, slots: ['A', 'B'] }, 'saves.doneCopied', en)).toBe('Copied: A, B.');
  expect(reportMessage({ backup: { id: '20260101-000000-port-before-import' }, slots: ['A'] }, 'saves.doneCopied', en))
    .toBe('Copied: A. Safety backup: 20260101-000000-port-before-import.');
});

describe('language selects', () => {
  test('the game language lists what the copy has, plus the current code', () => {
    const labels = (options) => options.map((option) => option.label);
    expect(labels(gameLanguageOptions(['english', 'french'], 'pt', 'en'))).toEqual([
      'Portuguese (Brazil) (pt)',
      'English (US) (en)',
      'French (fr)',
    ]);
    expect(labels(gameLanguageOptions(['english'], 'en', 'pt-BR'))).toEqual(['Inglês (EUA) (en)']);
    // A copy that names no subtitle language offers every language.
    expect(gameLanguageOptions([], 'en', 'en')).toHaveLength(16);
  });

  test('voice and subtitle lists keep a stored language the copy lacks', () => {
    expect(fileLanguageOptions(['english', 'klingon'], 'korean', 'en', 'Same')).toEqual([
      { value: '', label: 'Same' },
      { value: 'english', label: 'English (US)' },
      { value: 'klingon', label: 'klingon' },
      { value: 'korean', label: 'Korean (subtitles)' },
    ]);
    expect(fileLanguageOptions(['french'], '', 'pt-BR', 'Igual').map((option) => option.value)).toEqual(['', 'french']);
  });

  test.each([
    ['running, changed since Play', true, { gameLang: 'pt', voiceLang: '', textLang: 'english' }, true],
    ['running, back to the Play languages', true, { gameLang: 'pt', voiceLang: '', textLang: '' }, false],
    ['not running', false, { gameLang: 'en', voiceLang: '', textLang: '' }, false],
  ])('restart row: %s', (_, gameRunning, settings, want) => {
    const playLanguages = { gameLang: 'pt', voiceLang: '', textLang: '' };
    expect(restartWanted({ gameRunning, playLanguages, settings })).toBe(want);
  });

  test('no restart row without a recorded Play', () => {
    expect(restartWanted({ gameRunning: true, playLanguages: null, settings: { gameLang: 'en' } })).toBe(false);
  });
});

test('patches are added once at the end and removed', () => {
  expect(togglePatch(['Extended FOV'], 'Skip Intro', true)).toEqual(['Extended FOV', 'Skip Intro']);
  expect(togglePatch(['Skip Intro', 'Extended FOV'], 'Skip Intro', true)).toEqual(['Extended FOV', 'Skip Intro']);
  expect(togglePatch(['Skip Intro', 'Extended FOV'], 'Skip Intro', false)).toEqual(['Extended FOV']);
  expect(togglePatch(undefined, 'Skip Intro', false)).toEqual([]);
});

describe('texture packs', () => {
  const packs = ['A', 'B', 'C'].map((name) => ({ name, textures: 1, description: '' }));

  test('enabled packs come first in their order, then the rest in listing order', () => {
    const rows = modRows(['C', 'X', 'A'], packs).map((row) => `${row.pack.name}${row.enabled ? '+' : '-'}`);
    expect(rows).toEqual(['C+', 'A+', 'B-']);
    expect(modRows(['A'], undefined)).toEqual([]);
  });

  test.each([
    ['tick appends and drops unknown names', ['B', 'X'], 'A', 'on', ['B', 'A']],
    ['untick removes', ['B', 'A'], 'B', 'off', ['A']],
    ['up swaps with the one above', ['A', 'B', 'C'], 'C', 'up', ['A', 'C', 'B']],
    ['down swaps with the one below', ['A', 'B', 'C'], 'A', 'down', ['B', 'A', 'C']],
    ['up on the first changes nothing', ['A', 'B'], 'A', 'up', ['A', 'B']],
    ['down on the last changes nothing', ['A', 'B'], 'B', 'down', ['A', 'B']],
  ])('%s', (_, mods, name, change, want) => {
    expect(changeMods(mods, packs, name, change)).toEqual(want);
  });

  test.each([
    [{ description: 'HD menus', textures: 3, partial: false }, 'HD menus · 3 texture(s)'],
    [{ description: '', textures: 0 }, '0 texture(s)'],
    // The core stopped walking a huge pack: its count is a lower bound.
    [{ description: '', textures: 200000, partial: true }, 'at least 200000 texture(s)'],
  ])('pack line %#', (pack, want) => {
    expect(modLine(pack, en)).toBe(want);
  });
});

describe('trophies', () => {
  test('unlocked first, then by id; the summary counts unlocked ones', () => {
    const list = [
      { id: 1, unlockedAt: 0, hidden: true },
      { id: 3, unlockedAt: 1700000000 },
      { id: 0, unlockedAt: 0 },
      { id: 2, unlockedAt: 5 },
    ];
    expect(sortTrophies(list).map((trophy) => trophy.id)).toEqual([2, 3, 0, 1]);
    expect(trophyCounts(list)).toEqual({ got: 2, total: 4 });
    expect(trophyCounts(undefined)).toEqual({ got: 0, total: 0 });
  });

  test.each([['P', 'Platinum'], ['B', 'Bronze'], ['X', 'X'], ['', '']])('grade %o reads %o', (grade, want) => {
    expect(gradeText(grade, en)).toBe(want);
  });
});

test('audio outputs: default first, a stored device that is gone stays with a note', () => {
  const missing = (name) => `${name} (not connected)`;
  expect(audioOptions(['Speakers'], 'USB', 'Default', missing)).toEqual([
    { value: '', label: 'Default' },
    { value: 'Speakers', label: 'Speakers' },
    { value: 'USB', label: 'USB (not connected)' },
  ]);
  expect(audioOptions(undefined, '', 'Default', missing)).toEqual([{ value: '', label: 'Default' }]);
});
