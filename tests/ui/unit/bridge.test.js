import { expect, test, vi } from 'vitest';
import { confirmButtons, createBridge, isUnknownCommand, nativeTransport } from '../../../ui/js/bridge.js';

function nativeHost() {
  const posted = [];
  const host = { webkit: { messageHandlers: { vesperun: { postMessage: (text) => posted.push(JSON.parse(text)) } } } };
  return { host, posted, bridge: createBridge(nativeTransport(host)) };
}

test('native calls settle once, by id, whatever order the replies come in', async () => {
  const { host, posted, bridge } = nativeHost();
  const first = bridge.invoke('get_settings');
  const second = bridge.invoke('nope', { a: 1 });
  expect(posted).toEqual([
    { id: 1, cmd: 'get_settings', args: {}, held: [] },
    { id: 2, cmd: 'nope', args: { a: 1 }, held: [] },
  ]);

  host.__vesperun.reply(2, { ok: false, error: 'unknown command: nope' });
  host.__vesperun.reply(1, { ok: true, value: { uiLang: 'en' } });
  host.__vesperun.reply(1, { ok: true, value: 'a second answer' });
  host.__vesperun.reply(99, { ok: true, value: 'nobody asked' });

  await expect(first).resolves.toEqual({ uiLang: 'en' });
  const error = await second.catch((e) => e);
  expect(error.message).toBe('unknown command: nope');
  expect(isUnknownCommand(error)).toBe(true);
});

test('a handler with reply (macOS) settles each call from its own promise; one without (GTK) waits for reply()', async () => {
  const replies = [];
  let gtkSent;
  const host = {
    webkit: {
      messageHandlers: {
        vesperun: {
          postMessage: (text) => {
            const { cmd } = JSON.parse(text);
            if (cmd === 'gtk_style') {
              gtkSent = Promise.resolve(undefined);
              return gtkSent;
            }
            if (cmd === 'garbled')
              return Promise.resolve('{not json');
            return Promise.resolve(JSON.stringify({ ok: true, value: `answer to ${cmd}` }));
          },
        },
      },
    },
  };
  const bridge = createBridge(nativeTransport(host));
  await expect(bridge.invoke('get_settings')).resolves.toBe('answer to get_settings');
  await expect(bridge.invoke('garbled')).rejects.toThrow(/not JSON/);
  const waiting = bridge.invoke('gtk_style').then((value) => replies.push(value));
  // The bridge's own handler of the resolved promise has run by now.
  await gtkSent;
  await Promise.resolve();
  expect(replies).toEqual([]);
  host.__vesperun.reply(3, { ok: true, value: 'from reply()' });
  await waiting;
  expect(replies).toEqual(['from reply()']);
});

test('a picture sent once is named by the next calls and put back into their answers', async () => {
  const { host, posted, bridge } = nativeHost();
  const icon = `data:image/png;base64,${'A'.repeat(100)}`;
  const first = bridge.invoke('get_status');
  host.__vesperun.reply(1, { ok: true, value: { icon, list: [{ pic: 'B' }] }, fresh: [{ path: ['icon'], id: 'i1' }, { path: ['list', 0, 'pic'], id: 'b1' }] });
  await expect(first).resolves.toEqual({ icon, list: [{ pic: 'B' }] });

  // Two calls under way name both; the answers carry references only.
  const second = bridge.invoke('get_status');
  const third = bridge.invoke('get_status');
  expect(posted[1].held).toEqual(['i1', 'b1']);
  expect(posted[2].held).toEqual(['i1', 'b1']);
  host.__vesperun.reply(3, { ok: true, value: { icon: null, list: [{ pic: null }] }, shared: [{ path: ['icon'], id: 'i1' }, { path: ['list', 0, 'pic'], id: 'b1' }] });
  host.__vesperun.reply(2, { ok: true, value: { icon: null }, shared: [{ path: ['icon'], id: 'i1' }] });
  await expect(third).resolves.toEqual({ icon, list: [{ pic: 'B' }] });
  await expect(second).resolves.toEqual({ icon });

  // An answer naming a picture the page never had is an error, not a hole.
  const fourth = bridge.invoke('get_status');
  host.__vesperun.reply(4, { ok: true, value: { icon: null }, shared: [{ path: ['icon'], id: 'gone' }] });
  await expect(fourth).rejects.toThrow(/no longer has/);
});

test('the page keeps the newest pictures, but never drops one a call under way named', async () => {
  const { host, posted, bridge } = nativeHost();
  const answerWith = (id, n) => host.__vesperun.reply(id, { ok: true, value: [`p${n}`], fresh: [{ path: [0], id: `p${n}` }] });
  for (let n = 1; n <= 6; n++) {
    const call = bridge.invoke('picture');
    answerWith(n, n);
    await call;
  }
  const waiting = bridge.invoke('get_status'); // names p1 … p6
  expect(posted[6].held).toEqual(['p1', 'p2', 'p3', 'p4', 'p5', 'p6']);
  const newer = bridge.invoke('picture');
  answerWith(8, 7);
  await newer;
  host.__vesperun.reply(7, { ok: true, value: [null], shared: [{ path: [0], id: 'p1' }] });
  await expect(waiting).resolves.toEqual(['p1']);
  bridge.invoke('get_status');
  expect(posted[8].held).toHaveLength(6);
  expect(posted[8].held).toContain('p7');
});

test('a native call that cannot be posted rejects instead of hanging', async () => {
  const bridge = createBridge(nativeTransport({}));
  await expect(bridge.invoke('get_settings')).rejects.toThrow(/./);
});

test('native events reach every handler of their name, in order, past a failing one', () => {
  const { host, bridge } = nativeHost();
  const seen = [];
  bridge.listen('game-exit', (code) => seen.push(['a', code]));
  bridge.listen('game-exit', () => {
    throw new Error('handler bug');
  });
  bridge.listen('game-exit', (code) => seen.push(['b', code]));
  bridge.listen('rebuild-exit', (code) => seen.push(['rebuild', code]));

  const quiet = console.error;
  console.error = () => {};
  host.__vesperun.event('game-exit', -1);
  console.error = quiet;
  host.__vesperun.event('update-progress', { phase: 'download' });

  expect(seen).toEqual([['a', -1], ['b', -1]]);
});

test.each([
  [{}, ['Yes', 'No'], 'Yes'],
  [{ okLabel: 'Add' }, ['Add', 'No'], 'Add'],
  [{ cancelLabel: 'Cancel' }, ['Yes', 'Cancel'], 'Yes'],
  [{ okLabel: 'Quit Steam', cancelLabel: 'Cancel' }, ['Quit Steam', 'Cancel'], 'Quit Steam'],
])('confirm %o offers %o, yes is %s', (labels, buttons, ok) => {
  expect(confirmButtons(labels)).toEqual({ buttons, ok });
});

test('a call sent early goes out at once and its answer, failure included, is collected once', async () => {
  const posted = [];
  const host = {
    location: { search: '' },
    webkit: { messageHandlers: { vesperun: { postMessage: (text) => posted.push(JSON.parse(text)) } } },
  };
  const saved = globalThis.window;
  globalThis.window = host;
  try {
    const { sendEarly, takeEarly } = await import('../../../ui/js/bridge.js');
    sendEarly('get_status');
    sendEarly('get_settings');
    expect(posted.map((call) => call.cmd)).toEqual(['get_status', 'get_settings']);
    // The failure arrives before anyone collects it and must not go unhandled.
    host.__vesperun.reply(posted[0].id, { ok: false, error: 'no status yet' });
    host.__vesperun.reply(posted[1].id, { ok: true, value: { uiLang: 'en' } });
    await new Promise((resolve) => setTimeout(resolve, 0));

    await expect(takeEarly('get_settings')).resolves.toEqual({ uiLang: 'en' });
    await expect(takeEarly('get_status')).rejects.toThrow('no status yet');
    const fresh = takeEarly('get_settings');
    expect(posted.map((call) => call.cmd)).toEqual(['get_status', 'get_settings', 'get_settings']);
    host.__vesperun.reply(posted[2].id, { ok: true, value: { uiLang: 'pt-BR' } });
    await expect(fresh).resolves.toEqual({ uiLang: 'pt-BR' });
  } finally {
    globalThis.window = saved;
  }
});

test('the page may answer yes/no questions, single folder and file pickers and save dialogs of a kind itself; the rest, and what it declines, go to the window', async () => {
  const posted = [];
  const host = {
    location: { search: '' },
    webkit: { messageHandlers: { vesperun: { postMessage: (text) => posted.push(JSON.parse(text)) } } },
  };
  const saved = globalThis.window;
  globalThis.window = host;
  vi.resetModules();
  try {
    const { answerDialogsWith, confirmDialog, openDialog, saveDialog } = await import('../../../ui/js/bridge.js');
    const asked = [];
    let answering = true;
    answerDialogsWith({
      confirm: (question, options) => (answering ? (asked.push([question, options]), Promise.resolve(true)) : null),
      folder: (options) => (answering ? (asked.push(['folder', options]), Promise.resolve('/home/player/copy')) : null),
      file: (options) => (answering ? (asked.push(['file', options]), Promise.resolve('/home/player/a.pkg')) : null),
      save: (options) => (answering ? (asked.push(['save', options]), Promise.resolve('/home/player/s.zip')) : null),
    });

    await expect(confirmDialog('Delete?', { kind: 'warning', okLabel: 'Delete' })).resolves.toBe(true);
    await expect(openDialog({ directory: true, title: 'Game', defaultPath: '/home' })).resolves.toBe('/home/player/copy');
    await expect(openDialog({ filters: [{ name: 'PKG', extensions: ['pkg', 'PKG'] }], title: 'Update' }))
      .resolves.toBe('/home/player/a.pkg');
    await expect(saveDialog({ defaultPath: 's.zip', filters: [{ name: 'ZIP', extensions: ['zip'] }] }))
      .resolves.toBe('/home/player/s.zip');
    expect(asked).toEqual([
      ['Delete?', { title: '', kind: 'warning', okLabel: 'Delete', cancelLabel: undefined }],
      ['folder', { title: 'Game', defaultPath: '/home' }],
      ['file', { title: 'Update', defaultPath: undefined, extensions: ['pkg', 'PKG'] }],
      ['save', { defaultPath: 's.zip', extensions: ['zip'] }],
    ]);
    expect(posted).toEqual([]);

    // Files of any kind, several at once, stay native, and so does all once the page declines.
    openDialog({});
    openDialog({ directory: true, multiple: true });
    saveDialog({ defaultPath: 'notes' });
    answering = false;
    const native = confirmDialog('Start anyway?');
    openDialog({ directory: true });
    saveDialog({ defaultPath: 's.zip', filters: [{ name: 'ZIP', extensions: ['zip'] }] });
    expect(posted.map((call) => [call.cmd, call.args.directory ?? call.args.message ?? call.args.defaultPath])).toEqual([
      ['dialog_open', false], ['dialog_open', true], ['dialog_save', 'notes'], ['dialog_message', 'Start anyway?'],
      ['dialog_open', true], ['dialog_save', 's.zip'],
    ]);
    host.__vesperun.reply(posted[3].id, { ok: true, value: 'No' });
    await expect(native).resolves.toBe(false);
    expect(asked).toHaveLength(4);
  } finally {
    globalThis.window = saved;
    vi.resetModules();
  }
});
