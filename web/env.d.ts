/// <reference types="vite/client" />

declare const __ORV_BUILD_SETTINGS__: Readonly<Record<string, string>>

declare module '*.vue' {
  import type { DefineComponent } from 'vue'
  const component: DefineComponent<object, object, unknown>
  export default component
}
