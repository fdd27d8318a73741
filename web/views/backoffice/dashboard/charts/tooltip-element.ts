// Tooltips are handed to the chart layers as ready elements rendered by Vue,
// never as markup text: names of studios, staff and customers reach them, and
// text interpolation keeps those names text.
import { createVNode, render, type AppContext, type Component } from 'vue'

export function renderTooltip(
  component: Component,
  props: Record<string, unknown>,
  appContext?: AppContext | null,
): HTMLElement {
  const host = document.createElement('div')
  const vnode = createVNode(component, props)
  if (appContext) vnode.appContext = appContext
  render(vnode, host)
  return host
}

/** One rendered tooltip per datum, made on first hover and reused while the datum lives. */
export function tooltipCache<K extends object>(make: (datum: K) => HTMLElement) {
  let cache = new WeakMap<K, HTMLElement>()
  return {
    get(datum: K): HTMLElement {
      let element = cache.get(datum)
      if (!element) {
        element = make(datum)
        cache.set(datum, element)
      }
      return element
    },
    clear() {
      cache = new WeakMap()
    },
  }
}
