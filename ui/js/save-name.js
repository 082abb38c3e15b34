// The file name of the page's own save dialog (pad-dialogs.js): where it
// opens, what a typed name becomes, which names it refuses, and whether the
// name is taken in the folder listed. Free of the DOM, so vitest checks it.
//
// A name always ends in one of the dialog's extensions and never begins with
// a dot, so the folder's listing (list_folders, which lists the files of those
// extensions and leaves hidden ones out) shows every file it could replace.

/** Where a save dialog opens: {folder, name} of `defaultPath`; folder null (the home folder) for a bare name. */
export function saveStart(defaultPath) {
  const path = String(defaultPath ?? '');
  const cut = path.lastIndexOf('/');
  if (cut < 0)
    return { folder: null, name: path };
  return { folder: cut === 0 ? '/' : path.slice(0, cut), name: path.slice(cut + 1) };
}

/** What is wrong with a typed name, as a dictionary key; null when nothing is. */
export function nameProblem(typed) {
  const name = String(typed ?? '').trim();
  if (!name)
    return 'chooser.nameEmpty';
  if (name.includes('/'))
    return 'chooser.nameSlash';
  if (name.startsWith('.'))
    return 'chooser.nameDot';
  return null;
}

/** The file name a typed one stands for: trimmed, with the first extension added when it has none of them. */
export function savedName(typed, extensions) {
  const name = String(typed ?? '').trim();
  const lower = name.toLowerCase();
  if (!extensions.length || extensions.some((extension) => lower.endsWith(`.${extension.toLowerCase()}`)))
    return name;
  return `${name}.${extensions[0]}`;
}

/**
 * What already bears `name` in a folder's listing ({folders, files}): {kind,
 * name} with kind "file" or "folder", or null. Letter case aside, as some
 * disks do not tell "A.zip" from "a.zip"; the name as typed first.
 */
export function takenBy(listing, name) {
  const lower = name.toLowerCase();
  const pick = (names) => names.find((each) => each === name) ?? names.find((each) => each.toLowerCase() === lower);
  const file = pick(listing?.files ?? []);
  if (file !== undefined)
    return { kind: 'file', name: file };
  const folder = pick(listing?.folders ?? []);
  return folder === undefined ? null : { kind: 'folder', name: folder };
}
