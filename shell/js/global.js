// The global page script: defines the read-only global page object
// window.__TRELLIS__, whose core member calls native commands through the
// bridge set up by the shell.
(function () {
  'use strict';

  const internals = window.__TRELLIS_INTERNALS__;
  if (!internals || typeof internals.invoke !== 'function') return;
  const send = internals.invoke;

  // Calls a native command. Objects travel as JSON; an ArrayBuffer, a typed
  // array or a plain array as raw bytes. Resolves with the parsed answer and
  // rejects with the plain error text.
  function invoke(cmd, args = {}, options) {
    return send(cmd, args, options);
  }

  const core = Object.freeze({ invoke });
  // Left extensible so that facility page scripts (the opener) can add their
  // own read-only members; core itself cannot be replaced.
  const globalObject = {};
  Object.defineProperty(globalObject, 'core', { value: core, enumerable: true });
  Object.defineProperty(window, '__TRELLIS__', {
    value: globalObject,
    enumerable: true,
    writable: false,
    configurable: false,
  });
})();
