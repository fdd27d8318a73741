// The device kinds and the run states of a tanning bed, as the back end reports
// them, with the message keys of their labels. Screens that show a device's type
// or a bed's state take them from here so that every screen reads alike.
import { t } from '@/core/i18n'

export const DeviceType = {
  KESTROW: 'kestrow',
  KIOSK: 'kiosk',
  FITNESS: 'fitness',
  CASH_REGISTER: 'cash_register',
  SAFE: 'safe',
  FISCAL_CASH_REGISTER: 'fiscal_cash_register',
  TERMINAL: 'terminal',
  FIRE_EXTINGUISHER: 'fire_extinguisher',
  LAY_DOWN_TANNING_BED: 'lay_down_tanning_bed',
  STAND_UP_TANNING_BED: 'stand_up_tanning_bed',
  LEGACY_LAY_DOWN_TANNING_BED: 'legacy_lay_down_tanning_bed',
  LEGACY_STAND_UP_TANNING_BED: 'legacy_stand_up_tanning_bed',
} as const
export type DeviceTypeValue = (typeof DeviceType)[keyof typeof DeviceType]

/** Every device kind, in the order the screens list them. */
export const DEVICE_TYPES: readonly DeviceTypeValue[] = Object.values(DeviceType)

export const CURRENT_BED_TYPES: readonly DeviceTypeValue[] = [
  DeviceType.LAY_DOWN_TANNING_BED,
  DeviceType.STAND_UP_TANNING_BED,
]
export const LEGACY_BED_TYPES: readonly DeviceTypeValue[] = [
  DeviceType.LEGACY_LAY_DOWN_TANNING_BED,
  DeviceType.LEGACY_STAND_UP_TANNING_BED,
]
/** The four tanning-bed kinds, in the order the creation form offers them. */
export const BED_TYPES: readonly DeviceTypeValue[] = [...CURRENT_BED_TYPES, ...LEGACY_BED_TYPES]

function isOneOf(list: readonly string[], type: unknown): boolean {
  return typeof type === 'string' && list.includes(type)
}

export function isDeviceType(type: unknown): type is DeviceTypeValue {
  return isOneOf(DEVICE_TYPES, type)
}
/** Any of the four tanning-bed kinds. */
export function isBed(type: unknown): boolean {
  return isOneOf(BED_TYPES, type)
}
/** A bed of the current model, whose controller firmware the station can write. */
export function isCurrentBed(type: unknown): boolean {
  return isOneOf(CURRENT_BED_TYPES, type)
}
export function isLegacyBed(type: unknown): boolean {
  return isOneOf(LEGACY_BED_TYPES, type)
}

/** The message key of a device kind's label. */
export function deviceTypeKey(type: DeviceTypeValue): string {
  return `type.${type}`
}

/** The label of a device kind; a kind this interface does not know shows itself. */
export function deviceTypeLabel(type: unknown): string {
  if (isDeviceType(type)) return t(deviceTypeKey(type))
  return typeof type === 'string' ? type : ''
}

export const DeviceStatus = {
  READY: 'ready',
  PREPARATION: 'preparation',
  BROWNING: 'browning',
  PAUSED: 'paused',
  COOLING: 'cooling',
  CLEANING: 'cleaning',
  ERROR: 'error',
  OFFLINE: 'offline',
  DISABLED: 'disabled',
} as const
export type DeviceStatusValue = (typeof DeviceStatus)[keyof typeof DeviceStatus]

export const DEVICE_STATUSES: readonly DeviceStatusValue[] = Object.values(DeviceStatus)

/** The steps of one tanning session, in the order a bed passes them. */
export const SESSION_STEPS: readonly DeviceStatusValue[] = [
  DeviceStatus.PREPARATION,
  DeviceStatus.BROWNING,
  DeviceStatus.COOLING,
  DeviceStatus.CLEANING,
]

/** States in which the bed is taken: a session runs or the bed still needs cleaning. */
export const OCCUPIED_STATUSES: readonly DeviceStatusValue[] = [
  ...SESSION_STEPS,
  DeviceStatus.PAUSED,
]

export function isDeviceStatus(status: unknown): status is DeviceStatusValue {
  return isOneOf(DEVICE_STATUSES, status)
}
export function isOccupied(status: unknown): boolean {
  return isOneOf(OCCUPIED_STATUSES, status)
}

// States shown without a short form of their own.
const NO_SHORT_LABEL: ReadonlySet<DeviceStatusValue> = new Set([
  DeviceStatus.ERROR,
  DeviceStatus.OFFLINE,
])

export function deviceStatusKey(status: DeviceStatusValue): string {
  return `devices.status.${status}.label`
}

/** The key of the state's short label; none for states that have no short form. */
export function deviceStatusShortKey(status: DeviceStatusValue): string | undefined {
  return NO_SHORT_LABEL.has(status) ? undefined : `devices.status.${status}.short`
}

/** The state's label; an unknown state shows itself. */
export function deviceStatusLabel(status: unknown): string {
  if (isDeviceStatus(status)) return t(deviceStatusKey(status))
  return typeof status === 'string' ? status : ''
}

/** The state's short label: the long one where there is no short form. */
export function deviceStatusShortLabel(status: unknown): string {
  if (!isDeviceStatus(status)) return typeof status === 'string' ? status : ''
  const key = deviceStatusShortKey(status)
  return key ? t(key) : t(deviceStatusKey(status))
}
