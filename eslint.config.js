// The page's linter, run by scripts/test: JavaScript's recommended rules for
// the page (a browser module) and its tests (Node modules).
import js from '@eslint/js';
import globals from 'globals';

export default [
  js.configs.recommended,
  {
    files: ['ui/js/**/*.js'],
    languageOptions: { ecmaVersion: 2024, sourceType: 'module', globals: globals.browser },
  },
  {
    files: ['tests/ui/**/*.js', 'bench/**/*.mjs', 'eslint.config.js'],
    languageOptions: { ecmaVersion: 2024, sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
  { ignores: ['tests/ui/unit/node_modules/**', 'node_modules/**', 'build/**'] },
];
