// The studio's weekly duty board as the page edits it: templates dropped on a day
// and time of day become duties, a template at most once per cell; a duty leaves
// the board only through the delete target and never moves between cells. A
// stored duty the board cannot place is kept as it came.
import { uuidV4 } from '@/lib/uuid'

export const DAY_TYPES = ['at_open', 'during_day', 'at_close', 'cleaning_mode'] as const
export type DayType = (typeof DAY_TYPES)[number]
export const DAYS = [1, 2, 3, 4, 5, 6, 7] as const

export interface DutyTemplate {
  id: string | number
  name?: string | null
  description?: string | null
}

export interface StudioDuty {
  id: string
  template: DutyTemplate
  day: number
  dayType: DayType
}

const isDayType = (value: unknown): value is DayType => DAY_TYPES.includes(value as DayType)

/** The duties of an answer that the board can show; a record it cannot place is left out. */
export function readDuties(items: unknown[]): StudioDuty[] {
  const out: StudioDuty[] = []
  for (const item of items) {
    if (!item || typeof item !== 'object') continue
    const raw = item as Record<string, unknown>
    const template = raw.template as DutyTemplate | null | undefined
    const day = Number(raw.day)
    if (!template || typeof template !== 'object' || template.id === undefined) continue
    if (!Number.isInteger(day) || day < 1 || day > 7 || !isDayType(raw.dayType)) continue
    out.push({ id: String(raw.id), template, day, dayType: raw.dayType })
  }
  return out
}

export function cellDuties(board: readonly StudioDuty[], day: number, dayType: DayType) {
  return board.filter((d) => d.day === day && d.dayType === dayType)
}

/**
 * A drop on a cell: a template the cell does not hold yet becomes a new duty there;
 * anything else (a template it holds, a duty card, an unknown id) changes nothing.
 */
export function dropOnCell(
  board: readonly StudioDuty[],
  templates: readonly DutyTemplate[],
  carried: string,
  day: number,
  dayType: DayType,
  newId: () => string = uuidV4,
): StudioDuty[] {
  const template = templates.find((t) => String(t.id) === carried)
  if (!template) return [...board]
  const held = cellDuties(board, day, dayType).some((d) => String(d.template.id) === carried)
  if (held) return [...board]
  return [...board, { id: newId(), template, day, dayType }]
}

/** A drop on the delete target removes the carried duty; any other id removes nothing. */
export function dropOnTrash(board: readonly StudioDuty[], carried: string): StudioDuty[] {
  return board.filter((d) => d.id !== carried)
}

/**
 * The stored duties the board cannot place (a day or a time of day it does not
 * know): not shown, but kept, so that saving the board does not delete them.
 */
export function unplacedDuties(items: unknown[]): Record<string, unknown>[] {
  const placed = new Set(readDuties(items).map((d) => d.id))
  return items.filter(
    (item): item is Record<string, unknown> =>
      !!item &&
      typeof item === 'object' &&
      (item as Record<string, unknown>).id !== undefined &&
      !placed.has(String((item as Record<string, unknown>).id)),
  )
}

/** What the save sends: every duty on the board, then the stored ones it does not show, as they came. */
export function boardPayload(
  board: readonly StudioDuty[],
  unplaced: readonly Record<string, unknown>[] = [],
) {
  const shown = board.map((d) => ({
    templateId: d.template.id,
    id: d.id,
    day: d.day,
    dayType: d.dayType,
  }))
  // Sent as they came: the board does not judge what it cannot show.
  const kept = unplaced.map((raw) => ({
    templateId: ((raw.template as DutyTemplate | null | undefined)?.id ??
      raw.templateId) as DutyTemplate['id'],
    id: String(raw.id),
    day: raw.day as number,
    dayType: raw.dayType as string,
  }))
  return [...shown, ...kept]
}
