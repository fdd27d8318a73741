// The colour tokens records carry (a job type's badge colour), and the classes
// that paint them; one list for the picker and every screen that shows them.
export const COLOURS = ['gray-600', 'blue-600', 'red-600'] as const

export const SWATCH: Record<string, string> = {
  'gray-600': 'bg-gray-600',
  'blue-600': 'bg-blue-600',
  'red-600': 'bg-red-600',
}

/** The background class of a colour token; grey for none or an unknown one. */
export function swatchOf(colour: unknown): string {
  return (typeof colour === 'string' && SWATCH[colour]) || SWATCH['gray-600']!
}
