export { default as DeviceDetailsModal } from './DeviceDetailsModal.vue'
export { default as DeviceEdit } from './DeviceEdit.vue'
export { default as DeviceConfigureModal } from './DeviceConfigureModal.vue'
export { default as DevicePricingModal } from './DevicePricingModal.vue'
export { default as DeviceTerminalModal } from './DeviceTerminalModal.vue'
export { default as DeviceExpirationModal } from './DeviceExpirationModal.vue'
export { default as DeviceSetRunningSecondsModal } from './DeviceSetRunningSecondsModal.vue'
export { default as DeviceResetModal } from './DeviceResetModal.vue'
export { default as TanningBedCreateModal } from './TanningBedCreateModal.vue'
export { default as CashRegisterModal } from './CashRegisterModal.vue'
export { default as FireExtinguisherModal } from './FireExtinguisherModal.vue'
export type { Device, ElectricalConnection } from './device'
export * from './device-types'
export { DeviceAction, deviceActions, shownActions, type DeviceActionSpec } from './device-actions'
export type { DeviceActionState } from './device-actions'
export { deviceRows, electricalConnectionsText, rowText, type DeviceRow } from './device-rows'
export {
  EXPIRY_QUICK_PICKS,
  dayPreset,
  expiryIso,
  localCalendarDay,
  quickPickInstant,
  utcCalendarDay,
} from './expiry'
