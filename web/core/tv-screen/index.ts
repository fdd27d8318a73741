// The customer-facing TV screen: the root component the window `tv-screen` shows.
export { default as TvScreenApp } from './TvScreenApp.vue'
export { default as MainLayout } from './MainLayout.vue'
export { default as MachineList } from './MachineList.vue'
export { default as MachineCard } from './MachineCard.vue'
export { default as SalonInfo } from './SalonInfo.vue'
export { default as PriceInfo } from './PriceInfo.vue'
export { default as ClockWidget } from './ClockWidget.vue'
export { tvScreenSettings } from './tv-settings'
