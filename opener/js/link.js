// The opener link script: a primary-button click on a link to a web, mail or
// telephone address that would open a new window (target "_blank", or Control
// or Shift held) goes to open_url instead, so the system's default handler
// opens it. Runs in the main frame at document start, with or without the
// global page object.
(function () {
  'use strict';

  if (window.top !== window) return;

  // Captured now, before the page's own scripts can replace them.
  function captureInvoke() {
    const globalObject = window.__TRELLIS__;
    if (globalObject && globalObject.core && typeof globalObject.core.invoke === 'function') {
      return globalObject.core.invoke;
    }
    const internals = window.__TRELLIS_INTERNALS__;
    if (internals && typeof internals.invoke === 'function') return internals.invoke;
    return null;
  }
  const invoke = captureInvoke();
  if (invoke === null) return;

  const OPEN_URL = 'plugin:opener|open_url';
  const SCHEMES = Object.freeze(
    Object.assign(Object.create(null), { 'http:': true, 'https:': true, 'mailto:': true, 'tel:': true }),
  );
  const AnchorElement = HTMLAnchorElement;
  const URLCtor = URL;
  const composedPath = Event.prototype.composedPath;
  const getAttribute = Element.prototype.getAttribute;
  const call = Function.prototype.call.bind(Function.prototype.call);
  const ignore = function () {};

  // The first anchor on the event's way out, shadow trees included.
  function anchorOf(event) {
    for (const node of call(composedPath, event)) {
      if (node instanceof AnchorElement) return node;
    }
    return null;
  }

  function schemeOf(href) {
    try {
      return new URLCtor(href).protocol;
    } catch (error) {
      return '';
    }
  }

  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = anchorOf(event);
    if (anchor === null || !call(getAttribute, anchor, 'href')) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    const url = anchor.href;
    if (SCHEMES[schemeOf(url)] !== true) return;
    event.preventDefault();
    // Not awaited: a refused call simply opens nothing.
    const pending = invoke(OPEN_URL, { url });
    if (pending && typeof pending.catch === 'function') pending.catch(ignore);
  });
})();
