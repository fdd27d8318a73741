import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { createCatalogues } from '@/core/i18n'
import type { BrowningSession, PassUsageRecord } from '@/services/models'
import BrowningSessionPassComponent from './BrowningSessionPassComponent.vue'
import BrowningSessionTicketBadge from './BrowningSessionTicketBadge.vue'
import {
  canChangeDevice,
  canRefund,
  passUsages,
  shownSeconds,
  ticketText,
  type PassUsage,
} from '@/core/sales/pass-usages'

const OCCASION_PASS = { id: 'p-9', passType: { name: 'Tíz alkalom', type: 'occasion' } }

describe('pass usages of a session', () => {
  it.each<[string, BrowningSession, PassUsage[], PassUsage[]]>([
    [
      'usages as JSON text',
      { usages: '[{"passId":"p1","seconds":300,"passTypeName":"Arany"}]' },
      [{ passId: 'p1', seconds: 300, passTypeName: 'Arany' }],
      [{ passId: 'p1', seconds: 300, passTypeName: 'Arany' }],
    ],
    ['text that does not parse', { usages: '[{"passId":', seconds: 60 }, [], []],
    ['JSON text of no list', { usages: '{"passId":"p1"}' }, [], []],
    [
      'an older session with only pass and passSeconds',
      {
        seconds: 600,
        passSeconds: 480,
        pass: { id: 'p-old', passType: { name: 'Ezüst', type: 'time' } },
      },
      [],
      [{ passId: 'p-old', seconds: 480, passTypeName: 'Ezüst', passTypeType: 'time' }],
    ],
    [
      'an older session with passId and no passSeconds takes the session seconds',
      { seconds: 600, passId: 'p-old' },
      [],
      [{ passId: 'p-old', seconds: 600 }],
    ],
    [
      'an occasion usage without passTypeType: the kind from its pass type in the dialog only',
      { usages: [{ passId: 'p-1', seconds: 0, passType: { name: 'Alkalmas', type: 'occasion' } }] },
      [{ passId: 'p-1', seconds: 0, passTypeName: 'Alkalmas' }],
      [{ passId: 'p-1', seconds: 0, passTypeType: 'occasion' }],
    ],
    [
      "the kind and name from the usage's pass",
      { usage: [{ pass: OCCASION_PASS, usedSeconds: '2' }] },
      [{ passId: 'p-9', seconds: 2, passTypeName: 'Tíz alkalom' }],
      [{ passId: 'p-9', seconds: 2, passTypeType: 'occasion' }],
    ],
    [
      'parts, the id as pass id, and usages without any id are dropped',
      // What is no record at all is dropped too.
      { parts: [{ id: 'p-3', seconds: 'x' }, { seconds: 60 }, 'p-4', null] as PassUsageRecord[] },
      [{ passId: 'p-3', seconds: 0 }],
      [{ passId: 'p-3', seconds: 0 }],
    ],
    [
      'usages win over the older pass',
      { usages: [{ passId: 'p-new', seconds: 120 }], pass: { id: 'p-old' } },
      [{ passId: 'p-new', seconds: 120 }],
      [{ passId: 'p-new', seconds: 120 }],
    ],
    ['no usages and no pass', { seconds: 600, usages: [] }, [], []],
  ])('%s', (_name, session, list, dialog) => {
    expect(passUsages(session, 'list')).toEqual(list)
    expect(passUsages(session, 'dialog')).toEqual(dialog)
  })

  it.each<[string, PassUsage, number]>([
    ['a time usage with its seconds', { passId: 'p', seconds: 120, passTypeType: 'time' }, 120],
    ['a time usage without seconds counts the session', { passId: 'p', seconds: 0 }, 600],
    ['an occasion keeps its own count', { passId: 'p', seconds: 0, passTypeType: 'occasion' }, 0],
    [
      'an unlimited occasion keeps its own count',
      { passId: 'p', seconds: 0, passTypeType: 'unlimited_occasion' },
      0,
    ],
  ])('the dialog counts %s', (_name, usage, seconds) => {
    expect(shownSeconds(usage, { seconds: 600 })).toBe(seconds)
  })

  it('gives none for no session', () => {
    expect(passUsages(null, 'dialog')).toEqual([])
  })
})

describe('what a session allows', () => {
  const refundable: BrowningSession = { status: 'created', seconds: 600, user: { id: 'u-1' } }
  it.each<[string, BrowningSession, boolean]>([
    ["a customer's new session paid in cash", refundable, true],
    ['a guest', { ...refundable, user: null }, false],
    ['a customer without id', { ...refundable, user: { firstName: 'A' } }, false],
    ['paid with a pass', { ...refundable, pass: { id: 'p-1' } }, false],
    ['0 s', { ...refundable, seconds: 0 }, false],
    ...['queued', 'starting', 'started', 'browning', 'ended', 'refunded', 'cancelled'].map(
      (status): [string, BrowningSession, boolean] => [status, { ...refundable, status }, false],
    ),
  ])('refund: %s -> %s', (_name, session, expected) => {
    expect(canRefund(session)).toBe(expected)
  })

  it.each([
    ['created', true],
    ['queued', true],
    ['starting', true],
    ['started', true],
    ['browning', false],
    ['ended', false],
    ['refunded', false],
    ['', false],
  ])('bed change: %s -> %s', (status, expected) => {
    expect(canChangeDevice({ status })).toBe(expected)
  })
})

describe('ticket and pass line', () => {
  it.each([
    [5, '#05'],
    [123, '#123'],
    [0, '#00'],
    ['7', '#07'],
  ])('ticket %s reads %s', (n, text) => {
    expect(ticketText(n)).toBe(text)
    const badge = mount(BrowningSessionTicketBadge, { props: { sequenceNumber: n } })
    expect(badge.text()).toBe(text)
  })

  it.each([
    [
      passUsages({ usages: '[{"passId":"p1","seconds":300,"passTypeName":"Arany"}]' }, 'list')[0]!,
      '-5 p',
      'ARANY',
    ],
    [{ passId: 'p1', seconds: 0, passTypeType: 'occasion' }, '-1 alkalom', undefined],
    [{ passId: 'p1', seconds: 3, passTypeType: 'unlimited_occasion' }, '-3 alkalom', undefined],
    [
      { passId: 'p1', seconds: 90, passTypeName: 'Ezüst', passTypeType: 'time' },
      '-1 p 30 mp',
      'EZÜST',
    ],
  ])('%o shows %s', (usage, used, name) => {
    const line = mount(BrowningSessionPassComponent, {
      props: usage,
      slots: { default: () => 'extra' },
      global: { plugins: [createCatalogues()] },
    })
    expect(line.get('[data-testid="browning-session-pass-used"]').text()).toBe(used)
    const shownName = line.find('[data-testid="browning-session-pass-name"]')
    expect(shownName.exists() ? shownName.text() : undefined).toBe(name)
    expect(line.text()).toContain('extra')
  })
})
