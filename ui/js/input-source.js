// Which hand drove the page last: the game controller, or the mouse and
// keyboard. Dialogs follow it: a pad gets the page's own boxes, which it can
// reach, the mouse and keyboard the window's native ones.

let last = 'pointer';

/** A pad button was pressed. */
export function notePad() {
  last = 'pad';
}

/** A key or a mouse button was pressed. */
export function notePointer() {
  last = 'pointer';
}

/** Whether the last input came from the game controller. */
export function padInUse() {
  return last === 'pad';
}
