// How a station's shell tells the page that its first screen is on the page: until then the
// start-up's card stays over it, so that a shell still fetching its screen (or waiting for
// the desktop window) never shows as an empty page.
import type { InjectionKey } from 'vue'

export const stationScreenDrawn: InjectionKey<() => void> = Symbol('station screen drawn')
