import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openLauncher } from './harness.js';

test('an unknown command rejects with the bridge\'s text', async (t) => {
  const { page, close } = await openLauncher();
  t.after(close);
  const outcome = await page.evaluate(async () => {
    const { invoke } = await import('/js/bridge.js');
    return invoke('no_such_command', {}).then(
      (value) => ({ value }),
      (error) => ({ name: error.name, message: error.message }),
    );
  });
  assert.deepEqual(outcome, { name: 'BridgeError', message: 'unknown command: no_such_command' });
});

test('a confirmation is true only when its OK button is pressed', async (t) => {
  const { page, bridge, calls, close } = await openLauncher();
  t.after(close);
  const confirm = () =>
    page.evaluate(async () => {
      const { confirmDialog } = await import('/js/bridge.js');
      return confirmDialog('Add the game to Steam?', { title: 'Steam', okLabel: 'Add', cancelLabel: 'Cancel' });
    });

  for (const [pressed, want] of [['Add', true], ['Cancel', false], [null, false]]) {
    await bridge.queueDialog(pressed);
    assert.equal(await confirm(), want, `pressed ${pressed}`);
  }
  const [asked] = await calls('dialog_message');
  assert.deepEqual(asked.args,
    { message: 'Add the game to Steam?', title: 'Steam', kind: 'info', buttons: ['Add', 'Cancel'], lang: 'pt-BR' });
});
