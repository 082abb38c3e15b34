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
 * The text of `key` in `lang`: the Portuguese text when the language is
 * "pt-BR" and there is one, else the English text, else the key itself.
 */
export function translate(lang, key, params, tables = DICTIONARY) {
  if (lang === 'pt-BR' && Object.hasOwn(tables['pt-BR'], key))
    return fillPlaceholders(tables['pt-BR'][key], params);
  if (Object.hasOwn(tables.en, key))
    return fillPlaceholders(tables.en[key], params);
  return key;
}

/** Puts the texts of `data-i18n`, `data-i18n-placeholder` and `data-i18n-title` into their elements. */
export function translatePage(root, lang) {
  for (const node of root.querySelectorAll('[data-i18n]'))
    node.textContent = translate(lang, node.dataset.i18n);
  for (const node of root.querySelectorAll('[data-i18n-placeholder]'))
    node.placeholder = translate(lang, node.dataset.i18nPlaceholder);
  for (const node of root.querySelectorAll('[data-i18n-title]'))
    node.title = translate(lang, node.dataset.i18nTitle);
}
