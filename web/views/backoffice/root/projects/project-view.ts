// How the projects screen lists a project and what its form writes.
import * as z from 'zod'
import { richTextCell } from '@/core/components/rich-text-cell'
import type { TableColumn } from '@/core/components/table-types'
import { optionalDay, optionalText, requiredDay, requiredName } from '@/core/forms/field-schemas'
import { DataTableUtils } from '@/lib/data-table-utils'
import type { Project } from './gantt-tasks'

export const PROJECT_COLUMNS: TableColumn<Project>[] = [
  { accessorKey: 'name' },
  // The form edits the description as rich text: it is shown sanitised, not as its tags.
  { accessorKey: 'description', cell: richTextCell },
  {
    accessorKey: 'startsAt',
    cell: ({ row }) => DataTableUtils.dateFormatter(row.original.startsAt),
  },
  { accessorKey: 'dueDate', cell: ({ row }) => DataTableUtils.dateFormatter(row.original.dueDate) },
]

export const projectSchema = z.object({
  name: requiredName(),
  description: optionalText(),
  startsAt: requiredDay(),
  dueDate: optionalDay(),
})
