// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

const { call } = useDemoPlatform()

describe('staff presences, notices and goals', () => {
  it('lists cleaner presences by studio and answers the cleaned beds as a list', async () => {
    const all = await call('GET', '/employee-presences')
    const one = await call('GET', '/employee-presences?studioId=s-2')
    expect(all.body.items.length).toBeGreaterThan(one.body.items.length)
    expect(one.body.items.map((p: { studio: { id: string } }) => p.studio.id)).toEqual(['s-2'])
    const beds = await call('GET', '/employee-presences/ep-1/cleaned-devices')
    expect(beds.body.map((b: { device?: unknown }) => b.device !== undefined)).toEqual([
      true,
      false,
    ])
    expect((await call('GET', '/employee-presences/nope/cleaned-devices')).status).toBe(404)
  })

  it('creates a goal from timestamps only, and activates it without a body', async () => {
    const goal = {
      name: 'Cél',
      type: 'min_daily_sessions',
      period: 'daily',
      repeat: 2,
      target: 3,
      score: 1,
    }
    const bareDay = await call('POST', '/employee-goals', {
      ...goal,
      start: '2027-03-15',
      end: '2027-04-15',
    })
    expect(bareDay.status).toBe(400)
    const made = await call('POST', '/employee-goals', {
      ...goal,
      start: '2027-03-15T00:00:00.000Z',
      end: '2027-04-15T00:00:00.000Z',
    })
    expect(made.status).toBe(201)
    const path = `/employee-goals/${made.body.id}/activate`
    expect((await call('POST', path, { now: true })).status).toBe(400)
    const active = await call('POST', path)
    expect(active.body.status).toBe('active')
    // The details keep offering activation; a second one leaves the goal as it was.
    const again = await call('POST', path)
    expect(again.status).toBe(201)
    expect(again.body).toEqual(active.body)
    expect((await call('POST', `/employee-goals/${made.body.id}`, { name: 'Más' })).status).toBe(
      400,
    )
  })

  it('sets a notice cover only to stored media', async () => {
    expect((await call('POST', '/employee-news/en-1/media', { mediaId: 'none' })).status).toBe(400)
    const set = await call('POST', '/employee-news/en-1/media', { mediaId: 'm-news-1' })
    expect(set.body.cover).toEqual({ id: 'm-news-1' })
  })
})
