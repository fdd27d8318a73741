// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

const first = useDemoPlatform({ 'X-Studio-Id': 's-1' }).call
const as =
  (studio: string): typeof first =>
  (method, path, body) =>
    first(method, path, body, { 'X-Studio-Id': studio })
const second = as('s-2')
const root = as('root')

const duty = (id: string, day: number, dayType = 'at_open', templateId = 'dt-1') => ({
  templateId,
  id,
  day,
  dayType,
})
const board = async (call: typeof first) =>
  (
    (await call('GET', '/duties/studio?limit=500')).body.items as Array<Record<string, unknown>>
  ).map((d) => [d.id, d.day, d.dayType, (d.template as { name?: string } | null)?.name])

describe('a studio duty board', () => {
  it('is replaced as a whole for the studio of the header, and shows each duty with its template', async () => {
    const sent = { duties: [duty('a', 1), duty('b', 1, 'at_close', 'dt-2')] }
    expect((await first('POST', '/duties/studio', sent)).status).toBe(201)
    expect(await board(first)).toEqual([
      ['a', 1, 'at_open', 'Gépek fertőtlenítése'],
      ['b', 1, 'at_close', 'Kassza számolás'],
    ])
    expect((await first('POST', '/duties/studio', { duties: [duty('c', 7)] })).status).toBe(201)
    expect(await board(first)).toEqual([['c', 7, 'at_open', 'Gépek fertőtlenítése']])
    expect(await board(second)).toEqual([])
  })

  it('refuses a bad entry without changing the board, and the company-wide view', async () => {
    await first('POST', '/duties/studio', { duties: [duty('a', 1)] })
    for (const bad of [
      { duties: [duty('x', 1), duty('y', 8)] },
      { duties: [duty('x', 1, 'at_night')] },
      { duties: [duty('x', 1, 'at_open', 'dt-404')] },
      { duties: [duty('x', 1), duty('x', 2)] },
      { duties: 'a' },
    ])
      expect((await first('POST', '/duties/studio', bad)).status).toBe(400)
    expect(await board(first)).toEqual([['a', 1, 'at_open', 'Gépek fertőtlenítése']])
    expect((await root('GET', '/duties/studio')).status).toBe(400)
  })
})
