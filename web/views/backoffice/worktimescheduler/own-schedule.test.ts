// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { contrastRatio, type Rgba } from '@/lib/contrast'
import {
  acceptanceState,
  answer,
  answersPayload,
  APPROVED_COLOURS,
  calendarItems,
  dayAnswered,
  DRAFT_COLOURS,
  type AvailabilityAnswer,
  type OfferedShift,
} from './own-schedule'

const offer = (id: string, day: number): OfferedShift => ({
  id,
  day,
  fromHours: 8,
  fromMinutes: 0,
  toHours: 14,
  toMinutes: 0,
})

describe('the own schedule', () => {
  it('makes one calendar item per shift: time without a leading zero, studio, address, status colour', () => {
    const [draft, approved] = calendarItems([
      {
        year: 2025,
        month: 3,
        day: 1,
        fromHours: 8,
        fromMinutes: 5,
        toHours: 14,
        toMinutes: 0,
        status: 'draft',
        studio: { name: '<b>Buda</b>', address: '1114 Budapest' },
      },
      {
        year: 2025,
        month: 12,
        day: 24,
        fromHours: 14,
        fromMinutes: 0,
        toHours: 20,
        toMinutes: 30,
        status: 'approved',
      },
    ])
    expect(draft).toMatchObject({
      start: '2025-03-01',
      title: '8:05 - 14:00',
      studio: '<b>Buda</b>',
      tooltip: '1114 Budapest',
      colours: DRAFT_COLOURS,
    })
    expect(approved).toMatchObject({
      start: '2025-12-24',
      title: '14:00 - 20:30',
      colours: APPROVED_COLOURS,
    })
  })

  const rgb = (hex: string): Rgba => [
    parseInt(hex.slice(1, 3), 16),
    parseInt(hex.slice(3, 5), 16),
    parseInt(hex.slice(5, 7), 16),
    1,
  ]
  // The item carries its own ground, so one pair holds in both colour modes.
  it.each([
    ['a draft', DRAFT_COLOURS],
    ['an accepted shift', APPROVED_COLOURS],
  ])('%s is written 4.5:1 on its ground', (_case, { ground, words }) => {
    expect(contrastRatio(rgb(words), rgb(ground))).toBeGreaterThanOrEqual(4.5)
  })

  it.each([
    ['a draft among accepted ones', ['approved', 'draft'], 'accept'],
    ['only accepted ones', ['approved'], 'allAccepted'],
    ['no shift', [], 'none'],
  ])('%s → %s', (_case, statuses, state) => {
    const shifts = statuses.map((status, day) => ({
      year: 2025,
      month: 1,
      day: day + 1,
      fromHours: 8,
      fromMinutes: 0,
      toHours: 9,
      toMinutes: 0,
      status,
    }))
    expect(acceptanceState(shifts)).toBe(state)
  })
})

describe('availability answers', () => {
  const offered = [offer('a', 3), offer('b', 3)]

  it('counts a day as answered only once every offered shift has a true or false answer', () => {
    let answers: AvailabilityAnswer[] = []
    expect(dayAnswered(3, offered, answers)).toBe(false)
    // A day with nothing offered needs no answer.
    expect(dayAnswered(4, offered, answers)).toBe(true)
    answers = answer(answers, offered[0]!, false)
    expect(dayAnswered(3, offered, answers)).toBe(false)
    answers.push({ shift: { id: 'b', day: 3 }, available: null })
    expect(dayAnswered(3, offered, answers)).toBe(false)
    answers = answer(answers, offered[1]!, true)
    expect(dayAnswered(3, offered, answers)).toBe(true)
    expect(answersPayload(answers)).toEqual([
      { available: false, shiftId: 'a' },
      { available: true, shiftId: 'b' },
    ])
  })

  it('changes an existing answer in place instead of adding a second one', () => {
    const loaded: AvailabilityAnswer[] = [{ shift: { id: 'a', day: 3 }, available: true }]
    const after = answer(loaded, offered[0]!, false)
    expect(after).toHaveLength(1)
    expect(after[0]!.available).toBe(false)
  })
})
