import { computed } from 'vue'
import { useAppState } from '@/core/stores/app-state'
import { DEFAULT_PRIMARY_COLOR } from '@/core/theme/primary-color-theme'

/** The company's primary colour as CSS text, for tinting the illustrations. */
export function useCompanyHsl() {
  const app = useAppState()
  return computed(() => {
    const colour = app.company?.primaryColor
    return `hsl(${typeof colour === 'string' && colour.trim() !== '' ? colour : DEFAULT_PRIMARY_COLOR})`
  })
}
