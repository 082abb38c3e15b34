// The Controls view (view-controls): the input map table and tester, and the
// mouse, vibration and button-icon settings.
// Hooks: see shell.js.

export default { name: 'controls' };
