// The demo dashboard's behaviour, plus a small channel for end-to-end tests:
// the page tells the demo server what it sees (POST /__report) and carries out
// commands that a test queues on the server (long-polled from GET /__command).
'use strict';

(function () {
  const VISITS_KEY = 'larkspan-demo-visits';
  const POINTER_REPORT_INTERVAL_MS = 200;
  const RETRY_DELAY_MS = 500;
  const DEFAULT_INVOKE_TIMEOUT_MS = 3000;

  const instance = Math.random().toString(36).slice(2) + Date.now().toString(36);
  const body = document.body;
  const field = document.getElementById('quick-note');
  let lastCommandId = Number(body.dataset.commandBase) || 0;
  let reportCount = 0;
  let lastPointerReport = 0;

  function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
  }

  function report(kind, facts) {
    reportCount += 1;
    const payload = Object.assign({ kind: kind, instance: instance, n: reportCount }, facts);
    return fetch('/__report', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(payload),
      keepalive: true,
    }).catch(() => undefined);
  }

  function countVisit() {
    try {
      const visits = Number(localStorage.getItem(VISITS_KEY) || 0) + 1;
      localStorage.setItem(VISITS_KEY, String(visits));
      return visits;
    } catch (error) {
      return null;
    }
  }

  const visits = countVisit();
  document.getElementById('visit-count').textContent = visits === null ? 'unavailable' : String(visits);

  function linkFacts() {
    return Array.from(document.querySelectorAll('a[target="_blank"]')).map((anchor) => {
      const rect = anchor.getBoundingClientRect();
      return {
        id: anchor.id,
        href: anchor.href,
        x: Math.round(rect.left + rect.width / 2),
        y: Math.round(rect.top + rect.height / 2),
      };
    });
  }

  function shellApi() {
    return window.__TRELLIS__;
  }

  function pageFacts() {
    const api = shellApi();
    return {
      href: location.href,
      title: document.title,
      trellis: typeof api,
      invoke: typeof (api && api.core && api.core.invoke),
      opener: typeof (api && api.opener),
      cookieReturned: body.dataset.cookieReturned === 'true',
      visits: visits,
      userAgent: navigator.userAgent,
      innerWidth: window.innerWidth,
      innerHeight: window.innerHeight,
      screenWidth: window.screen.width,
      screenHeight: window.screen.height,
      devicePixelRatio: window.devicePixelRatio,
      hasFocus: document.hasFocus(),
      activeElement: document.activeElement ? document.activeElement.id : '',
      links: linkFacts(),
    };
  }

  function fieldFacts() {
    return {
      value: field.value,
      selectionStart: field.selectionStart,
      selectionEnd: field.selectionEnd,
      focused: document.activeElement === field,
    };
  }

  // Calls a native command through the shell's page object. A refused call
  // may never settle, so the answer is "pending" after the timeout.
  function invokeNative(command) {
    const api = shellApi();
    if (!api || !api.core || typeof api.core.invoke !== 'function') {
      return Promise.resolve({ outcome: 'unavailable' });
    }
    const timeoutMs = Number(command.timeoutMs) || DEFAULT_INVOKE_TIMEOUT_MS;
    const pending = sleep(timeoutMs).then(() => ({ outcome: 'pending' }));
    let call;
    try {
      call = Promise.resolve(api.core.invoke(String(command.command), command.args || {})).then(
        (value) => ({ outcome: 'resolved', value: value }),
        (error) => ({ outcome: 'rejected', error: typeof error === 'string' ? error : String(error) }),
      );
    } catch (error) {
      call = Promise.resolve({ outcome: 'threw', error: String(error) });
    }
    return Promise.race([call, pending]);
  }

  // Each handler reports through `send`, which tags the report with the
  // command's id so the test can match answer to question.
  const commandHandlers = {
    'report-state': (command, send) => send('state', pageFacts()),
    'report-field': (command, send) => send('field', fieldFacts()),
    'focus-field': (command, send) => {
      field.focus();
      return send('field', fieldFacts());
    },
    invoke: (command, send) => invokeNative(command).then((answer) => send('invoke', answer)),
  };

  async function runCommand(command) {
    const send = (kind, facts) => report(kind, Object.assign({ command: command.id }, facts));
    const handler = commandHandlers[command.name];
    if (!handler) {
      await send('unknown-command', { name: String(command.name) });
      return;
    }
    await handler(command, send);
  }

  async function followCommands() {
    for (;;) {
      try {
        const response = await fetch('/__command?after=' + lastCommandId, { cache: 'no-store' });
        if (response.status === 200) {
          const command = await response.json();
          lastCommandId = command.id;
          await runCommand(command);
        } else if (response.status !== 204) {
          await sleep(RETRY_DELAY_MS);
        }
      } catch (error) {
        await sleep(RETRY_DELAY_MS);
      }
    }
  }

  field.addEventListener('input', (event) => {
    report('field', Object.assign({ inputType: event.inputType }, fieldFacts()));
  });

  // The pointer's screen and page positions give a test the page's origin on screen.
  document.addEventListener('mousemove', (event) => {
    const now = Date.now();
    if (now - lastPointerReport < POINTER_REPORT_INTERVAL_MS) {
      return;
    }
    lastPointerReport = now;
    report('pointer', {
      screenX: event.screenX,
      screenY: event.screenY,
      clientX: event.clientX,
      clientY: event.clientY,
    });
  });

  // Reported after every other click handler has run, so defaultPrevented
  // shows whether one of them took the click over.
  window.addEventListener('click', (event) => {
    const anchor = event.target instanceof Element ? event.target.closest('a') : null;
    setTimeout(() => {
      report('click', {
        id: anchor ? anchor.id : '',
        href: anchor ? anchor.href : '',
        button: event.button,
        defaultPrevented: event.defaultPrevented,
      });
    }, 0);
  });

  // Drags that reach the page, without taking them over (the page's default
  // drag-and-drop behaviour stays as it is).
  for (const type of ['dragenter', 'drop']) {
    document.addEventListener(type, () => report('drag', { type: type }));
  }

  report('load', pageFacts());
  followCommands();
})();
