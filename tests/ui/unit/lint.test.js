import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ESLint } from 'eslint';
import { describe, expect, test } from 'vitest';
import { viewFiles } from '../../../eslint.config.js';

const root = join(import.meta.dirname, '../../..');
const eslint = new ESLint({ cwd: root });

// The import rules' complaints about `code` as if it were the page's file `file`.
async function importErrors(file, code) {
  const [result] = await eslint.lintText(code, { filePath: join(root, file) });
  return result.messages.filter((message) => message.ruleId === 'no-restricted-imports').length;
}

describe('import rules of the page', () => {
  test('the view modules are the ones main.js registers', () => {
    const main = readFileSync(join(root, 'ui/js/main.js'), 'utf8');
    const registered = /const modules = \[([^\]]*)\]/.exec(main)[1].match(/\w+/g);
    expect(viewFiles(main)).toHaveLength(registered.length);
    expect(viewFiles(main)).toEqual(expect.arrayContaining(['home.js', 'install-run.js', 'pad-nav.js', 'saves.js']));
  });

  test.each([
    ['a view importing the page state', 'ui/js/home.js', "import { page } from './shell.js';", 1],
    ['a view reaching it through the whole shell', 'ui/js/game.js', "import * as shell from './shell.js'; shell.t('x');", 1],
    ['a view importing another view', 'ui/js/home.js', "import { installUpdate } from './updates.js'; installUpdate();", 1],
    ['a view passing another view on', 'ui/js/pad-nav.js', "export { cancelCapture } from './controls.js';", 1],
    ['a card importing another card', 'ui/js/install-run.js', "import copy from './install-copy.js'; copy.bind();", 1],
    ['a helper importing a view', 'ui/js/update-actions.js', "import home from './home.js'; home.bind();", 1],
    ['a view importing the shell and helpers', 'ui/js/home.js',
      "import { t } from './shell.js'; import { installUpdate } from './update-actions.js'; t(installUpdate);", 0],
    ['a helper reading the page state', 'ui/js/settings-bind.js', "import { page } from './shell.js'; page.view;", 0],
    ['main.js registering the views', 'ui/js/main.js', "import home from './home.js'; home.bind();", 0],
    ['the dictionary importing its sections', 'ui/js/dict/index.js', "import * as home from './home.js'; home.en;", 0],
  ])('%s: %i error(s)', async (_, file, code, errors) => {
    expect(await importErrors(file, code)).toBe(errors);
  });
});
