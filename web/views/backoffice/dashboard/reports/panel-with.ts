import { h, type Component, type FunctionalComponent } from 'vue'

/**
 * A panel that one component serves under several configurations, fixed here so
 * that a report page can list it beside the others and hand it the same inputs.
 */
export function panelWith(panel: Component, fixed: Record<string, unknown>): FunctionalComponent {
  const bound: FunctionalComponent = (_props, { attrs }) => h(panel, { ...attrs, ...fixed })
  return bound
}
