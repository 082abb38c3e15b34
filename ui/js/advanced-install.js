// The Install tab of the Advanced view (tab-install): prerequisites, the
// user's copy of the game, and the build run with its progress.
// Hooks: see shell.js.

export default { name: 'advanced-install' };
