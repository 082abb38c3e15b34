import { describe, expect, test } from 'vitest';
import { translate } from '../../../ui/js/i18n.js';
import {
  audioOptions,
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
} from '../../../ui/js/game.js';

const en = (key, params) => translate('en', key, params);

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
    [{ description: 'HD menus', textures: 3, partial: false }, 'HD menus · 3 textures'],
    [{ description: '', textures: 1 }, '1 texture'],
    [{ description: '', textures: 0 }, '0 textures'],
    // The core stopped walking a huge pack: its count is a lower bound.
    [{ description: '', textures: 200000, partial: true }, 'at least 200000 textures'],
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
