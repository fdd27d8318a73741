// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

const asStudio = useDemoPlatform({ 'X-Studio-Id': 's-1' }).call

const names = async (path: string) =>
  ((await asStudio('GET', path)).body.items as Array<{ name: string }>).map((e) => e.name)

describe('shift types and job types of a studio', () => {
  it("lists the studio header's own shift types, and makes new ones its own", async () => {
    expect(await names('/shifts/types')).toEqual(['Délelőtt', 'Délután'])
    const made = await asStudio('POST', '/shifts/types', { name: 'Este', studioId: 's-2' })
    expect(made.body.studioId).toBe('s-1')
    expect(await names('/shifts/types')).toEqual(['Délelőtt', 'Délután', 'Este'])
    // Another studio's type is not this studio's to read or change.
    expect((await asStudio('GET', '/shifts/types/st-3')).status).toBe(404)
    expect((await asStudio('DELETE', '/shifts/types/st-3')).status).toBe(404)
  })

  it('offers the company-wide job types to every studio', async () => {
    expect(await names('/shifts/job-types')).toEqual(['Recepciós', 'Takarító', 'Üzletvezető'])
  })

  it('stores requirements as sent, refusing unknown job types and bad amounts', async () => {
    const body = {
      requirements: [
        { jobTypeId: 'jt-2', amount: 2 },
        { jobTypeId: 'jt-1', amount: null },
      ],
    }
    expect((await asStudio('POST', '/shifts/types/st-1/requirements', body)).status).toBe(201)
    expect((await asStudio('GET', '/shifts/types/st-1')).body.jobTypeRequirements).toEqual(
      body.requirements,
    )
    for (const bad of [
      { requirements: [{ jobTypeId: 'jt-404', amount: 1 }] },
      { requirements: [{ jobTypeId: 'jt-1', amount: -1 }] },
      { requirements: 'jt-1' },
    ])
      expect((await asStudio('POST', '/shifts/types/st-1/requirements', bad)).status).toBe(400)
  })
})

describe('a month of shifts', () => {
  const call = useDemoPlatform().call
  const march = '?year=2025&month=3'
  const item = (day: number, extra: Record<string, unknown> = {}) => ({
    studioId: 's-1',
    day,
    fromHours: 8,
    fromMinutes: 0,
    toHours: 14,
    toMinutes: 0,
    ...extra,
  })

  it('replaces the whole month: new shifts get ids, left-out ones are deleted', async () => {
    const first = await call('POST', `/shifts${march}`, [
      item(1),
      item(2, { employeeId: 'e-1', jobTypeId: 'jt-1' }),
    ])
    expect(first.status).toBe(200)
    expect(first.body).toHaveLength(2)
    const [one, two] = first.body
    expect(two).toMatchObject({
      day: 2,
      status: 'draft',
      studio: { id: 's-1', subcompany: { id: 'sc-1' } },
      employee: { id: 'e-1', user: { fullName: 'Réka Balogh' } },
      jobType: { id: 'jt-1', color: 'blue-600' },
      news: null,
    })
    const second = await call('POST', `/shifts${march}`, [item(2, { id: two.id })])
    expect(second.body.map((s: { id: string }) => s.id)).toEqual([two.id])
    expect((await call('GET', `/shifts${march}`)).body).toHaveLength(1)
    expect((await call('GET', '/shifts?year=2025&month=4')).body).toEqual([])
    expect(one.id).not.toBe(two.id)
  })

  it.each([
    ['a month out of range', '?year=2025&month=13', []],
    ['a day the month lacks', '?year=2025&month=2', [item(29)]],
    ['an unknown studio', march, [item(1, { studioId: 's-404' })]],
    ['an hour out of range', march, [item(1, { toHours: 24 })]],
    ['an id of no shift of the month', march, [item(1, { id: 'nope' })]],
    ['a body that is no list', march, { day: 1 }],
  ])('refuses %s and changes nothing', async (_case, query, body) => {
    await call('POST', `/shifts${march}`, [item(1)])
    expect((await call('POST', `/shifts${query}`, body)).status).toBe(400)
    expect((await call('GET', `/shifts${march}`)).body).toHaveLength(1)
  })

  it('groups candidates, and announcing makes a notice kept on the shift', async () => {
    const [shift] = (await call('POST', `/shifts${march}`, [item(1, { studioId: 's-2' })])).body
    const unsaved = await call('GET', '/shifts/unsaved/availabilities')
    expect(unsaved.body.others).toHaveLength(3)
    const groups = (await call('GET', `/shifts/${shift.id}/availabilities`)).body
    expect(groups.studioEmployees.map((e: { id: string }) => e.id)).toEqual(['e-2', 'e-3'])
    expect(groups.others.map((e: { id: string }) => e.id)).toEqual(['e-1'])
    const news = await call('POST', `/shifts/${shift.id}/announce`)
    expect(news.status).toBe(201)
    expect((await call('GET', `/shifts${march}`)).body[0].news.id).toBe(news.body.id)
    expect((await call('GET', '/shifts/nope/availabilities')).status).toBe(404)
  })

  it('keeps a preference named in the body', async () => {
    const body = { name: 'worktime_editor_studios', value: '["s-2"]' }
    expect((await call('POST', '/my/preferences', body)).status).toBe(200)
    expect((await call('GET', '/my/preferences/worktime_editor_studios')).body.value).toBe(
      '["s-2"]',
    )
    expect((await call('POST', '/my/preferences', { value: 'x' })).status).toBe(400)
  })
})
