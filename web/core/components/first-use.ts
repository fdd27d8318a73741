import { defineAsyncComponent, defineComponent, h, ref, watch, type Component, type Ref } from 'vue'

/**
 * True from the first time `shown` is true on. A dialog whose code is fetched on first
 * use is mounted then and stays mounted, so it closes with its animation and keeps what
 * it held, as one mounted from the start would.
 */
export function useFirstUse(shown: () => boolean): Readonly<Ref<boolean>> {
  const used = ref(shown())
  if (!used.value) {
    const stop = watch(shown, (now) => {
      if (!now) return
      used.value = true
      stop()
    })
  }
  return used
}

/**
 * A dialog that stays out of its parent's code until it is first shown: it renders nothing
 * (and its code is not fetched) until `shown` holds for the attributes it is given, then the
 * dialog itself with those attributes from then on, so it closes with its animation as one
 * mounted from the start would.
 */
export function lazyDialog(
  load: () => Promise<Component | { default: Component }>,
  shown: (attrs: Record<string, unknown>) => boolean,
): Component {
  const Dialog = defineAsyncComponent(load)
  return defineComponent({
    inheritAttrs: false,
    setup(_, { attrs, slots }) {
      let used = false
      return () => {
        used ||= shown(attrs)
        return used ? h(Dialog, attrs, slots) : null
      }
    },
  })
}
