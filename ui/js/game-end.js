// How the game's end is put into words: the "game-exit" event on Home and
// the findings about a debug session's end in its analysis. The core names a
// signal by its POSIX name (numbers differ between hosts); the page words it.

// The signals whose names the dictionary words ("signal.SIGSEGV").
const WORDED = new Set([
  'SIGSEGV', 'SIGBUS', 'SIGABRT', 'SIGILL', 'SIGFPE', 'SIGTRAP', 'SIGSYS',
  'SIGKILL', 'SIGTERM', 'SIGINT', 'SIGHUP', 'SIGQUIT', 'SIGPIPE',
]);

/** A signal in words ("segmentation fault"), else "signal 11", else "a signal". */
export function signalWords(t, name, number) {
  if (WORDED.has(name))
    return t(`signal.${name}`);
  if (Number.isInteger(number))
    return t('signal.number', { n: number });
  return t('signal.unknown');
}

/**
 * How the game ended, from the event's payload: {how: "stopped" | "crashed" |
 * "exited", code, signal: the signal in words or null}. A Stop the page asked
 * for counts as stopped even before the core says so; a bare number (an older
 * core) is an exit code.
 */
export function gameEnd(t, payload, stopAsked) {
  const end = typeof payload === 'number' ? { code: payload } : (payload ?? {});
  const code = end.code ?? -1;
  if (stopAsked || end.stopped === true)
    return { how: 'stopped', code, signal: null };
  if (end.signal !== null && end.signal !== undefined)
    return { how: 'crashed', code, signal: signalWords(t, end.signalName, end.signal) };
  return { how: 'exited', code, signal: null };
}

/**
 * How a debug session ended, from its report's `exit` detail ("signal=11",
 * "code=3") and `signalName`: the signal in words, or the exit code.
 */
export function sessionExitWords(t, exit, signalName) {
  const detail = String(exit ?? '');
  if (detail.startsWith('signal=')) {
    const number = Number(detail.slice('signal='.length));
    return signalWords(t, signalName, Number.isInteger(number) ? number : undefined);
  }
  if (detail.startsWith('code='))
    return t('report.exitCode', { code: detail.slice('code='.length) });
  return detail;
}

/**
 * The line of an analysis finding: a finding about the session's end is
 * worded by its kind; a finding in the log keeps the title the analysis gave.
 */
export function findingText(t, entry) {
  switch (entry.kind) {
    case 'exit-signal':
      return t('report.end.signal', { signal: signalWords(t, entry.signalName, entry.value) });
    case 'exit-code':
      return t('report.end.code', { code: entry.value });
    case 'crash-report':
      return t('report.end.crashReport');
    case 'stopped':
      return t('report.end.stopped');
    default:
      return entry.title ?? '';
  }
}
