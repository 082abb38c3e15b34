import { afterEach, beforeEach, expect, test, vi } from 'vitest';

const invoke = vi.fn();
vi.mock('../../../ui/js/bridge.js', async (importOriginal) => ({
  ...(await importOriginal()),
  invoke: (...args) => invoke(...args),
}));

const { flushSave, page, parseGo, resolveView, scheduleSave } = await import('../../../ui/js/shell.js');

test.each([
  ['home', undefined, 'log', { view: 'home', tab: null }],
  ['install', undefined, 'log', { view: 'advanced', tab: 'install' }],
  ['install', 'env', 'log', { view: 'advanced', tab: 'env' }],
  ['settings', undefined, 'install', { view: 'graphics', tab: null }],
  ['saves', undefined, 'install', { view: 'game', tab: null }],
  ['advanced', undefined, 'diagnostics', { view: 'advanced', tab: 'diagnostics' }],
  ['advanced', 'updates', 'diagnostics', { view: 'advanced', tab: 'updates' }],
  ['graphics', 'log', 'install', { view: 'graphics', tab: null }],
])('%s (tab %s, last tab %s) -> %o', (name, tab, lastTab, want) => {
  expect(resolveView(name, tab, lastTab)).toEqual(want);
});

test.each([
  ['advanced:log', ['advanced', 'log']],
  ['install', ['install', undefined]],
  ['advanced:', ['advanced', undefined]],
])('data-go %s -> %o', (value, want) => {
  expect(parseGo(value)).toEqual(want);
});

beforeEach(() => {
  vi.useFakeTimers();
  invoke.mockReset();
  invoke.mockRejectedValue(new Error('not answered in this test'));
});

afterEach(() => {
  vi.useRealTimers();
});

test('five changes give exactly one save_settings, 250 ms after the last, with the whole settings', () => {
  page.settings = { uiLang: 'pt-BR', vsync: true };
  for (let i = 0; i < 5; i++) {
    page.settings.vsync = !page.settings.vsync;
    scheduleSave();
    vi.advanceTimersByTime(20);
  }
  page.settings.uiLang = 'en';

  vi.advanceTimersByTime(229);
  expect(invoke).not.toHaveBeenCalled();
  vi.advanceTimersByTime(1);
  expect(invoke.mock.calls).toEqual([['save_settings', { settings: { uiLang: 'en', vsync: false } }]]);
  vi.advanceTimersByTime(5000);
  expect(invoke).toHaveBeenCalledTimes(1);
});

test('nothing is saved before the settings were loaded', () => {
  page.settings = null;
  scheduleSave();
  vi.advanceTimersByTime(1000);
  expect(invoke).not.toHaveBeenCalled();
});

test('a pending change is saved at once when flushed, and only once', async () => {
  page.settings = { uiLang: 'en', vsync: true };
  scheduleSave();
  await flushSave();
  expect(invoke.mock.calls).toEqual([['save_settings', { settings: { uiLang: 'en', vsync: true } }]]);
  vi.advanceTimersByTime(1000);
  await flushSave();
  expect(invoke).toHaveBeenCalledTimes(1);
});
