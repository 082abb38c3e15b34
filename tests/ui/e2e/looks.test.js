// What every view looks like at the window's usual and smallest sizes, in
// both languages: screenshots to look at (test-artifacts/views/), nothing
// that crosses its card or the window at 880 × 600, one row of Advanced tabs,
// and text colours that read at 4.5:1 (3:1 for large text) on what is behind them.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { ARTIFACTS, openLauncher } from './harness.js';

// The window's two sizes, and the first at 200 % zoom (half the room in the
// page's own pixels), whose pictures are looked at, not measured.
const SIZES = [[1100, 740], [880, 600], [550, 370]];
const PLACES = ['home', 'graphics', 'performance', 'game', 'controls',
  'advanced:install', 'advanced:updates', 'advanced:log', 'advanced:diagnostics', 'advanced:env'];

async function goTo(page, place) {
  const [view, tab] = place.split(':');
  await page.click(`.nav-btn[data-view="${view}"]`);
  if (tab)
    await page.click(`[data-tab="${tab}"]`);
  // Views and tabs fade in; a picture or a measure is taken once they stand.
  await page.evaluate(() => Promise.all(document.getAnimations()
    .filter((animation) => animation.effect?.getTiming().iterations !== Infinity)
    .map((animation) => animation.finished)));
}

/** Screenshots of the whole view, one window height at a time. */
async function shoot(page, dir, name, height) {
  const total = await page.evaluate(() => document.getElementById('main').scrollHeight);
  for (let y = 0, part = 0; y < total; y += height - 60, part++) {
    await page.evaluate((top) => { document.getElementById('main').scrollTop = top; }, y);
    await page.screenshot({ path: path.join(dir, `${name}-${part}.png`) });
  }
  await page.evaluate(() => { document.getElementById('main').scrollTop = 0; });
}

/**
 * Everything of the active view that crosses the window, its card or its own
 * box, or wraps where it should stand on one line. Runs in the page.
 */
function layoutProblems() {
  const problems = [];
  const view = document.querySelector('main > .view.active');
  const main = document.getElementById('main');
  const name = (node) => `${node.tagName.toLowerCase()}${node.id ? `#${node.id}` : ''}` +
    `${node.className && typeof node.className === 'string' ? `.${node.className.trim().split(/\s+/).join('.')}` : ''}` +
    ` "${(node.textContent ?? '').trim().slice(0, 30)}"`;
  const visible = (node) => node.getClientRects().length > 0 && getComputedStyle(node).visibility !== 'hidden';
  // Boxes that scroll on purpose (logs, lists) may hold wider content.
  const scrolls = (node) => node.closest('pre, .log-box, textarea') !== null;

  if (main.scrollWidth > main.clientWidth + 1)
    problems.push(`the main area scrolls sideways (${main.scrollWidth} > ${main.clientWidth})`);
  const right = main.getBoundingClientRect().right;
  for (const node of view.querySelectorAll('*')) {
    if (!visible(node) || scrolls(node) || node instanceof SVGElement)
      continue;
    const box = node.getBoundingClientRect();
    if (box.width === 0)
      continue;
    if (box.right > right + 1)
      problems.push(`${name(node)} crosses the window's edge`);
    const card = node.parentElement?.closest('.card, .hero, .slot-card, .banner');
    if (card) {
      const edge = card.getBoundingClientRect();
      if (box.right > edge.right + 1 || box.left < edge.left - 1)
        problems.push(`${name(node)} crosses its card's edge`);
    }
    const style = getComputedStyle(node);
    // (A text field scrolls its value on purpose; a select is measured below.)
    const field = ['SELECT', 'INPUT', 'TEXTAREA'].includes(node.tagName);
    if (!field && ['hidden', 'clip'].includes(style.overflowX) && node.scrollWidth > node.clientWidth + 1)
      problems.push(`${name(node)} clips its content`);
  }

  // Buttons, tabs, pills and chips stand on one line; a select shows its whole choice.
  for (const node of view.querySelectorAll('button, .tab, .pill, .autosave-chip, .field > span, .switch-row > span')) {
    // (A Controls cell is a list of inputs, not a label: a long list wraps.)
    if (!visible(node) || node.textContent.trim() === '' || node.closest('.check-body, .session-triage, .triage-top') ||
        node.classList.contains('bind-cell'))
      continue;
    // The lines its text takes: text boxes whose tops differ by more than half a line.
    const tops = [];
    const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
    for (let text = walker.nextNode(); text; text = walker.nextNode()) {
      const range = document.createRange();
      range.selectNodeContents(text);
      for (const rect of range.getClientRects())
        if (rect.width > 0)
          tops.push(rect);
    }
    const lineHeight = parseFloat(getComputedStyle(node).fontSize);
    if (tops.some((rect) => Math.abs(rect.top - tops[0].top) > lineHeight / 2))
      problems.push(`${name(node)} wraps`);
  }
  const canvas = document.createElement('canvas').getContext('2d');
  for (const select of view.querySelectorAll('select')) {
    if (!visible(select) || select.selectedIndex < 0)
      continue;
    const style = getComputedStyle(select);
    canvas.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const need = canvas.measureText(select.options[select.selectedIndex].text).width;
    if (need > room + 1)
      problems.push(`${name(select)} cuts "${select.options[select.selectedIndex].text}"`);
  }

  const tabs = [...document.querySelectorAll('.tabs .tab')].filter(visible);
  if (new Set(tabs.map((tab) => Math.round(tab.getBoundingClientRect().top))).size > 1)
    problems.push('the Advanced tab bar takes more than one row');
  for (const bar of view.querySelectorAll('.glog-tools')) {
    const items = [...bar.children].filter(visible);
    if (items.some((item) => item.getBoundingClientRect().top >= items[0].getBoundingClientRect().bottom))
      problems.push(`${name(bar)} takes more than one row`);
  }
  return problems;
}

/**
 * Text whose colour does not stand out enough from the colour behind it
 * (WCAG contrast: 4.5:1, 3:1 for text of 24 px or bold 18.66 px). Runs in the page.
 */
function contrastProblems() {
  const parse = (text) => {
    const m = text.match(/rgba?\(([^)]+)\)/);
    if (!m)
      return null;
    const [r, g, b, a = 1] = m[1].split(/[\s,/]+/).filter(Boolean).map(Number);
    return { r, g, b, a };
  };
  const over = (top, under) => ({
    r: top.r * top.a + under.r * (1 - top.a),
    g: top.g * top.a + under.g * (1 - top.a),
    b: top.b * top.a + under.b * (1 - top.a),
    a: 1,
  });
  const luminance = ({ r, g, b }) => {
    const channel = (value) => {
      const c = value / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
  };
  const ratio = (a, b) => {
    const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (hi + 0.05) / (lo + 0.05);
  };
  // The colour behind a node: its own and its ancestors' backgrounds, laid over each other.
  const behind = (node) => {
    const layers = [];
    for (let at = node; at; at = at.parentElement) {
      const colour = parse(getComputedStyle(at).backgroundColor);
      if (colour && colour.a > 0)
        layers.push(colour);
      if (colour?.a === 1)
        break;
    }
    return layers.reverse().reduce((under, top) => over(top, under), { r: 0, g: 0, b: 0, a: 1 });
  };
  // Disabled controls are exempt from the contrast rule, as is text over pictures.
  const exempt = (node) => node.closest(':disabled, .hero:not(.no-art), [aria-disabled="true"]') !== null ||
    [...(function* up(at) { for (; at; at = at.parentElement) yield at; })(node)]
      .some((at) => parseFloat(getComputedStyle(at).opacity) < 1);

  const problems = new Set();
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let text = walker.nextNode(); text; text = walker.nextNode()) {
    const node = text.parentElement;
    if (text.textContent.trim() === '' || !node || node.getClientRects().length === 0 || exempt(node))
      continue;
    if (node.closest('option, script, style, .sprite'))
      continue;
    const style = getComputedStyle(node);
    if (style.visibility === 'hidden')
      continue;
    const colour = parse(style.color);
    // Text drawn transparent on purpose (a number a check mark stands over) is not read.
    if (colour.a === 0)
      continue;
    const background = behind(node);
    const size = parseFloat(style.fontSize);
    const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
    const need = large ? 3 : 4.5;
    const got = ratio(over(colour, background), background);
    if (got < need)
      problems.add(`"${text.textContent.trim().slice(0, 30)}" ${style.color} on ${JSON.stringify(background)}: ${got.toFixed(2)}`);
  }
  return [...problems];
}

test('every view at 1100 × 740, 880 × 600 and 200 % zoom in both languages: pictures, nothing out of place, readable colours', async (t) => {
  const dir = path.join(ARTIFACTS, 'views');
  await mkdir(dir, { recursive: true });
  for (const lang of ['pt-BR', 'en']) {
    await t.test(lang, async (st) => {
      const launcher = await openLauncher({ preset: 'installed', listCopy: true, settings: { uiLang: lang } });
      st.after(launcher.close);
      const { page, errors } = launcher;
      const problems = [];
      for (const [width, height] of SIZES) {
        await page.setViewportSize({ width, height });
        for (const place of PLACES) {
          await goTo(page, place);
          const size = width === 550 ? '1100x740-200pct' : `${width}x${height}`;
          await shoot(page, dir, `${place.replace(':', '-')}-${lang}-${size}`, height);
          if (width === 880)
            problems.push(...(await page.evaluate(layoutProblems)).map((problem) => `${place}: ${problem}`));
          if (width === 1100)
            problems.push(...(await page.evaluate(contrastProblems)).map((problem) => `${place}: ${problem}`));
        }
      }
      assert.deepEqual(problems, []);
      assert.deepEqual(errors, []);
    });
  }
});
