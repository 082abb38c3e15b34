import { describe, expect, test } from 'vitest';
import { nameProblem, savedName, saveStart, takenBy } from '../../../ui/js/save-name.js';

describe('where the save dialog opens', () => {
  test.each([
    ['vesperun1-saves-2025-01-02.zip', { folder: null, name: 'vesperun1-saves-2025-01-02.zip' }],
    ['/home/player/Documents/saves.zip', { folder: '/home/player/Documents', name: 'saves.zip' }],
    ['/saves.zip', { folder: '/', name: 'saves.zip' }],
    [undefined, { folder: null, name: '' }],
  ])('%s opens in %o', (defaultPath, start) => {
    expect(saveStart(defaultPath)).toEqual(start);
  });
});

describe('the name typed', () => {
  test.each([
    // valid: trimmed, and the dialog's extension added when none of its own is there
    ['saves', ['zip'], null, 'saves.zip'],
    ['  saves.zip ', ['zip'], null, 'saves.zip'],
    ['SAVES.ZIP', ['zip'], null, 'SAVES.ZIP'],
    ['saves.tar', ['zip', 'tar'], null, 'saves.tar'],
    ['saves.2025', ['zip'], null, 'saves.2025.zip'],
    ['my saves (1)', ['zip'], null, 'my saves (1).zip'],
    // refused
    ['', ['zip'], 'chooser.nameEmpty'],
    ['   ', ['zip'], 'chooser.nameEmpty'],
    ['old/saves.zip', ['zip'], 'chooser.nameSlash'],
    ['.saves.zip', ['zip'], 'chooser.nameDot'],
    ['..', ['zip'], 'chooser.nameDot'],
  ])('%j with %j: problem %s, saved as %s', (typed, extensions, problem, saved) => {
    expect(nameProblem(typed)).toBe(problem);
    if (!problem)
      expect(savedName(typed, extensions)).toBe(saved);
  });
});

describe('a name already taken in the folder', () => {
  const listing = { path: '/home/player', folders: ['Backups.zip', 'Documents'], files: ['A.zip', 'a.zip', 'Old.ZIP'] };

  test.each([
    ['new.zip', null],
    ['a.zip', { kind: 'file', name: 'a.zip' }],
    ['A.zip', { kind: 'file', name: 'A.zip' }],
    ['old.zip', { kind: 'file', name: 'Old.ZIP' }],
    ['backups.zip', { kind: 'folder', name: 'Backups.zip' }],
  ])('%s: %o', (name, taken) => {
    expect(takenBy(listing, name)).toEqual(taken);
  });

  test('a listing without files (a folder chooser\'s) takes nothing but its folders', () => {
    expect(takenBy({ path: '/', folders: ['home'] }, 'x.zip')).toBeNull();
    expect(takenBy({ path: '/', folders: ['home'] }, 'HOME')).toEqual({ kind: 'folder', name: 'home' });
  });
});
