// What the prerequisite card shows of a Prereqs report: each item's title,
// detail and path (the build script's English messages turned into dictionary
// texts), the order of the list, the summary pill and the fix button.
// Pure logic; texts come through the `t(key, params)` given by the caller.

const DISK = /^need ~(.+?)( \(game data cloned, no copy\))?, (.+?) free on (.+?)(; the game needs ~3 GB free to boot)?$/;

// The first pattern that matches a message decides its detail and path.
// `detail(match, t)` gives the text; `path` is the group holding a path.
// A message no pattern knows is shown as the script wrote it.
export const MESSAGES = [
  {
    re: /^(\S+) (\S+) (\S+): the stand-in port builds here; the real one needs macOS on Apple Silicon$/,
    detail: (m, t) => t('prereq.msg.hostStandIn', { os: m[1], v: m[2], arch: m[3] }),
  },
  {
    re: /^(.+?) not found \((?:macOS: )?(brew install [^)]+)\); the stand-in build doesn't use it$/,
    detail: (m, t) => t('prereq.msg.notFoundStandIn', { what: m[1], cmd: m[2] }),
  },
  {
    re: /^Python (\S+) \((.+)\) is too old: 3\.10 or newer needed/,
    detail: (m, t) => t('prereq.msg.pythonOld', { v: m[1] }),
    path: 2,
  },
  { re: /^Python (\S+) \((\/.+)\)$/, detail: (m) => `Python ${m[1]}`, path: 2 },
  { re: /^(\/.+) \(will be created\)$/, detail: (m, t) => t('prereq.msg.willCreate'), path: 1 },
  { re: /^(\/.+) \(version unknown\)$/, detail: (m, t) => t('prereq.msg.versionUnknown'), path: 1 },
  { re: /^(\/.+): not writable$/, detail: (m, t) => t('prereq.msg.notWritable'), path: 1 },
  { re: /^(.+): free space unknown \((.+)\)$/, detail: (m, t) => t('prereq.msg.freeUnknown', { e: m[2] }), path: 1 },
  { re: /^(\/.+) has no PARAM\.SFO/, detail: (m, t) => t('prereq.msg.noParamSfo'), path: 1 },
  { re: /^(\/.+) is a file: /, detail: (m, t) => t('prereq.msg.isFile'), path: 1 },
  { re: /^(\/.+): its PARAM\.SFO can't be read$/, detail: (m, t) => t('prereq.msg.sfoUnreadable'), path: 1 },
  { re: /^(\/.+) is the disc release \((\w+)\)/, detail: (m, t) => t('prereq.msg.discRelease', { id: m[2] }), path: 1 },
  { re: /^(\/.+) is (.+), not Vesperun \w+$/, detail: (m, t) => t('prereq.msg.otherGame', { id: m[2] }), path: 1 },
  { re: /^(\/.+) has no USRDIR\/EBOOT\.BIN/, detail: (m, t) => t('prereq.msg.incomplete'), path: 1 },
  { re: /^[\w-]+: missing$/, detail: (m, t) => t('prereq.msg.missing') },
  { re: /^existing venv (.+)$/, detail: (m, t) => t('prereq.msg.venvExisting'), path: 1 },
  {
    re: /^(.+?) not found \((?:macOS: )?(brew install [^)]+)\)$/,
    detail: (m, t) => t('prereq.msg.notFoundBrew', { what: m[1], cmd: m[2] }),
  },
  { re: /^(.+): 3\.20 or newer needed$/, detail: (m, t) => t('prereq.msg.cmakeOld', { v: m[1] }) },
  { re: /^Xcode Command Line Tools not installed/, detail: (m, t) => t('prereq.msg.cltMissing') },
  { re: /^no C\/C\+\+ compiler/, detail: (m, t) => t('prereq.msg.noCompiler') },
  { re: /^git found$/, detail: (m, t) => t('prereq.msg.found') },
  { re: /^git not found/, detail: (m, t) => t('prereq.msg.gitMissing') },
  { re: /^pass --firmware/, detail: (m, t) => t('prereq.msg.firmwareNone') },
  {
    re: /^PS3 firmware not found: no (.+) in (.+) \(or its sys\/external\)$/,
    detail: (m, t) => t('prereq.msg.firmwareNotIn', { files: m[1] }),
    path: 2,
  },
  {
    re: /^(.+): firmware (\S+) \(tested: ([^;]+);.*\)$/,
    detail: (m, t) => t('prereq.msg.firmwareOther', { v: m[2], tested: m[3] }),
    path: 1,
  },
  {
    re: /^(.+): firmware (\S+), extracted in the "pup" step$/,
    detail: (m, t) => t('prereq.msg.firmwarePup', { v: m[2] }),
    path: 1,
  },
  { re: /^(.+): no dev_flash packages in it$/, detail: (m, t) => t('prereq.msg.firmwareEmpty'), path: 1 },
  { re: /^(.+) \(patched\)$/, detail: (m, t) => t('prereq.msg.toolkitPatched'), path: 1 },
  { re: /^(.+) \(patch not detected: .*\)$/, detail: (m, t) => t('prereq.msg.toolkitAhead'), path: 1 },
  { re: /^(.+) is not a ps3recomp checkout$/, detail: (m, t) => t('prereq.msg.toolkitNot'), path: 1 },
  { re: /^(\/.+): not found$/, detail: (m, t) => t('prereq.msg.notFoundAt'), path: 1 },
  { re: /^macOS (\S+) arm64$/, detail: (m, t) => t('prereq.msg.hostOk', { v: m[1] }) },
  {
    re: /^macOS (\S*) (\S+): only macOS on Apple Silicon is tested$/,
    detail: (m, t) => t('prereq.msg.hostUntested', { v: m[1], arch: m[2] }),
  },
  // A found program, a game folder: the path, then what it is (version texts, names).
  { re: /^(\/[^:]+): (.+)$/, detail: (m) => m[2], path: 1 },
  { re: /^(\/\S.*?) \(([^()]+)\)$/, detail: (m) => m[2], path: 1 },
  { re: /^(\/\S.*)$/, detail: () => '', path: 1 },
];

/** Hints shown under failing items. */
export const HINTS = {
  'xcode-clt': 'prereq.hint.clt',
  disk: 'prereq.hint.disk',
  firmware: 'prereq.hint.firmware',
};

function diskDetail(message, t) {
  const m = DISK.exec(message);
  if (!m)
    return null;
  let detail = t('prereq.msg.diskNeedFree', { need: m[1], free: m[3] });
  if (m[2])
    detail += ` ${t('prereq.msg.diskCloned')}`;
  if (m[5])
    detail += `. ${t('prereq.msg.diskBoot')}`;
  return { detail, path: m[4] };
}

/** An item's detail text and path (or null) for its message. */
export function mapMessage(name, message, t) {
  const disk = name === 'disk' ? diskDetail(message, t) : null;
  if (disk)
    return disk;
  for (const { re, detail, path } of MESSAGES) {
    const m = re.exec(message);
    if (m)
      return { detail: detail(m, t), path: path ? m[path] : null };
  }
  return { detail: message, path: null };
}

/** The item's title: its dictionary name when there is one, else the name itself. */
export function itemTitle(name, t) {
  const key = `prereq.name.${name}`;
  const text = t(key);
  return text === key ? name : text;
}

/** Everything an entry of the list shows, texts included. */
export function mapItem(item, t) {
  const { detail, path } = mapMessage(item.name, item.message ?? '', t);
  const failing = item.level === 'fail';
  return {
    level: item.level,
    name: item.name,
    title: itemTitle(item.name, t),
    detail,
    path,
    hint: failing && Object.hasOwn(HINTS, item.name) ? t(HINTS[item.name]) : '',
  };
}

/** Failing items first, then warnings, then the rest, each group in report order. */
export function orderItems(items) {
  const rank = (item) => (item.level === 'fail' ? 0 : item.level === 'warn' ? 1 : 2);
  return items
    .map((item, index) => ({ item, index }))
    .sort((a, b) => rank(a.item) - rank(b.item) || a.index - b.index)
    .map(({ item }) => item);
}

/** The summary pill: {text, style} with style "bad", "warn" or "", or null without a usable report. */
export function summaryPill(report, t) {
  if (!report || report.supported === false)
    return null;
  const checks = report.checks ?? [];
  const failing = checks.filter((item) => item.level === 'fail').length;
  const warnings = checks.filter((item) => item.level === 'warn').length;
  if (failing > 0)
    return { text: t('prereq.missingN', { n: failing }), style: 'bad' };
  if (report.ok) {
    if (warnings > 0)
      return { text: t('prereq.readyWarnings', { n: warnings }), style: 'warn' };
    return { text: t('prereq.allOk'), style: '' };
  }
  // Not ok with nothing failing: the check itself did not run.
  return { text: t('prereq.missingN', { n: 1 }), style: warnings === 0 ? 'bad' : 'warn' };
}

/**
 * The fix button: whether it shows, and its label. Without the Command Line
 * Tools a click runs Apple's installer (Homebrew needs them too), so the label
 * says that, whether or not Homebrew is there.
 */
export function fixButton(report, t) {
  if (!report || report.supported === false)
    return { shown: false, text: '' };
  const missing = report.brewMissing ?? [];
  if (report.clt === false)
    return { shown: true, text: t('prereq.installClt') };
  const shown = missing.length > 0 && Boolean(report.homebrew);
  return { shown, text: shown ? t('prereq.fixBrew', { pkgs: missing.join(' ') }) : '' };
}

/** Whether the "Homebrew is not installed" notice shows. */
export function needsBrew(report) {
  return Boolean(report && report.supported !== false && (report.brewMissing ?? []).length > 0 && !report.homebrew);
}
