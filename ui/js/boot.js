// The page's first module. It asks the core the start-up questions at once,
// so that the answers are on their way while the views' modules load (they
// take the longest part of the page's start), then loads the page.
import { sendEarly } from './bridge.js';

sendEarly('get_settings');
sendEarly('get_status');
sendEarly('take_play_request');

import('./main.js').catch((error) => {
  // Show what there is rather than an empty window.
  document.documentElement.classList.remove('starting');
  console.error('the page failed to load:', error);
});
