import assert from 'node:assert/strict';
import { access, copyFile, mkdir, readdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { ARTIFACTS, openStopping } from './harness.js';

// One Steam account with no list yet (the tests run a packaged app with the stand-in port installed).
async function steamAccount(home) {
  await mkdir(path.join(home, '.local/share/Steam/userdata/111/config'), { recursive: true });
}

const listFile = (home) => path.join(home, '.local/share/Steam/userdata/111/config/shortcuts.vdf');
const exists = (file) => access(file).then(() => true, () => false);

function message(page, pattern) {
  return page.waitForFunction((source) => new RegExp(source).test(document.getElementById('home-msg').textContent),
    pattern.source);
}

async function shown(page, add, remove) {
  await page.waitForFunction(([a, r]) => {
    const visible = (id) => !document.getElementById(id).classList.contains('hidden');
    return visible('steam-add') === a && visible('steam-remove') === r &&
      !document.getElementById('steam-add').disabled;
  }, [add, remove]);
}

test('Home shows Add to Steam, then Remove once the game is in Steam', async (t) => {
  const { page, bridge, calls, errors } = await openStopping(t, { preset: 'installed', packaged: true, prepare: steamAccount });
  await shown(page, true, false);

  await bridge.queueDialog('Add to Steam');
  await page.click('#steam-add');
  await message(page, /^Added to Steam \(1 account\)\. Open Steam/);
  await shown(page, false, true);
  const [asked] = await calls('dialog_message');
  assert.match(asked.args.message, /every Steam account on this computer/);
  assert.equal(await exists(listFile(bridge.home)), true);
  assert.equal(await exists(path.join(bridge.dataRoot, 'steam/play-vesperun')), true);
  await mkdir(ARTIFACTS, { recursive: true });
  await page.mouse.move(0, 0);
  await page.screenshot({ path: path.join(ARTIFACTS, 'home-steam-added.png'), animations: 'disabled' });
  // The five images Steam shows, kept to be looked at, and beside them the
  // record of what the launcher wrote.
  const grid = path.join(path.dirname(listFile(bridge.home)), 'grid');
  const files = (await readdir(grid)).sort();
  assert.equal(files[0], '.vesperun1-art.sha256');
  const images = files.slice(1);
  assert.equal(images.length, 5);
  for (const name of images)
    await copyFile(path.join(grid, name), path.join(ARTIFACTS, `steam-${name.replace(/^\d+/, 'art')}`));

  await page.click('#steam-remove');
  await message(page, /^Removed from Steam, with its art\.$/);
  await shown(page, true, false);
  assert.equal(await exists(path.join(bridge.dataRoot, 'steam/play-vesperun')), false);
  assert.deepEqual(errors, []);
});

test('with Steam open, Add offers to quit it and waits until it has closed', async (t) => {
  const running = (home) => path.join(home, 'steam-running');
  const { page, bridge, calls, errors } = await openStopping(t, {
    preset: 'installed',
    packaged: true,
    prepare: async (home) => {
      await writeFile(running(home), '');
      await steamAccount(home);
    },
    fakes: {
      // The Steam client runs while the marker file is there; "steam -shutdown" ends it.
      pgrep: '[ "$2" = steam ] && [ -e "$HOME/steam-running" ] && exit 0\nexit 1',
      steam: '[ "$1" = -shutdown ] && rm -f "$HOME/steam-running"',
    },
  });
  await shown(page, true, false);

  // Declined: nothing is added.
  await bridge.queueDialog('Add to Steam');
  await bridge.queueDialog('Cancel');
  await page.click('#steam-add');
  await message(page, /^Steam is open: quit it first/);
  await shown(page, true, false);
  assert.equal((await calls('steam_add')).length, 0);
  assert.equal(await exists(running(bridge.home)), true);

  // Accepted: Steam is asked to quit, and the entry is added once it has.
  await bridge.queueDialog('Add to Steam');
  await bridge.queueDialog('Quit Steam');
  await page.click('#steam-add');
  await message(page, /^Waiting for Steam to close…$/);
  await message(page, /^Added to Steam \(1 account\)/);
  await shown(page, false, true);
  assert.equal((await calls('steam_quit')).length, 1);
  assert.equal(await exists(running(bridge.home)), false);
  assert.equal(await exists(listFile(bridge.home)), true);
  assert.deepEqual(errors, []);
});

test('with two accounts, the player picks where the game goes, and their own picture stays', async (t) => {
  const steamRoot = (home) => path.join(home, '.local/share/Steam');
  const config = (home, id) => path.join(steamRoot(home), 'userdata', id, 'config');
  const { page, bridge, calls, errors } = await openStopping(t, {
    preset: 'installed',
    packaged: true,
    prepare: async (home) => {
      await mkdir(config(home, '222'), { recursive: true });
      await mkdir(path.join(steamRoot(home), 'config'), { recursive: true });
      // 76561197960265839 is account 111's 64-bit Steam ID.
      await writeFile(path.join(steamRoot(home), 'config/loginusers.vdf'),
        '"users"\n{\n\t"76561197960265839"\n\t{\n\t\t"PersonaName"\t\t"Ana"\n\t}\n}\n');
      await steamAccount(home);
    },
  });
  await shown(page, true, false);
  await page.waitForSelector('#steam-accounts:not(.hidden) input[data-account="222"]');
  assert.deepEqual(await page.$$eval('#steam-accounts label', (labels) => labels.map((l) => l.textContent)),
    ['Ana (111)', '222']);
  await mkdir(ARTIFACTS, { recursive: true });
  await page.mouse.move(0, 0);
  await page.screenshot({ path: path.join(ARTIFACTS, 'home-steam-accounts.png'), animations: 'disabled' });

  // Nothing ticked: nothing to do.
  await page.uncheck('input[data-account="111"]');
  await page.uncheck('input[data-account="222"]');
  assert.equal(await page.$eval('#steam-add', (b) => b.disabled), true);
  await page.check('input[data-account="222"]');

  await bridge.queueDialog('Add to Steam');
  await page.click('#steam-add');
  await message(page, /^Added to Steam \(1 account\)/);
  const [asked] = await calls('dialog_message');
  assert.match(asked.args.message, /accounts you ticked \(222\)/);
  assert.deepEqual((await calls('steam_add'))[0].args, { accounts: ['222'] });
  assert.equal(await exists(listFile(bridge.home)), false);
  assert.equal(await exists(path.join(config(bridge.home, '222'), 'shortcuts.vdf')), true);

  // The player puts their own portrait in place of ours: Add leaves it and says so, Remove too.
  const grid = path.join(config(bridge.home, '222'), 'grid');
  const portrait = (await readdir(grid)).find((name) => /^\d+p\.png$/.test(name));
  await writeFile(path.join(grid, portrait), 'my own picture');
  await shown(page, true, true);
  await bridge.queueDialog('Add to Steam');
  await page.click('#steam-add');
  await message(page, new RegExp(`Your own pictures were left as they are: ${portrait.replace('.', '\\.')} \\(account 222\\)\\.$`));
  await shown(page, true, true);
  await page.click('#steam-remove');
  await message(page, /^Removed from Steam, with its art\.$/);
  assert.deepEqual(await readdir(grid), [portrait]);
  assert.equal(await readFile(path.join(grid, portrait), 'utf8'), 'my own picture');
  assert.deepEqual(errors, []);
});
