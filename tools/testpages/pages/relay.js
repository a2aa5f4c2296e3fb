// Runs in a sub-frame. Sub-frames get no global page object, only the
// bridge's raw per-frame hook, which is what script in a frame can reach.
// The parent frame posts {id, kind: "probe"} or {id, kind: "call", key,
// command, args}; the frame answers {id, ...} by postMessage.
(function () {
  'use strict';

  const hook = window.__trellisBridgeHook;

  function typeOfParentGlobal() {
    try {
      return typeof window.parent.__TRELLIS__;
    } catch (error) {
      return 'blocked: ' + error.name;
    }
  }

  function probe() {
    return {
      hook: typeof hook,
      global: typeof window.__TRELLIS__,
      internals: typeof window.__TRELLIS_INTERNALS__,
      parentGlobal: typeOfParentGlobal(),
    };
  }

  function call(request) {
    if (typeof hook !== 'function') return Promise.resolve({ outcome: 'no hook' });
    return hook(request.key, request.command, 'application/json', JSON.stringify(request.args)).then(
      (value) => ({ outcome: 'resolved', value }),
      (value) => ({ outcome: 'rejected', value }),
    );
  }

  window.addEventListener('message', (event) => {
    const request = event.data;
    if (!request || typeof request.id !== 'number') return;
    const answer = request.kind === 'probe' ? Promise.resolve(probe()) : call(request);
    answer.then((reply) => event.source.postMessage(Object.assign({ id: request.id }, reply), '*'));
  });
})();
