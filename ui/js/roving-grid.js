// One Tab stop for a whole grid of controls (a roving tabindex): the
// controls are cells in rows, the one focused last keeps tabindex 0 and all
// others -1, so Tab enters the grid where the player left it and the next Tab
// leaves it. Inside, the arrow keys move: up and down between rows, left and
// right along a row; Home and End go to a row's ends, with Ctrl to the
// grid's first and last cells.
//
// Rows may hold different numbers of cells: each cell carries its column
// (data-col), and up or down lands on the same column in the other row, else
// on the nearest cell to its left. Pointer and game-controller focus count
// as "focused last" as much as the keyboard's.

// ---- pure logic ------------------------------------------------------------

/** The index in `columns` (one row's column numbers, ascending) of `col`, else of the nearest one before it; 0 when none. */
export function nearestIndex(columns, col) {
  let found = 0;
  columns.forEach((each, index) => {
    if (each <= col)
      found = index;
  });
  return found;
}

/**
 * Where `key` leads from cell `index` of row `row`, as {row, index}; `rows`
 * are the rows' column numbers. At an edge the cell stays where it is; null
 * for a key the grid does not take, or an empty grid.
 */
export function gridStep(rows, { row, index }, key, { ctrl = false } = {}) {
  const last = rows.length - 1;
  if (last < 0 || !rows[row]?.length)
    return null;
  const col = rows[row][index];
  const vertical = (to) => (rows[to]?.length ? { row: to, index: nearestIndex(rows[to], col) } : { row, index });
  switch (key) {
  case 'ArrowUp':
    return vertical(Math.max(0, row - 1));
  case 'ArrowDown':
    return vertical(Math.min(last, row + 1));
  case 'ArrowLeft':
    return { row, index: Math.max(0, index - 1) };
  case 'ArrowRight':
    return { row, index: Math.min(rows[row].length - 1, index + 1) };
  case 'Home':
    return ctrl ? { row: 0, index: 0 } : { row, index: 0 };
  case 'End':
    return ctrl ? { row: last, index: Math.max(0, rows[last].length - 1) } : { row, index: rows[row].length - 1 };
  default:
    return null;
  }
}

// ---- the page ----------------------------------------------------------------

/**
 * Makes `root` (whose children are the rows) one Tab stop; `cells` is the
 * selector of the controls in a row. Call refresh() after the rows are
 * redrawn. Gives {refresh, focus}: focus() puts the focus on the grid's stop.
 */
export function rovingGrid(root, { cells, rows = () => [...root.children] }) {
  // The cell focused last, by position, so it survives a redraw: {row, col}.
  let spot = { row: 0, col: 0 };

  const layout = () => rows().map((row) => [...row.querySelectorAll(cells)]);
  const columnsOf = (grid) => grid.map((row) => row.map((node) => Number(node.dataset.col)));

  function find(node) {
    const grid = layout();
    for (const [row, nodes] of grid.entries()) {
      const index = nodes.indexOf(node);
      if (index >= 0)
        return { grid, row, index };
    }
    return { grid, row: -1, index: -1 };
  }

  function stopOf(grid) {
    const row = grid[Math.min(spot.row, grid.length - 1)] ?? [];
    return row[nearestIndex(row.map((node) => Number(node.dataset.col)), spot.col)] ?? null;
  }

  function refresh() {
    const grid = layout();
    const stop = stopOf(grid);
    for (const node of grid.flat())
      node.tabIndex = node === stop ? 0 : -1;
    return stop;
  }

  root.addEventListener('focusin', (event) => {
    const { grid, row, index } = find(event.target);
    if (row < 0)
      return;
    spot = { row, col: Number(grid[row][index].dataset.col) };
    refresh();
  });

  root.addEventListener('keydown', (event) => {
    if (event.altKey || event.metaKey || event.shiftKey)
      return;
    const { grid, row, index } = find(event.target);
    if (row < 0)
      return;
    const next = gridStep(columnsOf(grid), { row, index }, event.key, { ctrl: event.ctrlKey });
    if (!next)
      return;
    event.preventDefault();
    grid[next.row][next.index].focus();
  });

  return {
    refresh,
    focus() {
      refresh()?.focus();
    },
  };
}
