import type { Composer } from 'vue-i18n'

/** Message key prefix of every text of the installer screen. */
export const INSTALLER_KEYS = 'devices.terminalUsbInstaller'

/** How often the attached devices are listed while the dialog is open. */
export const LIST_INTERVAL_MS = 1000

/** One Android device attached by USB, as the desktop side lists it. */
export interface AdbDevice {
  serial: string
  model: string
  state: string
}

/** Installer codes are lower-case words joined by "_"; anything else is a free text. */
const CODE = /^[a-z][a-z_]*$/

type Lookup = Pick<Composer, 't' | 'te' | 'locale'>

// The key checks look at the current language's own catalogue only: a language
// without this group shows raw states and the generic failure line of its fallback.
function own(i18n: Lookup, key: string): boolean {
  return i18n.te(key, i18n.locale.value)
}

/** A device state as shown: its catalogue text, else the raw state word. */
export function stateText(i18n: Lookup, state: string): string {
  const key = `${INSTALLER_KEYS}.states.${state}`
  return CODE.test(state) && own(i18n, key) ? i18n.t(key) : state
}

/** A failure as shown: the translated code, else the generic line and the text as it came. */
export function failureText(i18n: Lookup, text: string): string {
  const key = `${INSTALLER_KEYS}.errors.${text}`
  if (CODE.test(text) && own(i18n, key)) return i18n.t(key)
  return `${i18n.t(`${INSTALLER_KEYS}.failed`)}\n${text}`
}

/** The error text of a rejected desktop call. */
export function reasonText(reason: unknown): string {
  if (reason instanceof Error) return reason.message
  return typeof reason === 'string' ? reason : String(reason)
}

/** Keeps only well-formed device records of a listing answer. */
export function devicesOf(answer: unknown): AdbDevice[] {
  if (!Array.isArray(answer)) throw new Error('invalid device list')
  return answer.filter(
    (d): d is AdbDevice =>
      typeof d === 'object' &&
      d !== null &&
      typeof (d as AdbDevice).serial === 'string' &&
      typeof (d as AdbDevice).model === 'string' &&
      typeof (d as AdbDevice).state === 'string',
  )
}
