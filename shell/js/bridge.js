// The shell's bridge set-up. Runs first in the main frame of every document,
// before any other script. It takes the native entry that the web-process
// extension put on the window, removes it from the window, and keeps it with
// this launch's bridge key inside this closure. Pages and the shell's other
// scripts reach the bridge only through window.__TRELLIS_INTERNALS__.invoke,
// which never exposes the key.
(function () {
  'use strict';

  const HOOK_NAME = '__trellisBridgeHook';
  const JSON_TYPE = 'application/json';
  const BYTES_TYPE = 'application/octet-stream';

  const hookDescriptor = Object.getOwnPropertyDescriptor(window, HOOK_NAME);
  if (!hookDescriptor || typeof hookDescriptor.value !== 'function') return;
  const hook = hookDescriptor.value;
  delete window[HOOK_NAME];

  // Replaced by the shell with this launch's key when it builds the script.
  const key = '__TRELLIS_BRIDGE_KEY__';

  // Captured now, before page scripts can replace them.
  const stringify = JSON.stringify;
  const isArray = Array.isArray;
  const isView = ArrayBuffer.isView;
  const Uint8ArrayCtor = Uint8Array;
  const ArrayBufferCtor = ArrayBuffer;
  const PromiseCtor = Promise;

  // An ArrayBuffer, a typed array (or DataView) or a plain array travels as
  // raw bytes; everything else as JSON.
  function asBytes(args) {
    if (args instanceof ArrayBufferCtor) return new Uint8ArrayCtor(args);
    if (isView(args)) return new Uint8ArrayCtor(args.buffer, args.byteOffset, args.byteLength);
    if (isArray(args)) return new Uint8ArrayCtor(args);
    return null;
  }

  function send(command, args) {
    const bytes = asBytes(args);
    if (bytes !== null) return hook(key, command, BYTES_TYPE, bytes);
    return hook(key, command, JSON_TYPE, stringify(args === undefined ? {} : args));
  }

  // Resolves with the command's parsed answer, rejects with its plain text.
  function invoke(command, args = {}, options) {
    void options;
    try {
      return send(String(command), args);
    } catch (error) {
      return PromiseCtor.reject(String(error && error.message ? error.message : error));
    }
  }

  const internals = Object.create(null);
  Object.defineProperty(internals, 'invoke', { value: invoke, enumerable: true });
  Object.freeze(internals);
  Object.defineProperty(window, '__TRELLIS_INTERNALS__', {
    value: internals,
    enumerable: false,
    writable: false,
    configurable: false,
  });
})();
