// The cells the stock tables share: a status or change type as its badge and
// text, and a studio's name with the internal stores' names translated.
import { useI18n } from 'vue-i18n'
import { valueText } from '@/core/i18n/value-text'
import { DataTableUtils } from '@/lib/data-table-utils'

export function useStockCells() {
  const { t, te } = useI18n()
  return {
    /** A badge coloured by the value, with the text of `status.` and the value. */
    statusBadge(value: unknown) {
      const text = typeof value === 'string' && value !== '' ? value : ''
      if (text === '') return '-'
      return DataTableUtils.statusBadge(text, valueText('status', text, { t, te }))
    },
    /** The studio's name; an internal store by its translated name; "-" for none. */
    studioName(studio: unknown): string {
      const name = (studio as { name?: unknown } | null | undefined)?.name
      if (typeof name !== 'string' || name === '') return '-'
      if (name.startsWith('INTERNAL_')) {
        const key = `studios.internal.${name}`
        return te(key) ? t(key) : name
      }
      return name
    },
  }
}
