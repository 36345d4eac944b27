// The shell's page-side interface: window.ravelin. Calls go to the program through the
// backend's window.__ravelin_ipc; every call carries this run's bridge key.
(function () {
  "use strict";
  const ipc = window.__ravelin_ipc;
  if (typeof ipc !== "function" || window.ravelin) return;

  const KEY = "@RAVELIN_BRIDGE_KEY@";

  function invoke(cmd, args) {
    return ipc(JSON.stringify({ key: KEY, cmd: String(cmd), args: args === undefined ? {} : args }));
  }

  const handlers = new Map();  // listener id -> { event, handler }

  function unlisten(event, id) {
    handlers.delete(id);
    return invoke("event:unlisten", { event, eventId: id });
  }

  const api = {
    invoke,
    // The program delivers events here.
    __event(event, payload) {
      for (const [id, entry] of handlers) {
        if (entry.event === event) entry.handler({ event, id, payload });
      }
    },
  };

  // {area: [[method, command], ...]}, written in by the program from its operation tables.
  // Each function takes the command's arguments as one object.
  for (const [area, methods] of Object.entries(@RAVELIN_OPERATIONS@)) {
    api[area] = {};
    for (const [name, cmd] of methods) api[area][name] = (args) => invoke(cmd, args);
  }

  // Listening keeps the page's handler here; the program sends only the event's name.
  function listener(cmd, event, handler, delivered) {
    return invoke(cmd, { event }).then((id) => {
      handlers.set(id, { event: delivered, handler });
      return id;
    });
  }
  Object.assign(api.event, {
    listen: (event, handler) =>
      listener("event:listen", event, handler, event).then((id) => () => unlisten(event, id)),
    unlisten,
    emit: (event, payload) => invoke("event:emit", { event, payload }),
    emitTo: (target, event, payload) => invoke("event:emit_to", { target, event, payload }),
  });
  // Application events arrive as "app:<event>".
  Object.assign(api.app, {
    registerListener: (event, handler) => listener("app:register_listener", event, handler, "app:" + event),
    removeListener(event, id) {
      handlers.delete(id);
      return invoke("app:remove_listener", { event, eventId: id });
    },
  });

  Object.defineProperty(window, "ravelin", { value: api, enumerable: false, writable: false, configurable: false });
})();
