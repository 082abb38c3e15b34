import { afterEach, beforeEach, expect, test, vi } from 'vitest';

const invoke = vi.fn();
vi.mock('../../../ui/js/bridge.js', async (importOriginal) => ({
  ...(await importOriginal()),
  invoke: (...args) => invoke(...args),
}));

const { backupLabel, flushSave, page, parseGo, resolveView, scheduleSave, t, tabAfterKey } = await import('../../../ui/js/shell.js');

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

test.each([
  ['install', 'ArrowRight', 'updates'],
  ['env', 'ArrowRight', 'install'],
  ['install', 'ArrowLeft', 'env'],
  ['log', 'Home', 'install'],
  ['log', 'End', 'env'],
  ['log', 'Enter', null],
])('Advanced tab %s, key %s -> %o', (tab, key, want) => {
  expect(tabAfterKey(tab, key)).toBe(want);
});

// Messages name a backup as the backups list does: its local time and reason,
// whether the core gave the record or only the id (whose stamp is UTC).
test.each([
  ['en', '20261214-091248-port-manual', 'by hand'],
  ['pt-BR', '20261214-091248-port-before-restore', 'antes de uma restauração'],
  ['pt-BR', '20261214-091248-rpcs3-before-zip-import-3', 'antes de importar um .zip'],
  ['en', { created: Date.UTC(2026, 11, 14, 9, 12, 48) / 1000, reason: 'before-play' }, 'before Play'],
  ['en', { created: Date.UTC(2026, 11, 14, 9, 12, 48) / 1000, reason: 'after-lunch' }, 'after-lunch'],
])('%s backup %o is labelled with its date and %s', (lang, backup, reason) => {
  page.lang = lang;
  const when = new Date(Date.UTC(2026, 11, 14, 9, 12, 48)).toLocaleString(lang);
  expect(backupLabel(backup)).toBe(`${when} · ${reason}`);
  page.lang = 'pt-BR';
});

test('a text that is no backup id is shown as it is', () => {
  expect(backupLabel('b1')).toBe('b1');
  expect(backupLabel('20261214-0912-port-manual')).toBe('20261214-0912-port-manual');
});

// Counts take the singular or plural form in both languages.
test.each([
  ['en', 'report.errors', 1, '1 error'],
  ['en', 'report.errors', 0, '0 errors'],
  ['en', 'report.captures', 2, '2 captures'],
  ['pt-BR', 'report.errors', 1, '1 erro'],
  ['pt-BR', 'report.warnings', 3, '3 avisos'],
  ['pt-BR', 'report.captures', 1, '1 captura'],
  ['pt-BR', 'saves.files', 1, '1 arquivo'],
  ['pt-BR', 'game.pkgs', 2, '2 arquivos PKG'],
  ['en', 'prereq.readyWarnings', 1, 'ready, 1 warning'],
  ['pt-BR', 'prereq.readyWarnings', 2, 'pronto, 2 avisos'],
])('%s %s with %i: %s', (lang, key, n, want) => {
  page.lang = lang;
  expect(t(key, { n })).toBe(want);
  page.lang = 'pt-BR';
});

// Linux has no Finder and no Dock: its own words replace them once the status names the host.
test.each([
  ['macos', 'en', 'log.open', 'Show in Finder'],
  ['linux', 'en', 'log.open', 'Show in the file manager'],
  ['linux', 'pt-BR', 'log.open', 'Mostrar no gerenciador de arquivos'],
  ['linux', 'pt-BR', 'settings.gameIcon', 'Ícone da sua cópia na janela do launcher'],
  ['linux', 'en', 'home.play', 'Play'],
])('on %s in %s, %s reads %o', (os, lang, key, want) => {
  page.lang = lang;
  page.status = { os };
  expect(t(key)).toBe(want);
  page.status = null;
  page.lang = 'pt-BR';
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
