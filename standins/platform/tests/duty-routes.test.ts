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

  it('keeps a stored duty of a template that is gone when it comes back unchanged, and only so', async () => {
    const gone = { id: 'old', studioId: 's-1', templateId: 'dt-gone', day: 2, dayType: 'at_open' }
    expect(
      (await first('POST', '/__control/records', { collection: 'studio-duties', records: [gone] }))
        .status,
    ).toBe(201)
    const [shown] = (await first('GET', '/duties/studio')).body.items
    expect(shown).toMatchObject({ id: 'old', template: null, templateId: 'dt-gone' })
    const kept = duty('old', 2, 'at_open', 'dt-gone')
    expect((await first('POST', '/duties/studio', { duties: [kept, duty('a', 1)] })).status).toBe(
      201,
    )
    expect(await board(first)).toEqual([
      ['old', 2, 'at_open', undefined],
      ['a', 1, 'at_open', 'Gépek fertőtlenítése'],
    ])
    // Moved, it is a new duty of a template that does not exist.
    const moved = duty('old', 3, 'at_open', 'dt-gone')
    expect((await first('POST', '/duties/studio', { duties: [moved] })).status).toBe(400)
  })
})
