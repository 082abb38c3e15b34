// The other Advanced tabs: Updates (tab-updates), Game log (tab-log), Debug
// mode (tab-diagnostics) and Environment (tab-env).
// Hooks: see shell.js.

export default { name: 'maintenance' };
