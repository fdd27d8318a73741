// The page's light, dark or automatic colour scheme. Light and dark put the
// class of the same name on the root element; auto follows the system.
import { effectScope } from 'vue'
import { useColorMode } from '@vueuse/core'

export const COLOR_MODES = ['light', 'dark', 'auto'] as const
export type ColorMode = (typeof COLOR_MODES)[number]
export const COLOR_MODE_STORAGE_KEY = 'kestrow-color-mode'

let facility: ReturnType<typeof useColorMode> | undefined

function colorModeFacility() {
  // One page-wide instance that outlives every component.
  facility ??= effectScope(true).run(() =>
    useColorMode({
      selector: 'html',
      attribute: 'class',
      storageKey: COLOR_MODE_STORAGE_KEY,
      initialValue: 'auto',
    }),
  )!
  return facility
}

export function isColorMode(value: unknown): value is ColorMode {
  return typeof value === 'string' && (COLOR_MODES as readonly string[]).includes(value)
}

export function setColorMode(mode: ColorMode): void {
  colorModeFacility().store.value = mode
}

export function colorMode(): ColorMode {
  const stored = colorModeFacility().store.value
  return isColorMode(stored) ? stored : 'auto'
}
