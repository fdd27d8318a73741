// How the report pages name and colour a cash movement by its type code.
import { messageKey } from '@/core/i18n'
import type { ReportTone } from './report-formatters'

type Translate = (key: string) => string

interface KnownType {
  label: string
  tone: ReportTone
}

const KNOWN: Readonly<Record<string, KnownType>> = {
  cash_in: {
    label: messageKey(
      'auto.views.backoffice.dashboard.business.summary.businesssummarycashmovements.682',
    ),
    tone: 'green',
  },
  cash_out: {
    label: messageKey(
      'auto.views.backoffice.dashboard.business.summary.businesssummarycashmovements.683',
    ),
    tone: 'red',
  },
  safe_deposit: {
    label: messageKey('auto.views.backoffice.cashiersession.closecashiersessionview.435'),
    tone: 'amber',
  },
}

const known = (type: string | null | undefined) => KNOWN[(type ?? '').toLowerCase()]

/**
 * The label of a movement type: the known types by name whatever their case; any
 * other code with its underscores as blanks and its first letter capital; "-" for none.
 */
export function cashMovementLabel(type: string | null | undefined, translate: Translate): string {
  const hit = known(type)
  if (hit) return translate(hit.label)
  if (!type) return '-'
  const text = type.replace(/_/g, ' ')
  return text.charAt(0).toUpperCase() + text.slice(1)
}

/** Cash in is green, cash out red, every other movement amber. */
export function cashMovementTone(type: string | null | undefined): ReportTone {
  return known(type)?.tone ?? 'amber'
}
