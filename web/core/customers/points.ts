// The loyalty point correction as typed: a whole number, negative to take points away.

const CONTROL_KEYS = new Set([
  'Backspace',
  'Delete',
  'ArrowLeft',
  'ArrowRight',
  'Tab',
  'Enter',
  'Escape',
])

/** Only digits, "-" and the editing keys reach the field. */
export function correctionKeyAllowed(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey'>) {
  if (event.ctrlKey || event.metaKey) return true
  return CONTROL_KEYS.has(event.key) || /^[0-9-]$/.test(event.key)
}

/** The field read as a whole number in base 10; none for a text that is no number. */
export function correctionOf(text: string): number | null {
  const trimmed = text.trim()
  if (!/^-?\d+$/.test(trimmed)) return null
  const n = Number.parseInt(trimmed, 10)
  return Number.isSafeInteger(n) ? n : null
}

/** The example line of the earn rate: points for every 1000 forints, halves upwards. */
export function pointsPerThousand(rate: unknown): number {
  const n = typeof rate === 'number' ? rate : Number.parseFloat(String(rate ?? ''))
  return Number.isFinite(n) ? Math.floor(n * 1000 + 0.5) : 0
}
