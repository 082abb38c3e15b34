// The Game view (view-game): languages, patches, texture packs, trophies,
// audio, the install folder and the saves with their backups.
// Hooks: see shell.js.

export default { name: 'game' };
