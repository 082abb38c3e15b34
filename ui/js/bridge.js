// The page's only way to the launcher's core: commands, events and the
// native dialogs. Two transports, picked on first use: the loopback test
// bridge when the page's address carries a `token`, otherwise the native
// window's script message handler.
//
// A transport offers send(cmd, args) -> Promise<{ok, value} | {ok: false, error}>
// (never rejecting) and watch(name, deliver) to receive one event's payloads.

const UNKNOWN_COMMAND = 'unknown command: ';

/** A failed command; `message` is the core's error text, unchanged. */
export class BridgeError extends Error {
  constructor(message, command) {
    super(message);
    this.name = 'BridgeError';
    this.command = command;
  }
}

/** True when the core does not know the command (it ran nothing). */
export function isUnknownCommand(error) {
  return error instanceof BridgeError && error.message.startsWith(UNKNOWN_COMMAND);
}

/** The text to show for a failure of invoke(). */
export function errorText(error) {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The native window: calls go out as {id, cmd, args} through the script
 * message handler `vesperun`; the core answers through
 * `host.__vesperun.reply(id, answer)` (GTK) or as the JSON text the
 * handler's promise resolves with (macOS, a handler with reply), and pushes
 * events through `host.__vesperun.event(name, payload)`.
 */
function parseAnswer(text) {
  try {
    return JSON.parse(text);
  } catch (error) {
    return { ok: false, error: `the window's answer is not JSON: ${errorText(error)}` };
  }
}

export function nativeTransport(host) {
  const pending = new Map();
  const watchers = new Map();
  let nextId = 1;

  host.__vesperun = {
    reply(id, answer) {
      const settle = pending.get(id);
      if (!settle)
        return;
      pending.delete(id);
      settle(answer);
    },
    event(name, payload) {
      watchers.get(name)?.(payload);
    },
  };

  return {
    send(cmd, args, held = []) {
      return new Promise((resolve) => {
        const id = nextId++;
        pending.set(id, resolve);
        try {
          const sent = host.webkit.messageHandlers.vesperun.postMessage(JSON.stringify({ id, cmd, args, held }));
          // A handler without reply resolves with nothing; only an answer's text settles.
          sent?.then?.((text) => {
            if (typeof text === 'string')
              host.__vesperun.reply(id, parseAnswer(text));
          }, () => {});
        } catch (error) {
          pending.delete(id);
          resolve({ ok: false, error: errorText(error) });
        }
      });
    },
    watch(name, deliver) {
      watchers.set(name, deliver);
    },
  };
}

/** The loopback test bridge: POST /invoke for commands, server-sent events from /events. */
export function httpTransport(token) {
  let source = null;
  return {
    async send(cmd, args, held = []) {
      try {
        const response = await fetch('/invoke', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-Bridge-Token': token },
          body: JSON.stringify({ cmd, args, held }),
        });
        if (!response.ok)
          return { ok: false, error: `${response.status} ${await response.text()}` };
        return await response.json();
      } catch (error) {
        return { ok: false, error: errorText(error) };
      }
    },
    watch(name, deliver) {
      source ??= new EventSource(`/events?token=${encodeURIComponent(token)}`);
      source.addEventListener(name, (message) => deliver(JSON.parse(message.data)));
    },
  };
}

// The large pictures the core sent last (the status's icon and background),
// by id. Each call names them ("held"), and the core sends only a reference
// to one the page has: its answer has null where the picture stands, and
// "shared" says where ({path, id}); "fresh" says where each picture sent whole
// stands, so it is kept for the next call. A picture named by a call under
// way is not dropped before its answer is in.
export const KEPT_PICTURES = 6;

export function pictureStore(limit = KEPT_PICTURES) {
  const kept = new Map(); // id -> text, oldest first
  const inUse = new Map(); // id -> calls under way that named it

  // The newest `limit` pictures stay; an older one goes once no call under
  // way names it (so the limit may be passed for a while).
  function trim() {
    const older = kept.size - limit;
    let index = 0;
    for (const id of [...kept.keys()]) {
      if (index++ >= older)
        return;
      if (!inUse.has(id))
        kept.delete(id);
    }
  }

  function at(value, path) {
    let parent = null;
    let key = null;
    let node = value;
    for (const step of path) {
      if (node === null || typeof node !== 'object')
        return null;
      parent = node;
      key = step;
      node = node[step];
    }
    return parent ? { parent, key, node } : null;
  }

  return {
    /** The ids to name in a call; held until `release`. */
    hold() {
      const ids = [...kept.keys()];
      for (const id of ids)
        inUse.set(id, (inUse.get(id) ?? 0) + 1);
      return ids;
    },
    release(ids) {
      for (const id of ids) {
        const count = inUse.get(id) - 1;
        if (count > 0)
          inUse.set(id, count);
        else
          inUse.delete(id);
      }
      trim();
    },
    /** Puts the pictures back into an answer's value and keeps the new ones; false when one is missing. */
    complete(answer) {
      for (const { path, id } of answer.shared ?? []) {
        const place = at(answer, ['value', ...path]);
        if (!place || !kept.has(id))
          return false;
        const text = kept.get(id);
        kept.delete(id);
        kept.set(id, text);
        place.parent[place.key] = text;
      }
      for (const { path, id } of answer.fresh ?? []) {
        const place = at(answer, ['value', ...path]);
        if (typeof place?.node === 'string') {
          kept.delete(id);
          kept.set(id, place.node);
        }
      }
      trim();
      return true;
    },
  };
}

/** Commands and events over one transport. */
export function createBridge(transport) {
  const handlers = new Map();
  const pictures = pictureStore();

  async function invoke(cmd, args = {}) {
    const held = pictures.hold();
    let answer;
    try {
      answer = await transport.send(cmd, args, held);
      if (answer?.ok === true && !pictures.complete(answer))
        answer = { ok: false, error: 'the answer refers to a picture the page no longer has' };
    } finally {
      pictures.release(held);
    }
    if (answer?.ok === true)
      return answer.value ?? null;
    throw new BridgeError(String(answer?.error ?? 'the core gave no answer'), cmd);
  }

  function listen(name, handler) {
    let list = handlers.get(name);
    if (!list) {
      list = [];
      handlers.set(name, list);
      transport.watch(name, (payload) => {
        for (const each of list) {
          try {
            each(payload);
          } catch (error) {
            console.error(`handler of "${name}" failed:`, error);
          }
        }
      });
    }
    list.push(handler);
  }

  return { invoke, listen };
}

let bridge = null;

function current() {
  if (bridge)
    return bridge;
  const token = new URLSearchParams(window.location.search).get('token');
  bridge = createBridge(token ? httpTransport(token) : nativeTransport(window));
  return bridge;
}

/** Calls a command; resolves to its result, rejects with a BridgeError carrying the core's text. */
export function invoke(cmd, args = {}) {
  return current().invoke(cmd, args);
}

const early = new Map();

/**
 * Sends a command without arguments now, before the code that wants its
 * answer has loaded; that code collects it with takeEarly(cmd). A failure
 * waits there too, unreported until collected.
 */
export function sendEarly(cmd) {
  const answer = invoke(cmd);
  answer.catch(() => {});
  early.set(cmd, answer);
}

/** The answer of a command sent early, once; afterwards, or when it was not sent, a fresh call. */
export function takeEarly(cmd) {
  const answer = early.get(cmd);
  early.delete(cmd);
  return answer ?? invoke(cmd);
}

/** Calls handler(payload) for every event `name`; handlers run in the order they were added. */
export function listen(name, handler) {
  current().listen(name, handler);
}

// The page's language (the document's, set by the shell): native dialogs show their own buttons in it.
function pageLanguage() {
  return globalThis.document?.documentElement.lang ?? '';
}

// Dialogs the page answers itself, or null: see answerDialogsWith().
let ownDialogs = null;

/**
 * Lets the page answer some dialogs itself (a game controller never reaches a
 * native one): `confirm(question, {title, kind, okLabel, cancelLabel})` for
 * yes/no questions, `folder({title, defaultPath})` for folder pickers,
 * `file({title, defaultPath, extensions})` for a file to open and
 * `save({defaultPath, extensions})` for a file to write each give a promise of
 * the dialog's answer, or null to leave it to the window.
 */
export function answerDialogsWith(handler) {
  ownDialogs = handler;
}

/**
 * Open dialog; resolves to a path, a list of paths (`multiple`) or null when
 * cancelled. A single folder, or a single file of the filters' extensions,
 * may be chosen in the page (answerDialogsWith).
 */
export function openDialog({ directory = false, multiple = false, filters = [], title, defaultPath } = {}) {
  const extensions = filters.flatMap((filter) => filter.extensions ?? []);
  let own = null;
  if (directory && !multiple)
    own = ownDialogs?.folder?.({ title, defaultPath });
  else if (!directory && !multiple && extensions.length)
    own = ownDialogs?.file?.({ title, defaultPath, extensions });
  if (own)
    return own;
  return invoke('dialog_open', { directory, multiple, filters, title, defaultPath, lang: pageLanguage() });
}

/**
 * Save dialog; resolves to a full path or null when cancelled. One with
 * filters may be answered in the page (answerDialogsWith).
 */
export function saveDialog({ defaultPath, filters = [] } = {}) {
  const extensions = filters.flatMap((filter) => filter.extensions ?? []);
  const own = extensions.length ? ownDialogs?.save?.({ defaultPath, extensions }) : null;
  if (own)
    return own;
  return invoke('dialog_save', { defaultPath, filters, lang: pageLanguage() });
}

/** Native message box; resolves to the label of the button pressed. */
export function messageDialog(message, { title = '', kind = 'info', buttons = ['OK'] } = {}) {
  return invoke('dialog_message', { message, title, kind, buttons, lang: pageLanguage() });
}

/** The buttons of a confirmation and the label that means yes. */
export function confirmButtons({ okLabel, cancelLabel } = {}) {
  const ok = okLabel ?? 'Yes';
  return { buttons: [ok, cancelLabel ?? 'No'], ok };
}

/**
 * Asks a yes/no question; true exactly when the OK button was pressed. The
 * page may ask it in a box of its own (answerDialogsWith).
 */
export async function confirmDialog(question, { title = '', kind = 'info', okLabel, cancelLabel } = {}) {
  const own = ownDialogs?.confirm?.(question, { title, kind, okLabel, cancelLabel });
  if (own)
    return own;
  const { buttons, ok } = confirmButtons({ okLabel, cancelLabel });
  const pressed = await messageDialog(question, { title, kind, buttons });
  return pressed === ok;
}

/** Puts text on the system clipboard. */
export function copyText(text) {
  return invoke('clipboard_write', { text });
}
