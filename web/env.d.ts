/// <reference types="vite/client" />

declare const __ORV_BUILD_SETTINGS__: Readonly<Record<string, string>>

declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}

// The part of the Gantt chart package this application uses.
declare module 'frappe-gantt' {
  export interface FrappeGanttTask {
    id: string
    name: string
    start: string
    end: string
    progress?: number
    dependencies?: string
    custom_class?: string
  }
  export interface FrappeGanttOptions {
    readonly?: boolean
    popup?: false | ((ctx: unknown) => void)
    view_mode?: 'Hour' | 'Quarter Day' | 'Half Day' | 'Day' | 'Week' | 'Month' | 'Year'
    view_mode_select?: boolean
    language?: string
    today_button?: boolean
    scroll_to?: string
    container_height?: number | 'auto'
    infinite_padding?: boolean
  }
  export default class Gantt {
    constructor(
      wrapper: HTMLElement | SVGElement | string,
      tasks: FrappeGanttTask[],
      options?: FrappeGanttOptions,
    )
    refresh(tasks: FrappeGanttTask[]): void
    /** The "today" button the chart puts into its side header, when it has one. */
    $today_button?: HTMLElement
  }
}
