// The timeline's rows from the projects: each from its start day to its due day,
// or for one day when it has no due day (a bar without dates draws nothing).
import type { Id } from '@/services/models'

export interface Project {
  id?: Id | null
  name?: string | null
  description?: string | null
  startsAt?: string | null
  dueDate?: string | null
  [field: string]: unknown
}

export interface GanttTask {
  id: string
  name: string
  /** Calendar days, "YYYY-MM-DD". */
  start: string
  end: string
}

const DAY = /^(\d{4}-\d{2}-\d{2})/

/** The calendar day a stored date names; undefined for none or no date. */
function dayOf(value: unknown): string | undefined {
  if (typeof value !== 'string') return undefined
  const match = DAY.exec(value.trim())
  if (!match) return undefined
  return Number.isNaN(Date.parse(match[1]!)) ? undefined : match[1]
}

/** Projects without an id or a start day have no place on the timeline. */
export function ganttTasks(projects: readonly Project[] | null | undefined): GanttTask[] {
  const tasks: GanttTask[] = []
  for (const project of projects ?? []) {
    const start = dayOf(project.startsAt)
    if (project.id === undefined || project.id === null || project.id === '' || !start) continue
    const due = dayOf(project.dueDate)
    // A due day before the start would be refused by the chart: the bar keeps its start day.
    const end = due && due >= start ? due : start
    tasks.push({ id: String(project.id), name: project.name ?? '', start, end })
  }
  return tasks
}
