// The page's light, dark or automatic colour scheme. Light and dark put the
// class of the same name on the root element; auto follows the system.
//
// Each station mode keeps a choice of its own: the kiosk and the fitness
// station run dark, and what they store must not become the staff member's
// choice once the same station runs the staff interface again.
import { computed, effectScope } from 'vue'
import { useColorMode, useStorage } from '@vueuse/core'
import { useAppState } from '@/core/stores/app-state'

export const COLOR_MODES = ['light', 'dark', 'auto'] as const
export type ColorMode = (typeof COLOR_MODES)[number]
/** The staff interface's choice. */
export const COLOR_MODE_STORAGE_KEY = 'kestrow-color-mode'

/** Where the scheme of a station mode is kept. */
export function colorModeStorageKey(stationMode: string): string {
  return stationMode === 'kiosk' || stationMode === 'fitness'
    ? `${COLOR_MODE_STORAGE_KEY}-${stationMode}`
    : COLOR_MODE_STORAGE_KEY
}

let facility: ReturnType<typeof useColorMode> | undefined

function colorModeFacility() {
  // One page-wide instance that outlives every component.
  facility ??= effectScope(true).run(() => {
    const app = useAppState()
    const stored = new Map<string, ReturnType<typeof useStorage<string>>>()
    const storeOf = (key: string) => {
      let ref = stored.get(key)
      if (!ref) stored.set(key, (ref = useStorage<string>(key, 'auto')))
      return ref
    }
    const current = computed({
      get: () => storeOf(colorModeStorageKey(app.mode)).value,
      set: (mode: string) => {
        storeOf(colorModeStorageKey(app.mode)).value = mode
      },
    })
    return useColorMode({
      selector: 'html',
      attribute: 'class',
      storageRef: current,
      initialValue: 'auto',
    })
  })!
  return facility
}

export function isColorMode(value: unknown): value is ColorMode {
  return typeof value === 'string' && (COLOR_MODES as readonly string[]).includes(value)
}

/** Sets and keeps the scheme of the station mode the page runs in. */
export function setColorMode(mode: ColorMode): void {
  colorModeFacility().store.value = mode
}

export function colorMode(): ColorMode {
  const stored = colorModeFacility().store.value
  return isColorMode(stored) ? stored : 'auto'
}
