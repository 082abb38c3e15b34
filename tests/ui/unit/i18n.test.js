import { describe, expect, test } from 'vitest';
import { PREFIXES, sections } from '../../../ui/js/dict/index.js';
import { DICTIONARY, ENGLISH_ONLY, fillPlaceholders, normaliseLanguage, translate } from '../../../ui/js/i18n.js';

describe('translate', () => {
  const tables = {
    en: { 'home.exited': 'The game exited with code {code}.', 'prereq.name.git': 'Git', 'only.en': 'English' },
    'pt-BR': { 'home.exited': 'O jogo fechou com o código {code}.' },
  };

  test.each([
    ['pt-BR', 'home.exited', { code: 3 }, 'O jogo fechou com o código 3.'],
    ['en', 'home.exited', { code: 3 }, 'The game exited with code 3.'],
    ['pt-BR', 'home.exited', { code: 0 }, 'O jogo fechou com o código 0.'],
    ['pt-BR', 'home.exited', undefined, 'O jogo fechou com o código .'],
    ['en', 'home.exited', { code: null }, 'The game exited with code .'],
    ['pt-BR', 'prereq.name.git', undefined, 'Git'],
    ['pt-BR', 'missing.key', { code: 1 }, 'missing.key'],
    ['en', 'constructor', undefined, 'constructor'],
  ])('%s %s %o -> %s', (lang, key, params, want) => {
    expect(translate(lang, key, params, tables)).toBe(want);
  });

  test('placeholders take parameters literally and leave other braces alone', () => {
    expect(fillPlaceholders('{a}+{a} {b_2} {not a placeholder} {}', { a: '$&', b_2: -1 })).toBe(
      '$&+$& -1 {not a placeholder} {}',
    );
    expect(fillPlaceholders('{toString}', {})).toBe('');
  });

  test.each([
    ['en', 'en'],
    ['pt-BR', 'pt-BR'],
    ['fr', 'pt-BR'],
    ['', 'pt-BR'],
    [undefined, 'pt-BR'],
    ['EN', 'pt-BR'],
  ])('language of uiLang %o is %s', (code, want) => {
    expect(normaliseLanguage(code)).toBe(want);
  });
});

describe('dictionary', () => {
  const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

  test('every key is in one section, has English, and Portuguese with the same placeholders', () => {
    const owner = new Map();
    const problems = [];
    for (const [name, section] of Object.entries(sections)) {
      for (const key of new Set([...Object.keys(section.en), ...Object.keys(section.ptBR)])) {
        if (owner.has(key) && owner.get(key) !== name)
          problems.push(`${key}: in ${owner.get(key)} and ${name}`);
        owner.set(key, name);
        const en = section.en[key];
        const pt = section.ptBR[key];
        if (typeof en !== 'string' || en === '')
          problems.push(`${key}: no English text`);
        if (ENGLISH_ONLY.has(key)) {
          if (pt !== undefined)
            problems.push(`${key}: tool names stay English`);
          continue;
        }
        if (typeof pt !== 'string' || pt === '')
          problems.push(`${key}: no Portuguese text`);
        else if (typeof en === 'string' && placeholders(en).join() !== placeholders(pt).join())
          problems.push(`${key}: placeholders differ`);
      }
    }
    expect(problems).toEqual([]);
  });

  test('a count text has its singular and plural form in both languages; host words name a real key', () => {
    const problems = [];
    for (const section of Object.values(sections)) {
      for (const key of Object.keys(section.en)) {
        // A count text is known by its singular form; its plural must stand beside it.
        const base = key.endsWith('.one') ? key.slice(0, -'.one'.length) : null;
        if (base && !Object.hasOwn(section.en, `${base}.other`))
          problems.push(`${key}: the plural form is missing`);
        if (base && Object.hasOwn(section.en, base))
          problems.push(`${base}: both a plain text and count forms`);
        if (key.includes('@') && !Object.values(sections).some((other) => Object.hasOwn(other.en, key.split('@')[0])))
          problems.push(`${key}: no general text`);
        if (/\(s\)/.test(section.en[key]) || /\(s\)/.test(section.ptBR[key] ?? ''))
          problems.push(`${key}: "(s)" instead of plural forms`);
      }
    }
    expect(problems).toEqual([]);
  });
});

describe('sections by key prefix', () => {
  // What keeps the sections apart: each prefix (a key up to its first dot)
  // has one owner, and a key sits only in its prefix's owner.
  function prefixProblems(tables, prefixes) {
    const problems = [];
    const owner = new Map();
    for (const [name, list] of Object.entries(prefixes)) {
      if (!Object.hasOwn(tables, name))
        problems.push(`${name}: owns prefixes but is no section`);
      for (const prefix of list) {
        if (owner.has(prefix))
          problems.push(`${prefix}.*: owned by ${owner.get(prefix)} and ${name}`);
        else
          owner.set(prefix, name);
      }
    }
    for (const [name, section] of Object.entries(tables)) {
      for (const key of new Set([...Object.keys(section.en), ...Object.keys(section.ptBR)])) {
        const prefix = key.split('.')[0];
        if (!owner.has(prefix))
          problems.push(`${key}: in ${name}, and no section owns ${prefix}.*`);
        else if (owner.get(prefix) !== name)
          problems.push(`${key}: in ${name}, but ${prefix}.* is ${owner.get(prefix)}'s`);
      }
    }
    return problems;
  }

  test('every key sits in the section that owns its prefix, and every prefix has one owner', () => {
    expect(prefixProblems(sections, PREFIXES)).toEqual([]);
  });

  const table = (...keys) => ({ en: Object.fromEntries(keys.map((key) => [key, 'x'])), ptBR: {} });
  test.each([
    ['a key in another section', { a: table('a.one', 'b.two'), b: table('b.one') }, { a: ['a'], b: ['b'] },
      ["b.two: in a, but b.* is b's"]],
    ['a Portuguese text in another section', { a: { en: {}, ptBR: { 'b.one': 'x' } }, b: table() }, { a: ['a'], b: ['b'] },
      ["b.one: in a, but b.* is b's"]],
    ['a prefix owned twice', { a: table('a.one'), b: table() }, { a: ['a'], b: ['a'] }, ['a.*: owned by a and b']],
    ['a prefix nobody owns', { a: table('a.one', 'c.one') }, { a: ['a'] }, ['c.one: in a, and no section owns c.*']],
    ['a map entry without its section', { a: table('a.one') }, { a: ['a'], gone: ['g'] }, ['gone: owns prefixes but is no section']],
  ])('the check finds %s', (_, tables, prefixes, want) => {
    expect(prefixProblems(tables, prefixes)).toEqual(want);
  });
});

describe('host words', () => {
  // Keys, modifiers and hints that only a Mac has; {cmd} is a Homebrew command line.
  const MAC_WORDS = /\(macOS\)|Cmd\+|fn\+F1|\{cmd\}|: brew install|Apple's free compiler|compilador gratuito da Apple/;
  const macKeys = Object.keys(DICTIONARY.en).filter((key) => !key.includes('@') &&
    (MAC_WORDS.test(DICTIONARY.en[key]) || MAC_WORDS.test(DICTIONARY['pt-BR'][key] ?? '')));

  test('the Mac words are found where they are', () => {
    expect(macKeys).toEqual(expect.arrayContaining([
      'settings.fullscreen', 'settings.upscaleMetalfx', 'settings.mouseCaptureHint', 'report.hintLive', 'page.advanced',
      'prereq.msg.notFoundStandIn', 'prereq.msg.notFoundBrew', 'prereq.hint.clt',
    ]));
  });

  test.each(['en', 'pt-BR'])('on Linux no text of %s speaks of Mac keys or Homebrew; on macOS they stay', (lang) => {
    const params = { what: 'SDL2', cmd: 'brew install sdl2' };
    const onLinux = macKeys.map((key) => [key, translate(lang, key, params, DICTIONARY, 'linux')]);
    expect(onLinux.filter(([, text]) => MAC_WORDS.test(text) || /brew/i.test(text))).toEqual([]);
    const onMac = macKeys.map((key) => [key, translate(lang, key, params, DICTIONARY, 'macos')]);
    expect(onMac.filter(([, text]) => !MAC_WORDS.test(text))).toEqual([]);
  });

  test.each([
    ['en', 'linux', 'settings.fullscreen', 'Fullscreen'],
    ['pt-BR', 'linux', 'settings.fullscreen', 'Tela cheia'],
    ['en', 'macos', 'settings.fullscreen', 'Fullscreen (macOS)'],
    ['en', 'linux', 'settings.upscaleMetalfx', 'MetalFX'],
    ['en', 'linux', 'page.advanced',
      "Installing and rebuilding the game, updates, the game's log, problem reports and extra variables. In the game, F1, Ctrl+, or L3+R3 on a controller opens the in-game menu."],
    ['pt-BR', 'linux', 'settings.mouseCaptureHint', 'O cursor fica na janela do jogo enquanto você joga; Alt+Tab ou Escape o solta.'],
    ['en', 'linux', 'prereq.msg.notFoundStandIn', "SDL2 not found; the stand-in build does not use it (the system's package manager has it)"],
    ['en', 'macos', 'prereq.msg.notFoundStandIn', 'SDL2 not found; the stand-in build does not use it (on macOS: brew install sdl2)'],
    ['en', 'linux', 'prereq.hint.clt', "The C compiler and git come from the system's package manager (for example: sudo apt-get install build-essential git)."],
  ])('%s on %s: %s', (lang, host, key, want) => {
    expect(translate(lang, key, { what: 'SDL2', cmd: 'brew install sdl2' }, DICTIONARY, host)).toBe(want);
  });
});
