import { contrastRatio, readableOn, rgbOfHsl, WHITE } from '@/lib/contrast'
import type { Company } from '@/services/models'

export const DEFAULT_PRIMARY_COLOR = '328 93% 46%'

/** Applies the company's brand colour (HSL components as one text) to the page. */
export const PrimaryColorTheme = {
  init(company: Company | null | undefined): void {
    const colour =
      typeof company?.primaryColor === 'string' && company.primaryColor.trim() !== ''
        ? company.primaryColor
        : DEFAULT_PRIMARY_COLOR
    document.documentElement.style.setProperty('--primary', colour)
    document.documentElement.style.setProperty('--primary-foreground', foregroundOn(colour))
  },
}

// White on the brand colour while it reads 4.5:1 (the look the brand colours are chosen
// for); on a colour too light for that, black, which then always does.
const WHITE_HSL = '0 0% 100%'
const BLACK_HSL = '0 0% 0%'

/** The colour (HSL components) of text written on the brand colour `colour`. */
export function foregroundOn(colour: string): string {
  const ground = rgbOfHsl(colour)
  if (!ground || contrastRatio(WHITE, ground) >= 4.5) return WHITE_HSL
  return readableOn(ground) === WHITE ? WHITE_HSL : BLACK_HSL
}
