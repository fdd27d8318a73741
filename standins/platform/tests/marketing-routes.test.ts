// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

const { call } = useDemoPlatform({
  'X-Studio-Id': 'root',
  'X-Company-Id': 'c0a80001-0000-4000-8000-000000000001',
})

const CAMPAIGN = { name: 'Őszi', start: '2026-09-01', end: '2026-09-30', maxClaimPerUser: '1' }

describe('campaigns', () => {
  it('keeps sent lists as JSON text and answers them so', async () => {
    const orFilters = [{ andFilters: [{ type: 'user_property', path: 'age', operator: 'gt' }] }]
    const made = await call('POST', '/loyalty/campaigns', { ...CAMPAIGN, orFilters })
    expect(made.status).toBe(201)
    const read = (await call('GET', `/loyalty/campaigns/${made.body.id}`)).body
    expect(read).toMatchObject({ status: 'draft', name: 'Őszi' })
    expect(JSON.parse(read.orFilters)).toEqual(orFilters)
    expect(read.benefits).toBeUndefined()
  })

  it.each([
    ['conditions as text', { ...CAMPAIGN, orFilters: '[]' }],
    ['rewards as an object', { ...CAMPAIGN, benefits: {} }],
  ])('refuses %s, storing nothing', async (_case, body) => {
    const before = (await call('GET', '/loyalty/campaigns')).body.meta.totalItems
    expect((await call('POST', '/loyalty/campaigns', body)).status).toBe(400)
    expect((await call('GET', '/loyalty/campaigns')).body.meta.totalItems).toBe(before)
  })

  it('activates once, then refuses changes; a draft is not offered at the checkout', async () => {
    const offered = async () =>
      ((await call('GET', '/loyalty/campaigns/active')).body as Array<{ id: string }>).map(
        (c) => c.id,
      )
    expect(await offered()).not.toContain('mk-camp-1')
    expect((await call('POST', '/loyalty/campaigns/mk-camp-1/activate')).status).toBe(201)
    expect(await offered()).toContain('mk-camp-1')
    expect((await call('POST', '/loyalty/campaigns/mk-camp-1/activate')).status).toBe(409)
    expect((await call('POST', '/loyalty/campaigns/mk-camp-1', { name: 'x' })).status).toBe(400)
  })
})

describe('games', () => {
  it('creates drafts, and removes a prize only under its own game', async () => {
    const made = await call('POST', '/loyalty/games', { name: 'Lufi', status: 'active' })
    expect(made.body.status).toBe('draft')
    expect((await call('DELETE', '/loyalty/games/mk-game-2/chances/mk-ch-1')).status).toBe(404)
    expect((await call('DELETE', '/loyalty/games/mk-game-1/chances/mk-ch-1')).status).toBe(200)
    const left = (await call('GET', '/loyalty/games/mk-game-1/chances')).body.items
    expect(left.map((c: { id: string }) => c.id)).toEqual(['mk-ch-2'])
  })
})

describe('mail-server settings', () => {
  const SMTP = {
    smtpHost: 'mail.example',
    smtpUser: 'u',
    smtpPassword: 'p',
    smtpFromName: 'N',
    smtpFromEmail: 'n@mail.example',
  }
  it('are stored on the company and read back with it', async () => {
    expect((await call('POST', '/company/current/smtp', SMTP)).status).toBe(201)
    expect((await call('GET', '/company/current')).body).toMatchObject(SMTP)
  })

  it.each([
    ['a sender that is no address', { ...SMTP, smtpFromEmail: 'nincs' }],
    ['no password', { ...SMTP, smtpPassword: '' }],
  ])('refuse %s', async (_case, body) => {
    expect((await call('POST', '/company/current/smtp', body)).status).toBe(400)
    expect((await call('GET', '/company/current')).body.smtpHost).toBe('smtp.orvanta.example')
  })
})

it('the notice board answers every notice, newest first, and one by id', async () => {
  const board = (await call('GET', '/my/employee-news')).body.items
  expect(board.map((n: { id: string }) => n.id).slice(0, 2)).toEqual(['mk-en-1', 'mk-en-2'])
  expect((await call('GET', '/my/employee-news/mk-en-2')).body.name).toBe('Évzáró vacsora')
  expect((await call('GET', '/my/employee-news/none')).status).toBe(404)
})
