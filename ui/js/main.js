// The page's entry: registers the views (and the sections with modules of
// their own: the Game view's save manager, the Install tab's cards) and starts the page.
import controls from './controls.js';
import game from './game.js';
import graphics from './graphics.js';
import home from './home.js';
import installCopy from './install-copy.js';
import installPrereqs from './install-prereqs.js';
import installRun from './install-run.js';
import keptAside from './kept-aside.js';
import maintenance from './maintenance.js';
import padDialogs from './pad-dialogs.js';
import padNav from './pad-nav.js';
import saves from './saves.js';
import updates from './updates.js';
import { registerView, start } from './shell.js';

const modules = [
  home, graphics, game, saves, controls, installPrereqs, installCopy, installRun, maintenance, updates, keptAside,
  padDialogs, padNav,
];
for (const view of modules)
  registerView(view);

start().catch((error) => console.error('start-up failed:', error));
