import { describe, expect, test } from 'vitest';
import { gridStep, nearestIndex } from '../../../ui/js/roving-grid.js';

// Three rows shaped like the Controls table: a binding in each of three
// columns (0, 2, 4), followed by its unbind button (1, 3, 5) when it has one.
const ROWS = [
  [0, 1, 2, 4, 5], // keyboard and controller bound, mouse empty
  [0, 2, 3, 4], // keyboard and controller empty, mouse bound
  [0, 1, 2, 4], // keyboard bound only
];

describe('moving in a grid of rows with different cells', () => {
  test.each([
    // along a row, stopping at its ends
    ['ArrowRight', { row: 0, index: 1 }, {}, { row: 0, index: 2 }],
    ['ArrowRight', { row: 0, index: 4 }, {}, { row: 0, index: 4 }],
    ['ArrowLeft', { row: 1, index: 2 }, {}, { row: 1, index: 1 }],
    ['ArrowLeft', { row: 1, index: 0 }, {}, { row: 1, index: 0 }],
    ['Home', { row: 1, index: 3 }, {}, { row: 1, index: 0 }],
    ['End', { row: 2, index: 0 }, {}, { row: 2, index: 3 }],
    // between rows: the same column, else the nearest one to its left
    ['ArrowDown', { row: 0, index: 3 }, {}, { row: 1, index: 3 }],
    ['ArrowDown', { row: 0, index: 4 }, {}, { row: 1, index: 3 }],
    ['ArrowDown', { row: 0, index: 1 }, {}, { row: 1, index: 0 }],
    ['ArrowUp', { row: 2, index: 2 }, {}, { row: 1, index: 1 }],
    ['ArrowUp', { row: 1, index: 2 }, {}, { row: 0, index: 2 }],
    // the grid's edges and corners
    ['ArrowUp', { row: 0, index: 2 }, {}, { row: 0, index: 2 }],
    ['ArrowDown', { row: 2, index: 3 }, {}, { row: 2, index: 3 }],
    ['Home', { row: 2, index: 3 }, { ctrl: true }, { row: 0, index: 0 }],
    ['End', { row: 0, index: 0 }, { ctrl: true }, { row: 2, index: 3 }],
  ])('%s from %o (%o) goes to %o', (key, from, keys, to) => {
    expect(gridStep(ROWS, from, key, keys)).toEqual(to);
  });

  test('keys that are not the grid\'s, and an empty grid, are left alone', () => {
    for (const key of ['Tab', 'Enter', ' ', 'Escape', 'PageDown', 'a'])
      expect(gridStep(ROWS, { row: 1, index: 1 }, key)).toBeNull();
    expect(gridStep([], { row: 0, index: 0 }, 'ArrowDown')).toBeNull();
  });

  test('a row without cells is stepped over onto nothing: the focus stays', () => {
    expect(gridStep([[0, 2], []], { row: 0, index: 1 }, 'ArrowDown')).toEqual({ row: 0, index: 1 });
  });
});

describe('the cell a redraw keeps', () => {
  test.each([
    [[0, 1, 2], 1, 1],
    [[0, 2, 4], 3, 1], // an unbind button gone: the binding beside it
    [[0, 2, 4], 9, 2],
    [[2, 4], 0, 0],
    [[], 3, 0],
  ])('in %o, column %d is at %d', (columns, col, index) => {
    expect(nearestIndex(columns, col)).toBe(index);
  });
});
