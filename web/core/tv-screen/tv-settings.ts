// Values of the TV screen that differ per studio chain or studio. Kept in this one
// place so that a deployment changes them here instead of inside the screens.
import { ALTERNATIVE_LOGO_STUDIO_ID } from '@/core/shell/constants'

export const tvScreenSettings = {
  /** The chain's logo, shown in the information column. */
  logo: '/logo.png',
  /** The studio whose TV shows the alternative ("luxury") logo instead. */
  alternativeLogoStudioId: ALTERNATIVE_LOGO_STUDIO_ID,
  alternativeLogo: '/luxury.png',
  /** The tanning price on the price board, in forints per minute. */
  tanningPricePerMinute: 240,
}

export type TvScreenSettings = typeof tvScreenSettings
