// The page's entry: registers the views (and the Game view's save manager) and starts the page.
import advancedInstall from './advanced-install.js';
import controls from './controls.js';
import game from './game.js';
import graphics from './graphics.js';
import home from './home.js';
import keptAside from './kept-aside.js';
import maintenance from './maintenance.js';
import padDialogs from './pad-dialogs.js';
import padNav from './pad-nav.js';
import saves from './saves.js';
import updates from './updates.js';
import { registerView, start } from './shell.js';

for (const view of [home, graphics, game, saves, controls, advancedInstall, maintenance, updates, keptAside, padDialogs, padNav])
  registerView(view);

start().catch((error) => console.error('start-up failed:', error));
