// How numbers, dates and paths are shown.

const UNITS = ['B', 'KB', 'MB', 'GB'];

/** 512 -> "512 B", 1536 -> "1.5 KB", 10240 -> "10 KB"; GB is the largest unit. */
export function formatBytes(bytes) {
  let value = Number(bytes);
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit++;
  }
  const digits = unit > 0 && value < 10 ? 1 : 0;
  return `${value.toFixed(digits)} ${UNITS[unit]}`;
}

/** Seconds since the epoch as local date and time in the page's language; empty for 0 or nothing. */
export function formatDate(seconds, lang) {
  if (!seconds)
    return '';
  return new Date(seconds * 1000).toLocaleString(lang === 'en' ? 'en' : 'pt-BR');
}

// The user's own folder: /Users/NAME on macOS, /home/NAME on Linux.
const HOME_PREFIX = /^\/(?:Users|home)\/[^/]+(?=\/|$)/;

/** "/Users/ana/Games" -> "~/Games". */
export function shortenPath(path) {
  return String(path).replace(HOME_PREFIX, '~');
}
