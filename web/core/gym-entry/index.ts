// The gym entry station: the shell a `fitness` station shows instead of the staff application.
export { default as FitnessApp } from './FitnessApp.vue'
export { GymStation } from './gym-station'
export { gymEntrySettings } from './gym-settings'
