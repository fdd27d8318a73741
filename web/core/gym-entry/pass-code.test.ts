// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { ApiFailure } from '@/services/api-client'
import {
  addEntry,
  consumePath,
  ENTRY_LOG_LIMIT,
  findPassIds,
  maskBarcode,
  memberName,
  refusalText,
  sampleEntries,
} from './pass-code'

const U1 = '11111111-2222-4333-8444-555555555555'
const U2 = 'aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee'
const U3 = '99999999-8888-4777-8666-555555555555'

describe('pass identifiers in a scanned code', () => {
  it.each([
    ['{"userId":"a","passId":"b"}', { userId: 'a', passId: 'b' }],
    ['https://app.example/users/a/passes/b?x=1', { userId: 'a', passId: 'b' }],
    ['{"user":{"id":7},"pass":{"id":8}}', { userId: '7', passId: '8' }],
    ['{"user":{"id":"u"},"id":"p"}', { userId: 'u', passId: 'p' }],
    ['{"userId":"a"}', null],
    ['  PASS:  USERS/x%20y/Passes/p%2F1#frag ', { userId: 'x y', passId: 'p/1' }],
    [`userId=${U1};passId:${U2}`, { userId: U1, passId: U2 }],
    [`USER:${U1} PASS=${U2}`, { userId: U1, passId: U2 }],
    [`${U1} ${U2} ${U3}`, { userId: U1, passId: U2 }],
    [`only ${U1}`, null],
    ['5901000000000', null],
    ['', null],
  ])('%s gives %j', (code, ids) => {
    expect(findPassIds(code)).toEqual(ids)
  })

  it('puts both ids into the path URL-encoded', () => {
    expect(consumePath({ userId: 'a b', passId: 'c/d' })).toBe(
      '/kiosk/users/a%20b/passes/c%2Fd/consume-occasion',
    )
  })
})

function failure(status: number | undefined, body?: unknown): ApiFailure {
  if (status === undefined) return new ApiFailure('transport', 'Network Error')
  return new ApiFailure('answer', 'failed', { status, statusText: '', headers: {}, body })
}

describe('refusals', () => {
  const t = (key: string) => `<${key}>`
  it.each([
    [failure(404, { message: 'x' }), '<auto.fitnessapp.53>'],
    [failure(403, { message: 'Másé' }), '<auto.fitnessapp.54>'],
    [failure(400, { message: 'Elfogyott' }), 'Elfogyott'],
    [failure(400, {}), '<auto.fitnessapp.55>'],
    [failure(409, { message: ['a', 'b'] }), 'a, b'],
    [failure(500, null), '<auto.fitnessapp.56>'],
    [failure(undefined), '<auto.fitnessapp.56>'],
    [new Error('boom'), '<auto.fitnessapp.56>'],
  ])('%s reads %s', (f, text) => {
    expect(refusalText(f, t)).toBe(text)
  })

  it.each([
    [{ user: { fullName: 'Kovács Anna', name: 'Anna' } }, 'Kovács Anna'],
    [{ user: { name: 'Anna' } }, 'Anna'],
    [{ user: null }, '-'],
    [null, '-'],
  ])('member name of %j is %s', (body, name) => {
    expect(memberName(body)).toBe(name)
  })
})

describe('entry log', () => {
  it.each([
    ['TF-10480021', 'XXXX0021'],
    ['abc', 'XXXXabc'],
    ['ABCDEFG', 'XXXXDEFG'],
    ['1-2', 'XXXX12'],
  ])('%s is shown as %s', (code, masked) => {
    expect(maskBarcode(code)).toBe(masked)
  })

  it('keeps the twenty newest attempts; the sample rows leave first', () => {
    const start = new Date(2026, 0, 1, 17, 42)
    let log = sampleEntries(start)
    expect(log).toHaveLength(5)
    expect(log.filter((e) => !e.allowed)).toHaveLength(1)
    for (let i = 0; i < 21; i += 1) {
      log = addEntry(log, new Date(start.getTime() + i * 1000), `code-${i}`, '-', i % 2 === 0)
    }
    expect(log).toHaveLength(ENTRY_LOG_LIMIT)
    expect(log[0]!.barcode).toBe('code-20')
    expect(log.at(-1)!.barcode).toBe('code-1')
    expect(log[0]!.time).toBe('17:42')
  })
})
