// The Home view (view-home): the game, Play and Stop, the message line, the
// update notice, quick settings, the last save and the status card.
// Hooks: see shell.js.

export default { name: 'home' };
