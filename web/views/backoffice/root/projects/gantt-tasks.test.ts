// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { ganttTasks } from './gantt-tasks'

describe('timeline rows from projects', () => {
  it.each([
    [
      'a due date ends the bar',
      { id: 'p-1', name: 'Felújítás', startsAt: '2026-03-01', dueDate: '2026-04-15' },
      { id: 'p-1', name: 'Felújítás', start: '2026-03-01', end: '2026-04-15' },
    ],
    [
      'without a due date the bar is its start day',
      { id: 7, name: 'Nyitás', startsAt: '2026-05-10', dueDate: null },
      { id: '7', name: 'Nyitás', start: '2026-05-10', end: '2026-05-10' },
    ],
    [
      'stored points in time count by their day',
      {
        id: 'p-2',
        name: 'X',
        startsAt: '2026-01-05T00:00:00.000Z',
        dueDate: '2026-01-09T00:00:00Z',
      },
      { id: 'p-2', name: 'X', start: '2026-01-05', end: '2026-01-09' },
    ],
    [
      'a due date before the start keeps the start day',
      { id: 'p-3', name: 'Y', startsAt: '2026-06-10', dueDate: '2026-06-01' },
      { id: 'p-3', name: 'Y', start: '2026-06-10', end: '2026-06-10' },
    ],
    [
      'a missing name is an empty one',
      { id: 'p-4', startsAt: '2026-06-10', dueDate: 'soon' },
      { id: 'p-4', name: '', start: '2026-06-10', end: '2026-06-10' },
    ],
  ])('%s', (_name, project, task) => {
    expect(ganttTasks([project])).toEqual([task])
  })

  it('leaves out projects without an id or a start day, keeping the order of the rest', () => {
    expect(
      ganttTasks([
        { id: 'a', name: 'A', startsAt: '2026-02-01' },
        { id: 'b', name: 'B', startsAt: null },
        { name: 'C', startsAt: '2026-02-01' },
        { id: 'd', name: 'D', startsAt: 'nem dátum' },
        { id: 'e', name: 'E', startsAt: '2026-01-01', dueDate: '2026-01-02' },
      ]).map((t) => t.id),
    ).toEqual(['a', 'e'])
    expect(ganttTasks(null)).toEqual([])
  })
})
