(() => {
  if (window.__ORVANTA_BRIDGE__) return;
  // The native channel lives in a script world of its own, in this top-level document only:
  // a page in a frame cannot reach it. Calls cross to it as events on this window, each with
  // the number its answer comes back with.
  const CALL = "orvanta-bridge-call";
  const ANSWER = "orvanta-bridge-answer";
  const dispatch = EventTarget.prototype.dispatchEvent.bind(window);
  const pending = new Map();
  let next = 0;
  window.addEventListener(ANSWER, (e) => {
    if (typeof e.detail !== "string") return;
    let answer;
    try {
      answer = JSON.parse(e.detail);
    } catch {
      return;
    }
    const done = pending.get(answer.id);
    if (!done) return;
    pending.delete(answer.id);
    done(answer.envelope);
  });
  const post = (message) =>
    new Promise((resolve) => {
      const id = ++next;
      const detail = JSON.stringify({ id, message });
      pending.set(id, resolve);
      dispatch(new CustomEvent(CALL, { detail }));
    });
  const listeners = new Map();
  const call = (message) =>
    post(message).then((envelope) => {
      const reply = typeof envelope === "string" ? JSON.parse(envelope) : envelope;
      if (reply && reply.ok) return reply.value;
      throw reply ? reply.error : "no answer";
    });
  const bridge = {
    label: "__ORVANTA_LABEL__",
    invoke(cmd, args) {
      if (typeof cmd !== "string") return Promise.reject("invalid command name");
      if (args instanceof ArrayBuffer || ArrayBuffer.isView(args)) {
        return call({ cmd, bytes: true });
      }
      return call({ cmd, args: args === undefined ? {} : args });
    },
    listen(event, handler) {
      let set = listeners.get(event);
      if (!set) {
        set = new Set();
        listeners.set(event, set);
      }
      set.add(handler);
      const registered = call({ cmd: "plugin:event|listen", args: { event } });
      registered.catch(() => set.delete(handler));
      return () => {
        set.delete(handler);
        if (set.size === 0) {
          listeners.delete(event);
          call({ cmd: "plugin:event|unlisten", args: { event } }).catch(() => {});
        }
      };
    },
    __dispatch(event, payload) {
      const set = listeners.get(event);
      if (!set) return;
      for (const h of Array.from(set)) {
        try {
          h(payload);
        } catch (e) {
          console.error(e);
        }
      }
    },
  };
  Object.defineProperty(window, "__ORVANTA_BRIDGE__", { value: Object.freeze(bridge) });
})();
