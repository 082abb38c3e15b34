// The page's linter, run by scripts/test: JavaScript's recommended rules for
// the page (a browser module) and its tests (Node modules), and the page's
// rules on imports. The view modules are the ones ui/js/main.js imports and
// registers (read from main.js itself, so the list lives there alone). They
// are leaves: no module of the page but main.js imports one, so a view shares
// nothing with another but the page state and the shell's hooks; and a view
// takes the page state from its hooks, never by importing it from shell.js.
import { readFileSync } from 'node:fs';
import js from '@eslint/js';
import globals from 'globals';

/** The file names of the view modules: the default imports of main.js's source. */
export function viewFiles(mainSource) {
  return [...mainSource.matchAll(/^import \w+ from '\.\/([\w-]+)\.js';$/gm)].map((match) => `${match[1]}.js`);
}

const VIEWS = viewFiles(readFileSync(new URL('./ui/js/main.js', import.meta.url), 'utf8'));
if (VIEWS.length === 0)
  throw new Error('eslint.config.js: found no view module in ui/js/main.js');
const viewPaths = VIEWS.map((file) => `ui/js/${file}`);

const NO_VIEW = {
  regex: `^\\./(${VIEWS.map((file) => file.slice(0, -'.js'.length)).join('|')})\\.js$`,
  message: 'Only main.js imports a view module; logic two modules share goes into a helper module, ' +
    'and what one view tells another travels through the page state or a hook (shell.js).',
};
const NO_PAGE = {
  name: './shell.js',
  importNames: ['page'],
  message: "A view takes the page state from its hooks' arguments and passes it down.",
};

export default [
  js.configs.recommended,
  {
    files: ['ui/js/**/*.js'],
    languageOptions: { ecmaVersion: 2024, sourceType: 'module', globals: globals.browser },
  },
  {
    files: ['ui/js/*.js'],
    ignores: ['ui/js/main.js', ...viewPaths],
    rules: { 'no-restricted-imports': ['error', { patterns: [NO_VIEW] }] },
  },
  {
    files: viewPaths,
    rules: { 'no-restricted-imports': ['error', { paths: [NO_PAGE], patterns: [NO_VIEW] }] },
  },
  {
    files: ['tests/ui/**/*.js', 'bench/**/*.mjs', 'eslint.config.js'],
    languageOptions: { ecmaVersion: 2024, sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
  { ignores: ['tests/ui/unit/node_modules/**', 'node_modules/**', 'build/**'] },
];
