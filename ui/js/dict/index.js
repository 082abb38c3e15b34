// The dictionary, one section per part of the page. Each section exports
// `en` and `ptBR`, tables from dotted keys to texts; a view that brings its
// own texts adds its section here. A key lives in exactly one section.
import * as controls from './controls.js';
import * as game from './game.js';
import * as graphics from './graphics.js';
import * as home from './home.js';
import * as install from './install.js';
import * as maintenance from './maintenance.js';
import * as shell from './shell.js';

export const sections = { shell, home, graphics, game, controls, install, maintenance };
