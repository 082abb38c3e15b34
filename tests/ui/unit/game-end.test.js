import { describe, expect, test } from 'vitest';
import { findingText, gameEnd, signalWords } from '../../../ui/js/game-end.js';
import { translate } from '../../../ui/js/i18n.js';

const words = (lang) => (key, params) => translate(lang, key, params);

describe('the end of a game', () => {
  test.each([
    ['en', 'SIGSEGV', 11, 'segmentation fault'],
    ['pt-BR', 'SIGSEGV', 11, 'falha de segmentação'],
    ['pt-BR', 'SIGABRT', 6, 'abortado'],
    // A name the page has no words for, and no name at all, fall back to the number.
    ['en', 'SIGUSR1', 10, 'signal 10'],
    ['pt-BR', null, 40, 'sinal 40'],
    ['en', null, undefined, 'a signal'],
  ])('%s %s (%s) is "%s"', (lang, name, number, want) => {
    expect(signalWords(words(lang), name, number)).toBe(want);
  });

  test.each([
    [{ code: 0, signal: null, stopped: false }, false, { how: 'exited', code: 0, signal: null }],
    [{ code: -1, signal: 11, signalName: 'SIGSEGV', stopped: false }, false,
      { how: 'crashed', code: -1, signal: 'segmentation fault' }],
    // The player's Stop ends the game by a signal too: no crash.
    [{ code: -1, signal: 15, signalName: 'SIGTERM', stopped: true }, false, { how: 'stopped', code: -1, signal: null }],
    [{ code: -1, signal: 15, signalName: 'SIGTERM', stopped: false }, true, { how: 'stopped', code: -1, signal: null }],
    [3, false, { how: 'exited', code: 3, signal: null }],
    [null, false, { how: 'exited', code: -1, signal: null }],
  ])('%o, stop asked %s', (payload, stopAsked, want) => {
    expect(gameEnd(words('en'), payload, stopAsked)).toEqual(want);
  });
});

describe('findings of an analysis', () => {
  const title = 'the game was ended by signal 15';
  test.each([
    ['pt-BR', { kind: 'exit-signal', value: 11, signalName: 'SIGSEGV', title }, 'o jogo teve uma falha: falha de segmentação'],
    ['en', { kind: 'exit-signal', value: 11, signalName: 'SIGSEGV', title }, 'the game crashed: segmentation fault'],
    ['pt-BR', { kind: 'exit-code', value: 3, signalName: null, title }, 'o jogo fechou com o código 3'],
    ['pt-BR', { kind: 'crash-report', value: null, signalName: null, title }, 'um relatório de falha foi encontrado'],
    ['pt-BR', { kind: 'stopped', value: 15, signalName: 'SIGTERM', title }, 'a sessão foi encerrada com Parar, não por uma falha'],
    ['en', { kind: 'stopped', value: 15, signalName: 'SIGTERM', title }, 'the session was ended with Stop, not by a crash'],
    // A finding in the log keeps its title, in any language; an older core sends no kind.
    ['pt-BR', { kind: '', title: 'SPU thread N failed' }, 'SPU thread N failed'],
    ['pt-BR', { title: 'SPU thread N failed' }, 'SPU thread N failed'],
  ])('%s %o', (lang, entry, want) => {
    expect(findingText(words(lang), entry)).toBe(want);
  });
});
