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
