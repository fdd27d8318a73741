// What a table cell may hold besides text and view elements: the cell
// descriptions of the shared formatters (badges, icons, avatars), drawn by
// `CellView` with the colours kept here in one place.
import { cva } from 'class-variance-authority'
import type { VNodeChild } from 'vue'
import type { BadgeColor, Cell } from '@/lib/data-table-utils'

export type CellContent = VNodeChild | Cell | Cell[]

const KINDS = new Set(['badge', 'icon', 'avatar'])

function isCell(value: unknown): value is Cell {
  if (typeof value !== 'object' || value === null) return false
  const kind = (value as { kind?: unknown }).kind
  return typeof kind === 'string' && KINDS.has(kind) && !('__v_isVNode' in value)
}

/** The formatter cells of a value, or undefined when it is text or view elements. */
export function cellsOf(value: unknown): Cell[] | undefined {
  if (isCell(value)) return [value]
  if (Array.isArray(value) && value.length > 0 && value.every(isCell)) return value
  return undefined
}

// Over the outline badge, so no hover colour of another variant shows through.
export const cellBadgeVariants = cva('border-transparent', {
  variants: {
    color: {
      green: 'bg-green-700 text-white',
      yellow: 'bg-yellow-400 text-yellow-950',
      blue: 'bg-blue-600 text-white',
      red: 'bg-red-600 text-white',
      darkRed: 'bg-red-900 text-white',
      primary: 'bg-primary text-primary-foreground',
      grey: 'bg-gray-200 text-gray-800 dark:bg-gray-700 dark:text-gray-100',
    } satisfies Record<BadgeColor, string>,
  },
  defaultVariants: { color: 'grey' },
})

export const cellIconVariants = cva('size-4', {
  variants: {
    icon: { check: 'text-green-600', x: 'text-destructive', star: '' },
    color: {
      none: '',
      yellow: 'fill-yellow-400 text-yellow-400',
      grey: 'fill-gray-300 text-gray-300 dark:fill-gray-600 dark:text-gray-600',
    },
  },
  defaultVariants: { color: 'none' },
})
