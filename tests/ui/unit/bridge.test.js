import { expect, test } from 'vitest';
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
    { id: 1, cmd: 'get_settings', args: {} },
    { id: 2, cmd: 'nope', args: { a: 1 } },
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
