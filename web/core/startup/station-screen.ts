// How a station's shell tells the page that its first screen is on the page: until then the
// start-up's card stays over it, so that a shell still fetching its screen (or waiting for
// the desktop window) never shows as an empty page.
import type { InjectionKey } from 'vue'
import type { StartupView } from './startup-sequence'

export const stationScreenDrawn: InjectionKey<() => void> = Symbol('station screen drawn')

/** The start-up's view state, for what stands in for its card until the card's code is here. */
export const startupViewKey: InjectionKey<() => StartupView> = Symbol('start-up view')
