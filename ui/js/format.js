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

// A backup id: "{UTC stamp YYYYMMDD-HHMMSS}-{side}-{reason}", with "-2", "-3" … when the name was taken.
const BACKUP_ID = /^(\d{4,})(\d\d)(\d\d)-(\d\d)(\d\d)(\d\d)-(?:port|rpcs3)-([a-z-]+?)(?:-\d+)?$/;

/** "20261214-091248-port-manual" -> {created: seconds since the epoch, reason: "manual"}; null for another text. */
export function parseBackupId(id) {
  const m = BACKUP_ID.exec(String(id));
  if (!m)
    return null;
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number);
  return { created: Date.UTC(year, month - 1, day, hour, minute, second) / 1000, reason: m[7] };
}
