// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { catalogues, type Catalogue } from '@/core/i18n'
import { ApiFailure } from '@/services/api-client'
import { HANDBOOK_CARDS } from './developer-handbook'
import {
  NO_SUBCOMPANY,
  assignedStaff,
  bindingBody,
  bindingForm,
  employeeDisplayName,
  paymentResult,
  refusalMessage,
  type BindingForm,
} from './pos-binding'

const user = (firstName?: string, lastName?: string) => ({ user: { firstName, lastName } })

describe('employeeDisplayName', () => {
  it.each([
    ['first and last name of the user', { id: 'e-1', ...user('Réka', 'Balogh') }, 'Réka Balogh'],
    ['a wrapped employee', { employee: { id: 'e-1', ...user('Réka', 'Balogh') } }, 'Réka Balogh'],
    ['trimmed when a part is missing', { id: 'e-1', ...user('Réka') }, 'Réka'],
    ['the name without a user', { id: 'e-2', name: 'Kassza Kata' }, 'Kassza Kata'],
    ['the name when the user has no names', { id: 'e-2', name: 'Kata', ...user('', ' ') }, 'Kata'],
    ['the id without a name', { id: 'e-3' }, 'e-3'],
    ['a numeric id', { id: 7 }, '7'],
    ['"?" for an empty record', {}, '?'],
    ['"?" for no record', null, '?'],
  ])('%s', (_case, entry, name) => {
    expect(employeeDisplayName(entry)).toBe(name)
  })
})

describe('binding form', () => {
  it('takes the staff ids from wrappers or entries, in order, once each', () => {
    expect(
      assignedStaff([
        { employee: { id: 'e-2', name: 'B' } },
        { id: 'e-1', ...user('Réka', 'Balogh') },
        { id: 'e-2', name: 'B again' },
        { name: 'no id' },
        'junk',
      ]),
    ).toEqual([
      { id: 'e-2', label: 'B' },
      { id: 'e-1', label: 'Réka Balogh' },
    ])
  })

  it.each([
    ['a bound terminal', { ap: 'AP-1', subcompanyId: 'sc-1' }, 'AP-1', 'sc-1'],
    ['nothing bound', {}, '', NO_SUBCOMPANY],
    ['nulls', { ap: null, subcompanyId: null }, '', NO_SUBCOMPANY],
  ])('fills from %s', (_case, device, ap, sub) => {
    expect(bindingForm(device)).toMatchObject({ ap, subcompanyId: sub, employees: [] })
  })

  const form = (ap: string, subcompanyId: string): BindingForm => ({
    ap,
    subcompanyId,
    employees: [
      { id: 'e-2', label: 'B' },
      { id: 'e-1', label: 'A' },
    ],
  })
  it.each([
    [
      'terminal',
      form(' AP-7 ', 'sc-2'),
      { employees: ['e-2', 'e-1'], ap: 'AP-7', subcompanyId: 'sc-2' },
    ],
    ['terminal', form('   ', NO_SUBCOMPANY), { employees: ['e-2', 'e-1'] }],
    ['terminal', form('AP-7', NO_SUBCOMPANY), { employees: ['e-2', 'e-1'], ap: 'AP-7' }],
    ['fiscal_cash_register', form('AP-7', 'sc-2'), { employees: ['e-2', 'e-1'] }],
  ])('saves a %s as %j', (type, values, body) => {
    expect(bindingBody(type, values)).toEqual(body)
  })
})

describe('refused save', () => {
  const refused = (body: unknown) =>
    new ApiFailure('answer', 'HTTP 400', { status: 400, headers: {}, body } as never)
  it.each([
    [
      refused({ message: ['ap too long', 'employee e-9 not found'] }),
      'ap too long, employee e-9 not found',
    ],
    [refused({ message: 'Nem menthető' }), 'Nem menthető'],
    [refused({ message: [] }), null],
    [refused({ error: 'Bad Request' }), null],
    [refused('text'), null],
    [new Error('offline'), null],
  ])('%#: %s', (failure, line) => {
    expect(refusalMessage(failure)).toBe(line)
  })
})

describe('paymentResult', () => {
  it.each([
    [
      { id: 'c-1', status: 'queued', payload: '{"amount":1,"transactionId":"tx-9"}' },
      { id: 'c-1', status: 'queued', amount: '1', transactionId: 'tx-9' },
    ],
    [
      { id: 'c-2', status: 'queued', payload: '{"amount":1}' },
      { id: 'c-2', status: 'queued', amount: '1' },
    ],
    [
      { id: 'c-3', status: 'queued', payload: 'not json' },
      { id: 'c-3', status: 'queued' },
    ],
    [
      { id: 'c-4', status: 'queued', payload: '' },
      { id: 'c-4', status: 'queued' },
    ],
    [
      { id: 'c-5', status: 'queued', payload: '[1]' },
      { id: 'c-5', status: 'queued' },
    ],
    [
      { id: 'c-6', status: 'sent' },
      { id: 'c-6', status: 'sent' },
    ],
    [null, { id: '', status: '' }],
  ])('%j', (command, shown) => {
    expect(paymentResult(command)).toEqual(shown)
  })
})

describe('developer-mode handbook', () => {
  function lookup(tree: Catalogue, key: string): unknown {
    return key.split('.').reduce<unknown>((node, k) => (node as Catalogue | undefined)?.[k], tree)
  }

  it('numbers its 47 texts from 923 to 969 in reading order, every one in Hungarian', () => {
    const keys = HANDBOOK_CARDS.flatMap((card) => [
      card.headingKey,
      ...card.items.flatMap((item) => [
        ...('key' in item.title ? [item.title.key] : []),
        item.descriptionKey,
      ]),
    ])
    expect(keys.map((k) => Number(k.split('.').at(-1)))).toEqual(
      Array.from({ length: 47 }, (_, i) => 923 + i),
    )
    for (const key of keys) expect(typeof lookup(catalogues.hu, key), key).toBe('string')
    const headings = HANDBOOK_CARDS.map((c) => lookup(catalogues.hu, c.headingKey))
    expect(headings).toEqual([
      'Alap működés',
      'Viva hitelesítés és callback',
      'ISV beállítások',
      'Aktiválás és frissítések',
      'Karbantartás és diagnosztika',
    ])
    const fixed = HANDBOOK_CARDS.flatMap((c) =>
      c.items.flatMap((i) => ('text' in i.title ? [i.title.text] : [])),
    )
    expect(fixed).toEqual([
      'App Theme (Classic / Luxury)',
      'Payment Callback (HTTP) blokk',
      'Merchant ID',
      'ISV Client ID',
      'ISV Client Secret',
      'API Info blokk (read-only)',
    ])
  })
})
