// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { loadTextGroups, t } from '@/core/i18n'
import { scheduleTable } from './schedule-table'
import { newShift, type RotaStudio, type Shift } from './worktime-editor'
import { monthColumns } from './worktime-month'

// These texts come with their screens, as on the page.
await loadTextGroups('worktime-editor')

const studio: RotaStudio = { id: 's-a', name: 'A' }
const other: RotaStudio = { id: 's-b', name: 'B' }
const person = (id: string, firstName: string, lastName: string) => ({
  id,
  user: { firstName, lastName },
})
const at = (
  s: RotaStudio,
  day: number,
  from: number,
  to: number,
  employee: Shift['employee'] = null,
) => ({
  ...newShift(
    s,
    { year: 2025, month: 3 },
    day,
    { fromHours: from, fromMinutes: 0, toHours: to, toMinutes: 0 },
    null,
  ),
  employee,
})
const days = monthColumns(2025, 3)
const texts = {
  day: t('employees.worktime.editor.pdf.day'),
  dayLabel: (d: { day: number; weekday: number }) =>
    t('employees.worktime.editor.pdf.dayLabel', {
      month: t('month.3'),
      day: d.day,
      weekday: t(`day.${d.weekday}`),
    }),
}

describe('the printed schedule of a studio', () => {
  it('has a column per time pair and lists who works each, joined by ", "', () => {
    const table = scheduleTable(
      [
        at(studio, 1, 8, 14, person('1', 'Kiss', 'Éva')),
        at(other, 1, 6, 10, person('3', 'Más', 'Üzlet')),
        at(studio, 1, 14, 20),
        at(studio, 1, 8, 14, person('2', 'Nagy', 'Ödön')),
        at(studio, 2, 14, 20, person('3', 'Szűcs', 'Ő')),
      ],
      's-a',
      days,
      texts,
    )
    expect(table.head).toEqual(['Nap', '08:00 - 14:00', '14:00 - 20:00'])
    expect(table.body).toHaveLength(31)
    expect(table.body[0]).toEqual(['március 1. (szombat)', 'Kiss Éva, Nagy Ödön', ''])
    expect(table.body[1]).toEqual(['március 2. (vasárnap)', '', 'Szűcs Ő'])
  })

  it('has the day column only without shifts', () => {
    const table = scheduleTable([at(other, 1, 8, 14)], 's-a', days, texts)
    expect(table.head).toEqual(['Nap'])
    expect(table.body[0]).toEqual(['március 1. (szombat)'])
  })
})
