import { readFileSync } from 'node:fs';
import { expect, test } from 'vitest';

// A rule left open swallows every rule after it without a word from the
// browser, so the style sheet's blocks are checked here: only at-rules that
// group rules (@media, @supports, @layer, @container, @keyframes) may hold blocks, and
// every block is closed.
export function styleProblems(css) {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, (comment) => comment.replace(/[^\n]/g, ' '));
  const problems = [];
  const stack = [];
  let start = 0;
  let line = 1;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '\n')
      line++;
    if (c === '{') {
      const head = text.slice(start, i).trim();
      const grouping = /^@(media|supports|layer|container|keyframes)\b/.test(head);
      if (stack.length && !stack.at(-1).grouping)
        problems.push(`line ${line}: "${head.split('\n').pop().trim()}" opens inside the rule of line ${stack.at(-1).line}`);
      stack.push({ grouping, line });
      start = i + 1;
    } else if (c === '}') {
      if (!stack.pop())
        problems.push(`line ${line}: a block closed that was not open`);
      start = i + 1;
    } else if (c === ';' && (!stack.length || stack.at(-1).grouping)) {
      start = i + 1;
    }
  }
  for (const open of stack)
    problems.push(`line ${open.line}: a block never closed`);
  return problems;
}

test('every block of the style sheet is closed and no rule opens inside another', () => {
  const css = readFileSync(new URL('../../../ui/style.css', import.meta.url), 'utf8');
  expect(styleProblems(css)).toEqual([]);
});

test('the check notices a rule left open', () => {
  expect(styleProblems('a { color: red;\n\nb { color: blue; }\n')).toEqual([
    'line 3: "b" opens inside the rule of line 1',
    'line 1: a block never closed',
  ]);
  expect(styleProblems('@media (max-width: 9px) { a { x: y; } }\n/* } */')).toEqual([]);
});
