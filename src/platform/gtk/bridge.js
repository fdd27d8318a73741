(() => {
  if (window.__ORVANTA_BRIDGE__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.orvanta;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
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
