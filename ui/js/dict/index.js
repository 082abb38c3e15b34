// The dictionary, in sections: each exports `en` and `ptBR`, tables from
// dotted keys to texts. A section holds exactly the keys of the prefixes (the
// part of a key before its first dot) that PREFIXES gives it, and each prefix
// belongs to one section: a new text goes to the section of its prefix, and a
// new prefix is given to one section here.
import * as controls from './controls.js';
import * as game from './game.js';
import * as home from './home.js';
import * as install from './install.js';
import * as maintenance from './maintenance.js';
import * as settings from './settings.js';
import * as shell from './shell.js';
import * as updates from './updates.js';

export const sections = { shell, home, settings, game, controls, install, maintenance, updates };

/** The key prefixes of each section. */
export const PREFIXES = {
  shell: ['nav', 'app', 'ui', 'page', 'tab', 'kept', 'chooser'],
  home: ['home', 'steam', 'signal', 'unsupported'],
  settings: ['settings', 'sec'],
  game: ['mods', 'trophies', 'saves'],
  controls: ['controls'],
  install: ['install', 'prereq', 'game', 'run', 'step', 'state'],
  maintenance: ['report', 'log', 'cat'],
  updates: ['update', 'sc'],
};
