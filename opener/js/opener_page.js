// The opener page script: adds the read-only `opener` member to the global
// page object, with one function per command of the opener facility.
(function () {
  'use strict';

  const globalObject = window.__TRELLIS__;
  if (!globalObject || !globalObject.core || typeof globalObject.core.invoke !== 'function') return;
  if (Object.prototype.hasOwnProperty.call(globalObject, 'opener')) return;
  const invoke = globalObject.core.invoke;
  const isArray = Array.isArray;

  const opener = Object.freeze({
    // Opens the address with the system's default handler, or with openWith.
    openUrl(url, openWith) {
      return invoke('plugin:opener|open_url', { url, with: openWith });
    },
    // Opens the file or folder with the system's default handler, or with openWith.
    openPath(path, openWith) {
      return invoke('plugin:opener|open_path', { path, with: openWith });
    },
    // Shows one item, or several, in the file manager; one path goes as a list of one.
    revealItemInDir(pathOrPaths) {
      const paths = isArray(pathOrPaths) ? pathOrPaths : [pathOrPaths];
      return invoke('plugin:opener|reveal_item_in_dir', { paths });
    },
  });

  Object.defineProperty(globalObject, 'opener', {
    value: opener,
    enumerable: true,
    writable: false,
    configurable: false,
  });
})();
