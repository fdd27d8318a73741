// Cells the session's tab lists share: a coloured badge and the "-" of an empty value.
import { h, type VNode } from 'vue'
import { DataTableUtils } from '@/lib/data-table-utils'
import { UserHelper } from '@/lib/user-helper'

const TONES = {
  green: 'bg-green-700 text-white',
  red: 'bg-red-600 text-white',
  emerald: 'bg-emerald-700 text-white',
  amber: 'bg-amber-500 text-amber-950',
  slate: 'bg-slate-500 text-white',
  neutral: 'bg-secondary text-secondary-foreground',
} as const
export type BadgeTone = keyof typeof TONES

export function toneBadge(text: string, tone: BadgeTone): VNode {
  return h(
    'span',
    {
      class: `inline-flex rounded-full px-2.5 py-0.5 text-xs font-semibold ${TONES[tone]}`,
      'data-tone': tone,
    },
    text,
  )
}

/** Date and time, "-" when there is none. */
export const when = (value: unknown) =>
  DataTableUtils.dateTimeFormatter(value as string | null | undefined, '-')

/** The person's full name, "-" when there is none. */
export function fullName(...people: unknown[]): string {
  for (const p of people) {
    if (p && typeof p === 'object') {
      const name = UserHelper.getFullName(p as Parameters<typeof UserHelper.getFullName>[0])
      if (name) return name
    }
  }
  return '-'
}

export const money = (value: unknown) => DataTableUtils.formatCurrency(Number(value) || 0)
