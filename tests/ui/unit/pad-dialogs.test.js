import { describe, expect, test } from 'vitest';
import { childFolder, confirmLabels, knownFolders, parentFolder } from '../../../ui/js/pad-dialogs.js';
import { translate } from '../../../ui/js/i18n.js';

describe('the yes/no box', () => {
  test.each([
    ['en', {}, { ok: 'Yes', cancel: 'No' }],
    ['pt-BR', {}, { ok: 'Sim', cancel: 'Não' }],
    ['en', { okLabel: 'Quit Steam', cancelLabel: 'Cancel' }, { ok: 'Quit Steam', cancel: 'Cancel' }],
    ['pt-BR', { okLabel: 'Adicionar' }, { ok: 'Adicionar', cancel: 'Não' }],
  ])('in %s, %o offers %o', (lang, labels, expected) => {
    expect(confirmLabels(labels, (key) => translate(lang, key))).toEqual(expected);
  });
});

describe('the folder chooser', () => {
  test.each([
    ['/home/player/copy', '/home/player'],
    ['/home/player/copy/', '/home/player'],
    ['/home', '/'],
    ['/', null],
    ['', null],
    ['copy', null],
  ])('the folder above %s is %s', (path, parent) => {
    expect(parentFolder(path)).toBe(parent);
  });

  test('a folder inside another', () => {
    expect([childFolder('/home/player', 'copy'), childFolder('/', 'home'), childFolder('/srv/', 'games')])
      .toEqual(['/home/player/copy', '/home', '/srv/games']);
  });

  test('known folders: the choice now first, RPCS3, then the settings; no files, no repeats', () => {
    const settings = {
      gamePaths: ['/games/NPQR47213', '/games/base.pkg', '  ', '/games/UPDATE.PKG'],
      installDir: '/opt/vesperun',
      firmwarePath: '/fw/PS3UPDAT.PUP',
    };
    const status = { installDir: '/ignored', defaultInstallDir: '/opt/vesperun' };
    expect(knownFolders({ current: '/games/NPQR47213', rpcs3: '/rpcs3/dev_hdd0/game/NPQR47213', settings, status }))
      .toEqual([
        { key: 'chooser.current', path: '/games/NPQR47213' },
        { key: 'chooser.rpcs3', path: '/rpcs3/dev_hdd0/game/NPQR47213' },
        { key: 'install.out', path: '/opt/vesperun' },
      ]);
    // A first run: nothing chosen or found yet, the status names the install folders.
    expect(knownFolders({ settings: { gamePaths: [], installDir: '', firmwarePath: '/fw/dev_flash' },
      status: { installDir: '/data/install', defaultInstallDir: '/src/port' } }))
      .toEqual([
        { key: 'install.out', path: '/data/install' },
        { key: 'install.firmware', path: '/fw/dev_flash' },
        { key: 'chooser.defaultInstall', path: '/src/port' },
      ]);
    expect(knownFolders({})).toEqual([]);
  });
});
