// @vitest-environment node
import { describe, expect, it } from 'vitest'
import {
  boardPayload,
  cellDuties,
  dropOnCell,
  dropOnTrash,
  readDuties,
  unplacedDuties,
  type StudioDuty,
} from './duty-board'

const T = { id: 't-1', name: 'Nyitás' }
const U = { id: 't-2', name: 'Zárás' }
let next = 0
const newId = () => `new-${++next}`

describe('the duty board', () => {
  it('takes a template once per cell, and again in another cell', () => {
    let board: StudioDuty[] = []
    board = dropOnCell(board, [T, U], 't-1', 1, 'at_open', newId)
    board = dropOnCell(board, [T, U], 't-1', 1, 'at_open', newId)
    expect(cellDuties(board, 1, 'at_open').map((d) => d.template.id)).toEqual(['t-1'])
    board = dropOnCell(board, [T, U], 't-1', 1, 'at_close', newId)
    board = dropOnCell(board, [T, U], 't-2', 1, 'at_open', newId)
    expect(board.map((d) => [d.template.id, d.day, d.dayType])).toEqual([
      ['t-1', 1, 'at_open'],
      ['t-1', 1, 'at_close'],
      ['t-2', 1, 'at_open'],
    ])
  })

  it('never moves a duty card dropped on another cell, nor takes an unknown id', () => {
    const board = dropOnCell([], [T], 't-1', 2, 'during_day', () => 'd-1')
    for (const carried of ['d-1', 'nothing', ''])
      expect(dropOnCell(board, [T], carried, 3, 'at_close', newId)).toEqual(board)
  })

  it('removes through the delete target only a duty that is on the board', () => {
    const board = readDuties([
      { id: 'd-1', template: T, day: 1, dayType: 'at_open' },
      { id: 'd-2', template: U, day: 2, dayType: 'cleaning_mode' },
    ])
    expect(dropOnTrash(board, 't-1')).toEqual(board)
    expect(dropOnTrash(board, 'd-1').map((d) => d.id)).toEqual(['d-2'])
  })

  it('shows only duties it can place, and saves the others back as they came', () => {
    const stored = [
      { id: 'd-1', template: T, day: '3', dayType: 'at_close' },
      { id: 'd-2', template: T, day: 8, dayType: 'at_open' },
      { id: 'd-3', template: null, templateId: 't-9', day: 1, dayType: 'at_open' },
      { id: 'd-4', template: U, day: 1, dayType: 'at_noon' },
      null,
    ]
    const board = readDuties(stored)
    expect(board.map((d) => d.id)).toEqual(['d-1'])
    expect(boardPayload(board, unplacedDuties(stored))).toEqual([
      { templateId: 't-1', id: 'd-1', day: 3, dayType: 'at_close' },
      { templateId: 't-1', id: 'd-2', day: 8, dayType: 'at_open' },
      { templateId: 't-9', id: 'd-3', day: 1, dayType: 'at_open' },
      { templateId: 't-2', id: 'd-4', day: 1, dayType: 'at_noon' },
    ])
  })
})
