import { expect, test } from 'vitest';
import { followEnd } from '../../../ui/js/dom.js';

// A scrolling box as the helper sees it: 100 px tall, its content 500 px before
// the change and 800 px after.
function box(scrollTop) {
  return { scrollTop, scrollHeight: 500, clientHeight: 100 };
}

test.each([
  ['at its end', 400, {}, 800],
  ['30 px above its end still follows', 370, {}, 800],
  ['31 px above its end stays', 369, {}, 369],
  ['at the top stays', 0, {}, 0],
  ['at the top, told to follow always', 0, { always: true }, 800],
])('a box %s', (_, top, options, want) => {
  const node = box(top);
  followEnd(node, () => {
    node.scrollHeight = 800;
  }, options);
  expect(node.scrollTop).toBe(want);
});
