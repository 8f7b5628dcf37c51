// Runs the pages of spike-dist/ in headless Chromium: one browser per test file, a fresh context
// (own storage, clock and time zone) per page. See ../README.md.
import {readFile} from 'node:fs/promises';
import {createServer} from 'node:http';
import {extname, join, normalize} from 'node:path';
import {fileURLToPath} from 'node:url';

import {chromium} from 'playwright-core';

const root = fileURLToPath(new URL('../../..', import.meta.url));
const dist = join(root, 'spike-dist');
const bridgeSource = await readFile(new URL('./fake_bridge.js', import.meta.url), 'utf8');

const mediaTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.txt': 'text/plain; charset=utf-8',
};

// Serves spike-dist/ on 127.0.0.1 at an ephemeral port. Every request is recorded, so a test can
// tell that a page asked for nothing outside its own folder, and so is every answer's status.
async function serveDist() {
  const requests = [];
  const responses = [];
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    requests.push(path);
    const file = normalize(join(dist, path === '/' ? 'index.html' : path));
    try {
      if (!file.startsWith(dist)) {
        throw new Error('outside');
      }
      const body = await readFile(file);
      response.writeHead(200, {'content-type': mediaTypes[extname(file)] ?? 'application/octet-stream'});
      response.end(body);
      responses.push({path, status: 200});
    } catch {
      response.writeHead(404);
      response.end();
      responses.push({path, status: 404});
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    requests,
    responses,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Starts Chromium and the page server for one test file.
export async function startBrowser() {
  const browser = await chromium.launch({
    executablePath: process.env.MORVI_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--no-first-run',
      '--disable-sync',
    ],
  });
  const server = await serveDist();
  return {
    browser,
    server,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}

// Opens a page of spike-dist/ in its own context.
// options:
//   page        the page's file, "index.html" by default
//   answers     the stand-in shell's answers per command (fake_bridge.js)
//   bridge      false: no page global at load (install one later with `installBridge`)
//   storage     local-storage items present before the page's scripts run (at every load)
//   introduction  true: a first launch, the introduction not yet finished ("morvi.onboarding.v1"
//               is otherwise "done" at every load)
//   language    the web view's own language (navigator.language), "de-DE" by default
//   timezoneId  "Europe/Berlin" by default
//   time        the clock's start, a Date or ms; the page's timers run only when the test
//               advances the clock (`tick`)
//   viewport    the window's inner size, {width: 680, height: 800} by default (the configured
//               window)
//   reducedMotion  "reduce": the system asks for reduced motion
export async function openPage(session, options = {}) {
  const context = await session.browser.newContext({
    locale: options.language ?? 'de-DE',
    timezoneId: options.timezoneId ?? 'Europe/Berlin',
    viewport: options.viewport ?? {width: 680, height: 800},
    reducedMotion: options.reducedMotion ?? 'no-preference',
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  // The clock stands still from `start` on: the page's timers fire only when a test advances it.
  // An installed clock runs until paused, so it starts early enough to be paused at `start`.
  const start = new Date(options.time ?? '2026-03-02T08:00:00Z').getTime();
  await page.clock.install({time: start - 60000});
  await page.clock.pauseAt(start);
  // Pages open as for a user who has finished the introduction, unless a test asks for a first
  // launch.
  const storage = options.introduction ? {...options.storage}
                                       : {'morvi.onboarding.v1': 'done', ...options.storage};
  await page.addInitScript((items) => {
    for (const [key, value] of Object.entries(items)) {
      window.localStorage.setItem(key, value);
    }
  }, storage);
  const bridge = `${bridgeSource}\ninstallFakeBridge(${JSON.stringify({answers: options.answers ?? {}})});`;
  if (options.bridge !== false) {
    await page.addInitScript({content: bridge});
  }
  const tested = new TestedPage(page, context, bridge, errors);
  await page.goto(`${session.server.origin}/${options.page ?? 'index.html'}`);
  await tested.settle();
  return tested;
}

// A page under test with its stand-in shell.
class TestedPage {
  constructor(page, context, bridge, errors) {
    this.page = page;
    this.context = context;
    this.bridge = bridge;
    // Uncaught exceptions of the page's scripts.
    this.errors = errors;
  }

  // Every command call so far, in order: [{command, args}].
  calls() {
    return this.page.evaluate(() => window.__fakeMorvi.calls);
  }

  // The calls without the diagnostics sampler's (or without those named in `skip`).
  async commands(skip = ['alpha_diagnostic']) {
    return (await this.calls()).filter((call) => !skip.includes(call.command));
  }

  answer(command, reply) {
    return this.page.evaluate(([c, s]) => window.__fakeMorvi.answer(c, s), [command, reply]);
  }

  release(command, reply) {
    return this.page.evaluate(([c, s]) => window.__fakeMorvi.release(c, s), [command, reply]);
  }

  async emit(event, payload) {
    await this.page.evaluate(([e, p]) => window.__fakeMorvi.emit(e, p), [event, payload]);
    await this.settle();
  }

  // Installs the stand-in shell after the page has loaded.
  installBridge() {
    return this.page.evaluate(this.bridge);
  }

  text(selector) {
    return this.page.locator(selector).textContent();
  }

  // Advances the page's clock by `ms`, running its timers, then lets pending answers settle.
  async tick(ms) {
    await this.page.clock.runFor(ms);
    await this.settle();
  }

  // Waits until the page's transitions and animations that end have ended: they run in real time,
  // outside the page's clock, and a busy machine draws them out. Endless ones (the breathing
  // rings) and paused ones are not waited for.
  animationsDone() {
    return this.page.evaluate(() => Promise.all(document.getAnimations()
        .filter((animation) => animation.playState !== 'paused' &&
                               animation.effect?.getComputedTiming().endTime !== Infinity)
        .map((animation) => animation.finished.catch(() => {}))));
  }

  // Lets promise chains run out: the stand-in's answers settle without the clock, so a few
  // message-loop turns (not timers, which the clock holds) are enough.
  async settle() {
    for (let round = 0; round < 3; round += 1) {
      await this.page.evaluate(() => new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
      }));
    }
  }

  close() {
    return this.context.close();
  }
}

// The colours of a PNG at these points, each [red, green, blue], decoded by the page.
export function coloursOf(page, png, points) {
  return page.page.evaluate(async ([data, at]) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const pixels = context.getImageData(0, 0, image.width, image.height).data;
    return at.map(([x, y]) => [...pixels.slice((y * image.width + x) * 4, (y * image.width + x) * 4 + 3)]);
  }, [png.toString('base64'), points]);
}
