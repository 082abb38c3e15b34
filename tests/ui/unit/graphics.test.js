import { beforeEach, describe, expect, test } from 'vitest';

const { page } = await import('../../../ui/js/shell.js');
const graphics = await import('../../../ui/js/graphics.js');
const {
  PROFILES, amountText, applyProfile, contrastText, finderRow, gammaText, lutState, profileOf, screenOptions,
  signedText,
} = graphics;

beforeEach(() => {
  page.lang = 'en';
});

const settings = (over) => ({ aniso: 0, aa: '', sharpen: 0, upscale: '', ...over });

describe('profiles', () => {
  test.each([
    [settings(), 'performance'],
    [settings({ aniso: 4, aa: 'fxaa', sharpen: 0.2 }), 'balanced'],
    [settings({ aniso: 4, aa: 'fxaa', sharpen: 0.204 }), 'balanced'],
    [settings({ aniso: 4, aa: 'fxaa', sharpen: 0.25 }), 'custom'],
    [settings({ aniso: 4, aa: 'fxaa', sharpen: 0.2, upscale: 'metalfx' }), 'custom'],
    [settings({ aniso: 16, aa: 'smaa', sharpen: 0.35, upscale: 'metalfx' }), 'quality'],
    [settings({ aniso: 16, aa: 'smaa', sharpen: 0.35 }), 'custom'],
    [settings({ aniso: 8 }), 'custom'],
    [settings({ sharpen: 0.0049 }), 'performance'],
    [settings({ sharpen: 0.005 }), 'custom'],
  ])('%o shows %s', (values, want) => {
    expect(profileOf(values)).toBe(want);
  });

  test('choosing a profile sets its four keys and leaves the rest; custom changes nothing', () => {
    for (const { name } of PROFILES) {
      const values = settings({ aniso: 2, aa: 'smaa', sharpen: 0.9, upscale: 'metalfx', vsync: true });
      expect(applyProfile(values, name)).toBe(true);
      expect(profileOf(values)).toBe(name);
      expect(values.vsync).toBe(true);
    }
    const values = settings({ aniso: 2 });
    expect(applyProfile(values, 'custom')).toBe(false);
    expect(values).toEqual(settings({ aniso: 2 }));
  });
});

describe('slider texts', () => {
  test.each([
    [amountText, 0, 'Off'],
    [amountText, 0.35, '35%'],
    [amountText, 1, '100%'],
    [signedText, 0.25, '+25%'],
    [signedText, -0.4, '-40%'],
    [signedText, 0.003, 'Off'],
    [signedText, -0.0049, 'Off'],
    [signedText, 0, 'Off'],
    [signedText, 1, '+100%'],
    [contrastText, 1, 'normal'],
    [contrastText, 1.004, 'normal'],
    [contrastText, 1.25, '125%'],
    [contrastText, 0.5, '50%'],
    [gammaText, 1, '1.00'],
    [gammaText, 0.95, '0.95'],
  ])('%o(%d) shows %s', (format, value, want) => {
    expect(format(value)).toBe(want);
  });

  test('Off and normal follow the language', () => {
    page.lang = 'pt-BR';
    expect(amountText(0)).toBe('Desligado');
    expect(contrastText(1)).toBe('normal');
  });
});

describe('screen options', () => {
  test.each([
    [['A', 'B', 'A'], '', [['', 'Main screen (default)'], ['1', 'A (1)'], ['B', 'B'], ['3', 'A (3)']]],
    [['A', 'B', 'A'], '3', [['', 'Main screen (default)'], ['1', 'A (1)'], ['B', 'B'], ['3', 'A (3)']]],
    [['DP-1', 'HDMI-1'], 'HDMI-1', [['', 'Main screen (default)'], ['DP-1', 'DP-1'], ['HDMI-1', 'HDMI-1']]],
    [['DP-1'], 'HDMI-2', [['', 'Main screen (default)'], ['DP-1', 'DP-1'], ['HDMI-2', 'HDMI-2 (not connected)']]],
    // A name stored before it was duplicated is no longer a value: the stored choice is not guessed.
    [['A', 'A'], 'A', [['', 'Main screen (default)'], ['1', 'A (1)'], ['2', 'A (2)'], ['A', 'A (not connected)']]],
    [[], '', [['', 'Main screen (default)']]],
    [[], 'DP-1', [['', 'Main screen (default)'], ['DP-1', 'DP-1 (not connected)']]],
  ])('%o with %o stored', (screens, stored, want) => {
    expect(screenOptions(screens, stored).map(({ value, label }) => [value, label])).toEqual(want);
  });
});

describe('LUT row', () => {
  test.each([
    [{ lutPath: '', lutPreset: '' }, { file: null, strengthDisabled: true, clearDisabled: true }],
    [{ lutPath: '', lutPreset: 'film' }, { file: null, strengthDisabled: false, clearDisabled: true }],
    [{ lutPath: '/home/me/looks/teal.png', lutPreset: '' }, { file: 'teal.png', strengthDisabled: false, clearDisabled: false }],
    [{ lutPath: 'teal.png', lutPreset: 'warm' }, { file: 'teal.png', strengthDisabled: false, clearDisabled: false }],
  ])('%o', (values, want) => {
    expect(lutState(values)).toEqual(want);
  });
});

describe('app icon row', () => {
  const bundle = { appBundle: '/Applications/Vesperun.app', os: 'macos', icon: 'data:image/png;base64,AA==', finderIcon: false };
  test.each([
    [bundle, true, 'settings.finderIconSet'],
    [{ ...bundle, finderIcon: true }, true, 'settings.finderIconUnset'],
    [{ ...bundle, icon: null, finderIcon: true }, true, 'settings.finderIconUnset'],
    [{ ...bundle, icon: null }, false, 'settings.finderIconSet'],
    [{ ...bundle, appBundle: null }, false, 'settings.finderIconSet'],
    [{ ...bundle, os: 'linux' }, true, 'settings.menuIconSet'],
    [{ ...bundle, os: 'linux', finderIcon: true }, true, 'settings.menuIconUnset'],
    [null, false, 'settings.finderIconSet'],
  ])('%o', (status, shown, key) => {
    expect(finderRow(status)).toMatchObject({ shown, key });
  });

  test('texts follow the host', () => {
    expect(finderRow({ ...bundle, os: 'linux' })).toMatchObject({ hint: 'settings.menuIconHint', failed: 'settings.menuIconFailed' });
    expect(finderRow(bundle)).toMatchObject({ hint: 'settings.finderIconHint', failed: 'settings.finderIconFailed' });
  });
});
