// The text dictionary and translation. The current language is page state
// (shell.js); everything here takes the language as an argument.
import { sections } from './dict/index.js';

export const LANGUAGES = ['pt-BR', 'en'];

/** Tool names of the prerequisites list: English only, shown in English in both languages. */
export const ENGLISH_ONLY = new Set([
  'prereq.name.xcode-clt',
  'prereq.name.python',
  'prereq.name.cmake',
  'prereq.name.ninja',
  'prereq.name.git',
  'prereq.name.sdl2',
  'prereq.name.glslang',
  'prereq.name.spirv-cross',
  'prereq.name.toolkit',
]);

/** Joins the sections into the two tables { en, 'pt-BR' }. */
export function mergeSections(list) {
  const tables = { en: Object.create(null), 'pt-BR': Object.create(null) };
  for (const section of list) {
    Object.assign(tables.en, section.en);
    Object.assign(tables['pt-BR'], section.ptBR);
  }
  return tables;
}

export const DICTIONARY = mergeSections(Object.values(sections));

/** "en" stays English; every other value (including "pt-BR", "" or an unknown code) is Portuguese. */
export function normaliseLanguage(code) {
  return code === 'en' ? 'en' : 'pt-BR';
}

const PLACEHOLDER = /\{(\w+)\}/g;

/** Replaces every {name} with params[name] as text; an absent or null parameter gives empty text. */
export function fillPlaceholders(text, params) {
  return text.replace(PLACEHOLDER, (_, name) => {
    const value = params && Object.hasOwn(params, name) ? params[name] : undefined;
    return value === undefined || value === null ? '' : String(value);
  });
}

/**
 * The key a host reads: `key + "@" + host` where the dictionary has one (the
 * words a host uses for its own things: file manager, Dock, Finder), else `key`.
 */
export function hostKey(key, host, tables = DICTIONARY) {
  const own = host ? `${key}@${host}` : '';
  return own && Object.hasOwn(tables.en, own) ? own : key;
}

/**
 * The text of `key` in `lang`: the Portuguese text when the language is
 * "pt-BR" and there is one, else the English text, else the key itself.
 * With a `host`, that host's own wording of the key wins. A key written as
 * `key.one` and `key.other` is a count's text: `params.n` picks the form.
 */
export function translate(lang, key, params, tables = DICTIONARY, host = null) {
  let chosen = hostKey(key, host, tables);
  // A count's text: the form the language's plural rules choose for params.n.
  if (!Object.hasOwn(tables.en, chosen) && Object.hasOwn(tables.en, `${chosen}.one`))
    chosen = pluralKey(lang, chosen, params?.n ?? 0);
  if (lang === 'pt-BR' && Object.hasOwn(tables['pt-BR'], chosen))
    return fillPlaceholders(tables['pt-BR'][chosen], params);
  if (Object.hasOwn(tables.en, chosen))
    return fillPlaceholders(tables.en[chosen], params);
  return key;
}

/**
 * The key of a count's form: `key + ".one"` or `key + ".other"` as the
 * language's plural rules choose for `n` (Portuguese and English agree on
 * those two forms; a language rule that names another form reads "other").
 */
export function pluralKey(lang, key, n) {
  const form = new Intl.PluralRules(lang).select(Number(n));
  return `${key}.${form === 'one' ? 'one' : 'other'}`;
}

/** Puts the texts of `data-i18n`, `data-i18n-placeholder` and `data-i18n-title` into their elements. */
export function translatePage(root, lang, host = null) {
  const text = (key) => translate(lang, key, undefined, DICTIONARY, host);
  for (const node of root.querySelectorAll('[data-i18n]'))
    node.textContent = text(node.dataset.i18n);
  for (const node of root.querySelectorAll('[data-i18n-placeholder]'))
    node.placeholder = text(node.dataset.i18nPlaceholder);
  for (const node of root.querySelectorAll('[data-i18n-title]'))
    node.title = text(node.dataset.i18nTitle);
}
