// The pass column of the lists that show tanning sessions of a purchase or of a
// cashier session: one pass line per usage, stacked; "-" for a session without one.
import { h, type VNode } from 'vue'
import type { BrowningSession } from '@/services/models'
import BrowningSessionPassComponent from './BrowningSessionPassComponent.vue'
import { passUsages } from '@/core/sales/pass-usages'

export function passUsageCell(session: BrowningSession): VNode | string {
  const usages = passUsages(session, 'shift')
  if (usages.length === 0) return '-'
  return h(
    'div',
    { class: 'flex flex-col gap-1' },
    usages.map((usage) =>
      h(BrowningSessionPassComponent, {
        key: String(usage.passId),
        ...usage,
        seconds: usage.seconds || Number(session.seconds) || 0,
      }),
    ),
  )
}
