// The notice that a file the launcher could not read was kept aside before a
// save wrote over it: which file, under what name, and a way to show it.
import { listen } from './bridge.js';
import { byId, el, show } from './dom.js';
import { reveal, t } from './shell.js';

// The notice's own state; no other module reads it.
const notice = {
  kept: [], // files kept aside since the page started, oldest first, until the player closes the notice
};

function fileName(path) {
  return path.split(/[\\/]/).pop();
}

function draw() {
  const list = byId('kept-aside-list');
  list.replaceChildren(...notice.kept.map((entry) => {
    const line = el('li', {},
      el('span', { text: t('kept.body', { file: fileName(entry.file), kept: fileName(entry.kept) }) }));
    line.append(el('button', {
      type: 'button',
      class: 'btn',
      text: t('kept.show'),
      onclick: () => reveal(entry.kept, (text) => line.append(el('span', { class: 'error-text', text }))),
    }));
    return line;
  }));
  show(byId('kept-aside'), notice.kept.length > 0);
}

function onKept(payload) {
  if (!payload?.kept || notice.kept.some((entry) => entry.kept === payload.kept))
    return;
  notice.kept.push({ file: String(payload.file ?? ''), kept: String(payload.kept) });
  draw();
}

function bindView() {
  listen('file-kept-aside', onKept);
  byId('kept-aside-ok').addEventListener('click', () => {
    notice.kept = [];
    draw();
  });
}

export default {
  name: 'kept-aside',
  bind: bindView,
  redraw: draw,
};
