// The main page's heartbeat: one cumulative record of page counters, sent to the shell at load
// and then every second. Only the send count, the tick count and the failed sends move; the shell
// keeps the sample with the highest sequence, so a late answer never overwrites a newer one.
(() => {
  'use strict';

  const record = {
    sequence: 0,
    timerTotal: 0,
    heartbeatTotal: 0,
    videoChangesTotal: 0,
    attemptsTotal: 0,
    errorsTotal: 0,
    ipcFailures: 0,
    watchdogTotal: 0,
    restartsTotal: 0,
    running: false,
    paused: false,
    videoTime: -1,
    readyState: 0,
    videoPaused: true,
    trackLive: false,
    trackMuted: false,
    decodedFrames: -1,
    lastErrorKind: 'none',
    lastErrorStage: 'none',
    lastErrorAtMs: -1,
  };
  // At most one sample in flight: a slow shell gets fewer samples, never a queue of them.
  let pending = false;

  function send() {
    const bridge = window.__MORVI__;
    if (!bridge || typeof bridge.invoke !== 'function' || pending) {
      return;
    }
    pending = true;
    record.sequence += 1;
    try {
      bridge.invoke('alpha_diagnostic', {sample: {...record}}).then(
        () => {
          pending = false;
        },
        () => {
          record.ipcFailures += 1;
          pending = false;
        });
    } catch {
      pending = false;
      record.ipcFailures += 1;
    }
  }

  setInterval(() => {
    record.heartbeatTotal += 1;
    send();
  }, 1000);
  send();
})();
