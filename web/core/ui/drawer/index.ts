import type { InjectionKey } from 'vue'

export { default as Drawer } from './Drawer.vue'
export { default as DrawerContent } from './DrawerContent.vue'
export { default as DrawerHeader } from './DrawerHeader.vue'
export { default as DrawerFooter } from './DrawerFooter.vue'
export { default as DrawerTitle } from './DrawerTitle.vue'
export { default as DrawerDescription } from './DrawerDescription.vue'
export { default as DrawerOverlay } from './DrawerOverlay.vue'

/** Whether an open drawer asks the page behind it to shrink back (read by the shell). */
export const DRAWER_SCALE_KEY: InjectionKey<boolean> = Symbol('drawer-scale-background')
