import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {describe, test} from 'node:test';

import {loadPageScripts} from '../support/page_scripts.mjs';

const {HintTuning, HintPaint, HintCue} = loadPageScripts('hint-overlay.js');

// Plain objects of this realm, so that deepEqual compares values only.
const plain = (value) => JSON.parse(JSON.stringify(value));
const tuned = (payload, reducedMotion = false) => plain(HintTuning.of(payload, reducedMotion));
const painted = (level, look) => plain(HintPaint.properties(HintPaint.level(level), look));
const flush = () => new Promise((resolve) => setImmediate(resolve));

describe('a cue\'s tuning', () => {
  test('style and intensity', () => {
    const cases = [
      // [style, intensity, drawn style, drawn intensity]
      ['wash-focus', 2, 'wash-focus', 2],
      ['color-wash', 1, 'color-wash', 1],
      ['ambient-glow', 3, 'ambient-glow', 3],
      ['Soft-Focus', 2, 'lavender-vignette', 2],
      ['soft-focus ', 2, 'lavender-vignette', 2],
      [undefined, 2, 'lavender-vignette', 2],
      [4, 2, 'lavender-vignette', 2],
      ['desaturate', 2.6, 'desaturate', 3],
      ['desaturate', 1.49, 'desaturate', 1],
      ['desaturate', 0, 'desaturate', 1],
      ['desaturate', 255, 'desaturate', 3],
      ['desaturate', 'x', 'desaturate', 2],
      ['desaturate', '3', 'desaturate', 2],
      ['desaturate', NaN, 'desaturate', 2],
      ['desaturate', Infinity, 'desaturate', 2],
      ['desaturate', null, 'desaturate', 2],
    ];
    for (const [style, intensity, drawnStyle, drawnIntensity] of cases) {
      const tuning = tuned({style, intensity});
      const label = `${style} ${intensity}`;
      assert.equal(tuning.style, drawnStyle, label);
      assert.equal(tuning.intensity, drawnIntensity, label);
      assert.equal(tuning.combination, drawnStyle === 'wash-focus', label);
    }
  });

  test('blur peak and saturation floor', () => {
    const cases = [
      // [intensity, animation, blur peak, saturation floor]
      [1, undefined, 1.4, 0.76],
      [2, {}, 2.7, 0.56],
      [3, {blur: 'x'}, 4.4, 0.34],
      [3, {blur: NaN}, 4.4, 0.34],
      [2, {blur: 6}, 6, 0.56],
      [2, {blur: 0.5}, 0.5, 0.56],
      [2, {blur: 0.1}, 0.5, 0.56],
      [1, {blur: 12}, 10, 0.76],
      [2, null, 2.7, 0.56],
    ];
    for (const [intensity, animation, blurPeak, saturationFloor] of cases) {
      const tuning = tuned({style: 'soft-focus', intensity, animation});
      assert.deepEqual([tuning.blurPeak, tuning.saturationFloor], [blurPeak, saturationFloor],
                       `${intensity} ${JSON.stringify(animation)}`);
    }
  });

  test('fade-in, hold and held', () => {
    const cases = [
      // [payload, reduced motion, fade-in, hold, held]
      [{animation: {fadeIn: 400}, preview_hold_ms: 1000}, false, 400, 1000, false],
      [{animation: {fadeIn: 3000}, preview_hold_ms: 1000}, true, 150, 1000, false],
      [{animation: {fadeIn: 100}}, true, 150, 1200, false],
      [{animation: {fadeIn: 50}}, false, 150, 1200, false],
      [{animation: {fadeIn: 9000}}, false, 3000, 1200, false],
      [{animation: {fadeIn: '400'}}, false, 650, 1200, false],
      [{preview_hold_ms: 0}, false, 650, 1200, false],
      [{preview_hold_ms: -5}, false, 650, 1200, false],
      [{preview_hold_ms: 'x', held: true}, false, 650, 1200, true],
      [{held: 1}, false, 650, 1200, false],
      // Longer timer delays would fire at once.
      [{preview_hold_ms: 1e300}, false, 650, 2147483647 - 3000, false],
    ];
    for (const [payload, reducedMotion, fadeInMs, holdMs, held] of cases) {
      const tuning = tuned(payload, reducedMotion);
      assert.deepEqual([tuning.fadeInMs, tuning.holdMs, tuning.held], [fadeInMs, holdMs, held],
                       `${JSON.stringify(payload)} ${reducedMotion}`);
    }
  });
});

describe('painted values', () => {
  const look = (combination, blurPeak, saturationFloor = 0.56) => ({combination, blurPeak, saturationFloor});

  test('level, colour, blur and saturation', () => {
    const cases = [
      // [level, look, --cue-level, --cue-color, --cue-blur-max, --cue-saturation-min]
      [0, look(false, 2.7), '0', '0', '1.000px', '1.0000'],
      [0.5, look(false, 2.7), '0.5', '0.5', '1.850px', '0.7800'],
      [1, look(false, 2.7), '1', '1', '2.700px', '0.5600'],
      [0.25, look(true, 6), '0.25', '0.5', '1.000px', '0.8900'],
      [0.5, look(true, 6), '0.5', '1', '1.000px', '0.7800'],
      [0.75, look(true, 6), '0.75', '1', '3.500px', '0.6700'],
      [1, look(true, 6), '1', '1', '6.000px', '0.5600'],
      [1, look(false, 10, 0.34), '1', '1', '10.000px', '0.3400'],
      [1 / 3, look(false, 4.4, 0.76), String(1 / 3), String(1 / 3), '2.133px', '0.9200'],
      // Below 1 px the blur stays at 1 px all the way.
      [0, look(false, 0.5), '0', '0', '1.000px', '1.0000'],
      [0.5, look(true, 0.5), '0.5', '1', '1.000px', '0.7800'],
      [1, look(false, 0.5), '1', '1', '1.000px', '0.5600'],
      // Levels outside 0 to 1 are clamped; anything but a number is 0.
      [1.7, look(false, 2.7), '1', '1', '2.700px', '0.5600'],
      [-0.2, look(false, 2.7), '0', '0', '1.000px', '1.0000'],
      [NaN, look(false, 2.7), '0', '0', '1.000px', '1.0000'],
      ['0.5', look(false, 2.7), '0', '0', '1.000px', '1.0000'],
      [null, look(false, 2.7), '0', '0', '1.000px', '1.0000'],
    ];
    for (const [level, lookOf, cueLevel, color, blur, saturation] of cases) {
      assert.deepEqual(painted(level, lookOf), {
        '--cue-level': cueLevel,
        '--cue-color': color,
        '--cue-blur-max': blur,
        '--cue-saturation-min': saturation,
      }, `${level} ${JSON.stringify(lookOf)}`);
    }
  });

  test('a cue\'s animation blur, from payload to paint', () => {
    const blurAt = (blur, level) =>
      painted(level, HintTuning.of({style: 'soft-focus', intensity: 2, animation: {blur}}, false))['--cue-blur-max'];
    for (const level of [0, 0.3, 0.5, 1]) {
      assert.equal(blurAt(0.5, level), '1.000px', `level ${level}`);
    }
    assert.equal(blurAt(12, 1), '10.000px');
  });
});

describe('the engine\'s intensity table', () => {
  // The overlay must draw the same strengths as the native cue panel. The engine's table rows
  // list their values in the order of the row type's fields; each field is the style sheet's
  // custom property of the same name (focusVeil is --focus-veil) unless the page script
  // carries it instead.
  const scriptFields = {saturationMin: 'saturationFloor', defaultBlur: 'blurPeak'};
  const engineRows = () => {
    const source = readFileSync(new URL('../../../engine/cue/cue_recipe.cpp', import.meta.url), 'utf8');
    const fields = [...source.match(/struct IntensityRow \{([^}]*)\};/)[1]
      .matchAll(/^\s*double\s+(\w+)\s*(?:=[^;]*)?;/gm)].map(([, name]) => name);
    const table = source.match(/kIntensityTable\{\{([\s\S]*?)\}\};/)[1];
    return [...table.matchAll(/\{([^{}]+)\}/g)].map((row) => {
      const values = row[1].split(',').map(Number);
      assert.equal(values.length, fields.length, `a row of ${fields.length} values: ${row[1]}`);
      return Object.fromEntries(fields.map((field, column) => [field, values[column]]));
    });
  };
  const cssProperty = (field) => `--${field.replace(/[A-Z]/g, (letter) => `-${letter.toLowerCase()}`)}`;
  const styleSheetRows = () => {
    const css = readFileSync(new URL('../../../spike-dist/hint-overlay.css', import.meta.url), 'utf8');
    return [1, 2, 3].map((intensity) => {
      const block = css.match(new RegExp(`#hintOverlay\\[data-intensity="${intensity}"\\] \\{([^}]*)\\}`))[1];
      return Object.fromEntries([...block.matchAll(/(--[\w-]+):\s*([^;]+);/g)]
        .map(([, name, value]) => [name, Number(value)]));
    });
  };

  test('style sheet and page script carry the engine\'s numbers, row for row', () => {
    const engine = engineRows();
    const sheet = styleSheetRows();
    assert.equal(engine.length, 3);
    for (const [index, row] of engine.entries()) {
      const intensity = index + 1;
      const expected = Object.fromEntries(Object.entries(row)
        .filter(([field]) => !Object.hasOwn(scriptFields, field))
        .map(([field, value]) => [cssProperty(field), value]));
      assert.deepEqual(sheet[index], expected, `intensity ${intensity}`);
      const tuning = tuned({intensity});
      assert.deepEqual(Object.values(scriptFields).map((name) => tuning[name]),
                       Object.keys(scriptFields).map((field) => row[field]), `intensity ${intensity}`);
    }
  });

  test('the edge shade of soft focus and desaturate', () => {
    assert.deepEqual(styleSheetRows().map((row) => row['--focus-shade']), [0.16, 0.26, 0.36]);
  });
});

// A cue with recorded effects: commands answer as `answer` says (a value, a rejection, a throw
// or a promise the test settles), timers run only in `advance`, and a frame is drawn at once or,
// without `drawsAtOnce`, only in `drawFrame`.
function fixture({answer = () => null, drawsAtOnce = true} = {}) {
  const calls = [];
  const frameWaits = [];
  const drawn = [];
  const styles = [];
  const timers = new Map();
  let now = 0;
  let nextTimer = 1;
  const state = {reducedMotion: false};
  const cue = new HintCue({
    command(name, args) {
      calls.push({name, args: plain(args)});
      return answer(name, args);
    },
    after(ms, callback) {
      timers.set(nextTimer, {at: now + ms, callback});
      return nextTimer++;
    },
    cancelTimer: (handle) => timers.delete(handle),
    painted(callback) {
      if (drawsAtOnce) {
        callback();
      } else {
        frameWaits.push(callback);
      }
    },
    restyle: (style, intensity) => styles.push([style, intensity]),
    draw: (properties) => drawn.push(plain(properties)),
    reducedMotion: () => state.reducedMotion,
  });
  return {
    cue,
    calls,
    styles,
    state,
    // Only the commands sent since the last call.
    sent() {
      return calls.splice(0).map(({name, args}) => [name, args]);
    },
    lastDrawn: () => drawn.at(-1),
    drawFrame: () => frameWaits.splice(0).forEach((callback) => callback()),
    timerDelays: () => [...timers.values()].map((timer) => timer.at - now),
    async advance(ms) {
      const end = now + ms;
      for (;;) {
        const due = [...timers.entries()].filter(([, timer]) => timer.at <= end)
          .sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) {
          break;
        }
        timers.delete(due[0]);
        now = due[1].at;
        due[1].callback();
        await flush();
      }
      now = end;
    },
  };
}

const cuePayload = (revision, extra = {}) => ({
  revision, preview_hold_ms: 1000, style: 'wash-focus', intensity: 2, held: false,
  animation: {blur: 6, fadeIn: 400, fadeOut: 400}, ...extra,
});

describe('the cue\'s states', () => {
  test('a whole cue: ready, held, released after fade-in and hold, reset to idle', async () => {
    const f = fixture();
    f.cue.show(cuePayload(1));
    assert.deepEqual(f.styles, [['wash-focus', 2]]);
    assert.equal(f.cue.state, 'entering');
    assert.deepEqual(f.sent(), [['ready_visual_hint', {revision: 1, reducedMotion: false}]]);
    await flush();
    assert.equal(f.cue.state, 'held');
    assert.deepEqual(f.sent(), [['trace_visual_hint', {revision: 1, stage: 'held'}],
                                ['trace_visual_hint', {revision: 1, stage: 'painted'}]]);
    assert.deepEqual(f.timerDelays(), [1400]);
    f.cue.setLevel({revision: 1, level: 0.5});
    assert.equal(f.lastDrawn()['--cue-color'], '1');
    assert.equal(f.lastDrawn()['--cue-blur-max'], '1.000px');
    await f.advance(1399);
    assert.deepEqual(f.sent(), []);
    await f.advance(1);
    assert.equal(f.cue.state, 'releasing');
    assert.deepEqual(f.sent(), [
      ['trace_visual_hint', {revision: 1, stage: 'release'}],
      ['complete_visual_hint', {revision: 1, reducedMotion: false}],
    ]);
    f.cue.setLevel({revision: 1, level: 0.2});
    assert.equal(f.lastDrawn()['--cue-level'], '0.2');
    f.cue.reset(1);
    assert.equal(f.cue.state, 'idle');
    assert.equal(f.lastDrawn()['--cue-level'], '0');
    f.cue.setLevel({revision: 1, level: 0.7});
    assert.equal(f.lastDrawn()['--cue-level'], '0', 'levels are ignored while idle');
    assert.deepEqual(f.sent(), []);
  });

  test('revisions: newer cues, cancels and resets', async () => {
    const f = fixture();
    f.cue.show(cuePayload(5));
    f.cue.show(cuePayload(5, {style: 'desaturate'}));
    assert.deepEqual(f.styles, [['wash-focus', 2]], 'the same revision again is ignored');
    f.cue.setLevel({revision: 4, level: 1});
    assert.equal(f.lastDrawn()['--cue-level'], '0', 'a level of an older cue is ignored');
    f.cue.cancel(9);
    assert.deepEqual([f.cue.state, f.cue.revision], ['idle', 9]);
    f.cue.show(cuePayload(7));
    assert.equal(f.cue.state, 'idle', 'a cancel makes older cues stale');
    f.cue.show(cuePayload(10));
    assert.equal(f.cue.state, 'entering');
    f.cue.reset(10);
    assert.equal(f.cue.state, 'entering', 'a reset while entering is ignored');
    await flush();
    assert.equal(f.cue.state, 'held');
    f.cue.reset(10);
    assert.equal(f.cue.state, 'held', 'a reset while held is ignored');
    f.cue.cancel(9);
    assert.equal(f.cue.state, 'held', 'an older cancel is ignored');
    f.sent();

    // A new cue during the release continues from the level reached and outlives the old reset.
    await f.advance(1400);
    f.cue.setLevel({revision: 10, level: 0.6});
    f.cue.show(cuePayload(11, {style: 'color-wash'}));
    assert.equal(f.cue.state, 'entering');
    assert.equal(f.lastDrawn()['--cue-level'], '0.6');
    f.cue.reset(10);
    assert.deepEqual([f.cue.state, f.lastDrawn()['--cue-level']], ['entering', '0.6']);
    f.cue.setLevel({revision: 10, level: 0.1});
    assert.equal(f.lastDrawn()['--cue-level'], '0.6');
    f.cue.cancel(11);
    assert.deepEqual([f.cue.state, f.lastDrawn()['--cue-level']], ['idle', '0']);
    f.cue.reset(11);
    assert.equal(f.cue.state, 'idle', 'a reset while idle keeps it idle');
  });

  test('revisions that are no safe integers are ignored', () => {
    const f = fixture();
    f.cue.show(cuePayload(3));
    for (const revision of [2 ** 53, 4.5, '4', NaN, Infinity, null, undefined, -1]) {
      f.cue.show(cuePayload(revision));
      f.cue.cancel(revision);
      f.cue.reset(revision);
      f.cue.release(revision);
      assert.deepEqual([f.cue.state, f.cue.revision], ['entering', 3], String(revision));
    }
    for (const payload of [null, undefined, 7, 'x', []]) {
      f.cue.show(payload);
      f.cue.setLevel(payload);
    }
    assert.deepEqual([f.cue.state, f.cue.revision], ['entering', 3]);
    f.cue.show(cuePayload(2 ** 53 - 1));
    assert.equal(f.cue.revision, 2 ** 53 - 1);
  });

  test('a late ready answer of a superseded cue starts nothing', async () => {
    const answers = [];
    const f = fixture({answer: () => new Promise((resolve) => answers.push(resolve))});
    f.cue.show(cuePayload(1));
    f.cue.show(cuePayload(2));
    answers[0](null);
    await flush();
    assert.equal(f.cue.state, 'entering');
    assert.deepEqual(f.timerDelays(), []);
    answers[1](null);
    await flush();
    assert.equal(f.cue.state, 'held');
    f.cue.cancel(3);
    assert.deepEqual(f.timerDelays(), [], 'a cancel stops the hold timer');
  });

  test('release: once per cue, and a release while idle only takes the revision', async () => {
    const f = fixture();
    f.cue.release(4);
    assert.deepEqual([f.cue.state, f.cue.revision], ['idle', 4]);
    f.cue.show(cuePayload(5));
    await flush();
    f.cue.release(5);
    f.cue.release(5);
    assert.equal(f.sent().filter(([name]) => name === 'complete_visual_hint').length, 1);
  });

  test('hold timing', async () => {
    const cases = [
      // [payload, reduced motion, timer]
      [cuePayload(1, {animation: {fadeIn: 3000, blur: 2, fadeOut: 400}}), true, [1150]],
      [cuePayload(1, {preview_hold_ms: 0, animation: undefined}), false, [1850]],
      [cuePayload(1, {preview_hold_ms: undefined, animation: {fadeIn: 800}}), false, [2000]],
      [cuePayload(1, {held: true}), false, []],
    ];
    for (const [payload, reducedMotion, timer] of cases) {
      const f = fixture();
      f.state.reducedMotion = reducedMotion;
      f.cue.show(payload);
      await flush();
      assert.deepEqual(f.timerDelays(), timer, JSON.stringify(payload));
      await f.advance(10000);
      assert.deepEqual(f.cue.state, timer.length ? 'releasing' : 'held', JSON.stringify(payload));
      const complete = f.calls.find((call) => call.name === 'complete_visual_hint');
      assert.deepEqual(complete?.args, timer.length ? {revision: 1, reducedMotion} : undefined);
      assert.equal(f.calls[0].args.reducedMotion, reducedMotion);
      // A held cue too tells of its first frame: the shell shows its window only then.
      assert.ok(f.calls.some(({name, args}) => name === 'trace_visual_hint' &&
                                                args.stage === 'painted'), JSON.stringify(payload));
    }
  });

  test('the hold starts with the first frame drawn after the ready answer', async () => {
    const f = fixture({drawsAtOnce: false});
    f.cue.show(cuePayload(1));
    await flush();
    assert.equal(f.cue.state, 'held');
    await f.advance(5000);
    assert.deepEqual(f.timerDelays(), [], 'no hold runs while nothing has been drawn');
    assert.equal(f.cue.state, 'held');
    f.drawFrame();
    assert.deepEqual(f.timerDelays(), [1400]);
    await f.advance(1400);
    assert.equal(f.cue.state, 'releasing');
    assert.deepEqual(f.sent().map(([name, args]) => args.stage ?? name),
                     ['ready_visual_hint', 'held', 'painted', 'release', 'complete_visual_hint']);

    // A frame that comes only after the cue was cancelled or followed by another starts nothing.
    for (const end of [(cue) => cue.cancel(2), (cue) => cue.show(cuePayload(3))]) {
      const late = fixture({drawsAtOnce: false});
      late.cue.show(cuePayload(2));
      await flush();
      end(late.cue);
      late.drawFrame();
      assert.deepEqual(late.timerDelays(), []);
      assert.ok(!late.calls.some(({args}) => args.stage === 'painted' && args.revision === 2));
    }
  });

  test('command failures are swallowed: the cue goes on', async () => {
    const failures = {
      rejected: () => Promise.reject('Hinweisfenster nicht verfügbar'),
      thrown: () => {
        throw new Error('gone');
      },
      absent: () => null,
    };
    for (const [label, answer] of Object.entries(failures)) {
      const f = fixture({answer});
      f.cue.show(cuePayload(1));
      await flush();
      await f.advance(1400);
      assert.deepEqual(f.sent().map(([name]) => name),
                       ['ready_visual_hint', 'trace_visual_hint', 'trace_visual_hint',
                        'trace_visual_hint', 'complete_visual_hint'], label);
      assert.equal(f.cue.state, 'releasing', label);
    }
  });
});
