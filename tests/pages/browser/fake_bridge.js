// A stand-in for the shell's page global, installed before any page script. It offers exactly
// what the application's bridge offers a main-window page — `invoke`, `listen` and
// `startDragging` on a frozen `window.__MORVI__`, and `window.__MORVI_EVENT__` for event
// delivery — with the same argument and answer handling: arguments and answers travel as JSON,
// rejections are plain error texts, answers always arrive asynchronously, and an event reaches
// only handlers registered when it is sent. The test drives it through `window.__fakeMorvi`.
//
// Answers per command (`setup.answers`, or later `__fakeMorvi.answer(command, reply)`):
//   {value: any}       resolves with a JSON copy of the value
//   {error: 'text'}    rejects with the text
//   {hold: true}       stays open until `__fakeMorvi.release(command, {value} or {error})`
//   [reply, reply, ...]  one reply per call, the last one repeating
// Commands without an answer resolve with `defaultAnswers` below, else null; a name that is not
// one of the shell's commands is refused, as the shell refuses it.
function installFakeBridge(setup) {
  'use strict';
  const commands = [
    'native_start', 'native_control', 'native_info', 'native_sound', 'native_quality',
    'native_preview', 'native_snapshot', 'native_review', 'native_detection_mode',
    'native_detection_settings', 'native_sound_settings', 'native_reaction_speed',
    'native_camera_authorization', 'native_camera_present', 'native_open_camera_settings',
    'native_capture_allowed',
    'native_capture_set_allowed', 'alpha_hint_enabled', 'alpha_hint_renderer', 'alpha_hint_style',
    'show_visual_hint', 'ready_visual_hint', 'complete_visual_hint', 'trace_visual_hint',
    'spike_tick', 'spike_state', 'spike_log_path', 'alpha_status', 'alpha_logging',
    'alpha_diagnostic', 'set_app_locale', 'system_language', 'open_diagnostics', 'reveal_main',
    'close_app', 'background_app', 'page_stored_again',
  ];
  // A shell with a stopped engine and German as the system language.
  const defaultAnswers = {
    system_language: {value: 'de-DE'},
    native_detection_settings: {value: '{"mode":"mouth","speed":1}'},
    native_capture_allowed: {value: false},
    native_sound_settings: {value: '{"enabled":false,"preset":1,"volume":0.35}'},
    native_snapshot: {
      value: {enabled: false, status: 0, camera: '', hintActive: false, snoozeUntil: null},
    },
    native_review: {value: '{}'},
    native_preview: {value: '{}'},
    native_camera_authorization: {value: 1},
    native_camera_present: {value: true},
    spike_log_path: {value: ''},
    native_info: {value: [false, 0, '']},
  };

  const calls = [];
  const answers = new Map(Object.entries(setup.answers || {}));
  const held = [];
  const listeners = new Map();
  const copyOf = (value) => (value === undefined ? null : JSON.parse(JSON.stringify(value)));

  function nextReply(command) {
    const reply = answers.get(command) ?? defaultAnswers[command] ?? {value: null};
    if (!Array.isArray(reply)) {
      return reply;
    }
    return reply.length > 1 ? reply.shift() : reply[0];
  }

  function settle(reply, resolve, reject) {
    if (Object.prototype.hasOwnProperty.call(reply, 'error')) {
      reject(String(reply.error));
    } else {
      resolve(copyOf(reply.value));
    }
  }

  const api = {
    invoke(name, args) {
      let text;
      try {
        text = JSON.stringify(args === undefined ? {} : args);
      } catch (failure) {
        return Promise.reject(String(failure && failure.message ? failure.message : failure));
      }
      const command = String(name);
      calls.push({command, args: JSON.parse(text)});
      if (!commands.includes(command)) {
        return Promise.reject(`unknown command ${command}`);
      }
      const reply = nextReply(command);
      return new Promise((resolve, reject) => {
        if (reply.hold) {
          held.push({command, resolve, reject});
        } else {
          settle(reply, resolve, reject);
        }
      });
    },
    listen(event, handler) {
      const name = String(event);
      const entry = (payload) => handler(payload);
      if (!listeners.has(name)) {
        listeners.set(name, new Set());
      }
      listeners.get(name).add(entry);
      return () => {
        const entries = listeners.get(name);
        if (entries) {
          entries.delete(entry);
        }
      };
    },
    startDragging() {
      return Promise.resolve(null);
    },
  };

  Object.defineProperty(window, '__MORVI_EVENT__', {
    value: (event, text) => {
      const entries = listeners.get(event);
      if (!entries) {
        return;
      }
      const payload = JSON.parse(text);
      for (const entry of [...entries]) {
        try {
          entry(payload);
        } catch (failure) {
          console.error(failure);
        }
      }
    },
  });
  Object.defineProperty(window, '__MORVI__', {value: Object.freeze(api)});
  Object.defineProperty(window, '__fakeMorvi', {
    value: {
      calls,
      answer(command, reply) {
        answers.set(command, reply);
      },
      // Settles the oldest held call of `command`; false when none is held.
      release(command, reply) {
        const index = held.findIndex((call) => call.command === command);
        if (index < 0) {
          return false;
        }
        const [call] = held.splice(index, 1);
        settle(reply, call.resolve, call.reject);
        return true;
      },
      heldCommands() {
        return held.map((call) => call.command);
      },
      listenerCount(event) {
        return listeners.get(event)?.size ?? 0;
      },
      emit(event, payload) {
        window.__MORVI_EVENT__(event, JSON.stringify(payload));
      },
    },
  });
}
