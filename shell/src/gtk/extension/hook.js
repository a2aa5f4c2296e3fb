// Evaluated by the web-process extension once per document, before any page
// script, with the extension's raw entry and the document's own Promise
// constructor. The returned function is the native hook that the shell's
// bridge set-up takes off the window: each call returns a promise that the
// UI process's reply settles.
(function (raw, PromiseCtor) {
  'use strict';
  return function (key, command, contentType, body) {
    // The name's length in UTF-16 units lets the native side notice text
    // that did not survive conversion (lone surrogates); a string's length
    // cannot be redefined by page script.
    const commandLength = typeof command === 'string' ? command.length : -1;
    return new PromiseCtor(function (resolve, reject) {
      raw(key, command, contentType, body, resolve, reject, commandLength);
    });
  };
})
