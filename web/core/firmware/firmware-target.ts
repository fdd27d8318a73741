/** Controller kinds a device can carry. */
export const FirmwareTarget = {
  LAY_DOWN_TANNING_BED: 'lay_down_tanning_bed',
  STAND_UP_TANNING_BED: 'stand_up_tanning_bed',
  KIOSK: 'kiosk',
  FITNESS: 'fitness',
  DOOR_OPENER: 'door_opener',
  MANAGER: 'manager',
} as const
export type FirmwareTargetValue = (typeof FirmwareTarget)[keyof typeof FirmwareTarget]

export interface FirmwareSource {
  /** Repository path below the firmware host. */
  repository: string
  /** PlatformIO environment (board) to build. */
  environment: string
}

const CONTROLLER: FirmwareSource = {
  repository: 'brenmoor/esp-controller.git',
  environment: 'm5stack-stamps3',
}

const SOURCES: Partial<Record<string, FirmwareSource>> = {
  [FirmwareTarget.MANAGER]: {
    repository: 'brenmoor/esp-manager.git',
    environment: 'ESP32-S3-DevKitC-1',
  },
  [FirmwareTarget.LAY_DOWN_TANNING_BED]: CONTROLLER,
  [FirmwareTarget.STAND_UP_TANNING_BED]: CONTROLLER,
}

/** The firmware of a controller kind; none for kinds without their own firmware yet. */
export function firmwareSource(type: unknown): FirmwareSource | undefined {
  return typeof type === 'string' && Object.hasOwn(SOURCES, type) ? SOURCES[type] : undefined
}

/** A text of the firmware sources that the tool replaces before building. */
export interface SourcePlaceholder {
  name: string
  value: string
  default: string
}

/** The marker the firmware sources carry where the device's identifier belongs. */
export const ESP_UUID_MARKER = 'j6c22cb6-abae-4fdf-808a-b06dd2764462'

export function sourcePlaceholders(deviceId: string | null | undefined): SourcePlaceholder[] {
  return [{ name: 'ESP_UUID', value: deviceId ?? '', default: ESP_UUID_MARKER }]
}
