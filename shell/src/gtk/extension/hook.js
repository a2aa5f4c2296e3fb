// Evaluated by the web-process extension once per document, before any page
// script, with the extension's raw entry and the document's own Promise
// constructor. The returned function is the native hook that the shell's
// bridge set-up takes off the window: each call returns a promise that the
// UI process's reply settles.
(function (raw, PromiseCtor) {
  'use strict';
  return function (key, command, contentType, body) {
    return new PromiseCtor(function (resolve, reject) {
      raw(key, command, contentType, body, resolve, reject);
    });
  };
})
