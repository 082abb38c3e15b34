// The Graphics and Performance views (view-graphics, view-performance): the
// settings controls that shape how the game looks and runs.
// Hooks: see shell.js.

export default { name: 'graphics' };
