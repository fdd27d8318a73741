// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

const { call } = useDemoPlatform()
const records = (collection: string, list: unknown[]) =>
  call('POST', '/__control/records', { collection, records: list })

const request = (id: string, status: string, userId = 'u-3') => ({
  id,
  status,
  createdAt: '2026-12-01T10:00:00.000Z',
  user: { id: userId, email: `${userId}@pelda.example`, firstName: 'Csilla', lastName: 'Tóth' },
  companyName: 'Csilla Kft.',
  taxNumber: '12345678-1-42',
  euTaxNumber: null,
})

describe('reseller requests', () => {
  it('accepts a staff request at once when it asks so, and the customer becomes a reseller', async () => {
    const made = await call('POST', '/reseller-requests', {
      userId: 'u-3',
      companyName: 'Tóth Bt.',
      taxNumber: '87654321-2-13',
      autoaccept: true,
    })
    expect(made.status).toBe(201)
    expect(made.body).toMatchObject({
      status: 'accepted',
      user: { id: 'u-3', email: 'csilla@pelda.example' },
      taxNumber: '87654321-2-13',
    })
    const resellers = (await call('GET', '/resellers?query=Tóth')).body.items
    expect(resellers).toEqual([
      expect.objectContaining({ id: 'u-3', companyName: 'Tóth Bt.', taxNumber: '87654321-2-13' }),
    ])
  })

  it('keeps a request without autoaccept pending', async () => {
    const made = await call('POST', '/reseller-requests', { userId: 'u-4', taxNumber: '1' })
    expect(made.body.status).toBe('pending')
    const listed = (await call('GET', '/resellers')).body.items.map((r: { id: string }) => r.id)
    expect(listed).not.toContain('u-4')
  })

  it.each([
    [{ taxNumber: '1' }, 'no customer'],
    [{ userId: 'nobody', taxNumber: '1' }, 'an unknown customer'],
    [{ userId: 'u-3', taxNumber: ' ' }, 'an empty tax number'],
    [{ userId: 'u-3', taxNumber: '1', autoaccept: 'yes' }, 'autoaccept no flag'],
  ])('refuses %j (%s) and stores nothing', async (body, _what) => {
    const count = async () => (await call('GET', '/reseller-requests')).body.meta.totalItems
    const before = await count()
    expect((await call('POST', '/reseller-requests', body)).status).toBe(400)
    expect(await count()).toBe(before)
  })

  it.each([
    ['accept', 'accepted', true],
    ['reject', 'rejected', undefined],
  ])('decides a pending request once: %s', async (verb, status, reseller) => {
    await records('reseller-requests', [request('rq-1', 'pending')])
    const decided = await call('POST', `/reseller-requests/rq-1/${verb}`)
    expect(decided.status).toBe(201)
    expect((await call('GET', '/reseller-requests/rq-1')).body.status).toBe(status)
    expect((await call('GET', '/users/u-3')).body.reseller).toBe(reseller)
    // Decided is decided: neither verb moves it again.
    for (const again of ['accept', 'reject']) {
      const refused = await call('POST', `/reseller-requests/rq-1/${again}`)
      expect(refused.status).toBe(400)
      expect(refused.body.message[0]).toMatch(/^A kérelem már (elfogadva|elutasítva), /)
    }
    expect((await call('POST', '/reseller-requests/none/accept')).status).toBe(404)
  })

  it('searches the requests by the applicant, newest first', async () => {
    await records('reseller-requests', [
      { ...request('rq-old', 'rejected'), createdAt: '2026-01-01T00:00:00.000Z' },
      request('rq-new', 'pending'),
      request('rq-other', 'pending', 'u-5'),
    ])
    const ids = async (q: string) =>
      (await call('GET', `/reseller-requests?${q}`)).body.items.map((r: { id: string }) => r.id)
    const mine = (list: string[]) => list.filter((id) => id.startsWith('rq-'))
    expect(mine(await ids('page=1&limit=20'))).toEqual(['rq-new', 'rq-other', 'rq-old'])
    expect(await ids('query=u-5@')).toEqual(['rq-other'])
  })

  it('revoking a reseller revokes the accepted request', async () => {
    await records('reseller-requests', [request('rq-1', 'pending')])
    await call('POST', '/reseller-requests/rq-1/accept')
    expect((await call('POST', '/reseller-requests/u-3/revoke')).status).toBe(201)
    expect((await call('GET', '/reseller-requests/rq-1')).body.status).toBe('revoked')
  })
})

describe('storefronts', () => {
  it('answers a storefront with its two plans, or none', async () => {
    const made = await call('POST', '/storefronts', {
      name: 'Próbabolt',
      pricingPlanId: 'pp-1',
      resellerPricingPlanId: '',
    })
    expect(made.status).toBe(201)
    const shown = (await call('GET', `/storefronts/${made.body.id}`)).body
    expect(shown).toMatchObject({
      name: 'Próbabolt',
      pricingPlan: { id: 'pp-1', name: 'VIP', currencyCode: 'HUF' },
      resellerPricingPlan: null,
    })
    await call('POST', `/storefronts/${made.body.id}`, { resellerPricingPlanId: 'pp-2' })
    const listed = (await call('GET', '/storefronts?query=Próbabolt')).body.items
    expect(listed).toHaveLength(1)
    expect(listed[0]).toMatchObject({
      name: 'Próbabolt',
      resellerPricingPlan: { id: 'pp-2', name: 'Viszonteladói' },
    })
  })

  it.each([
    [{ name: '' }, 'an empty name'],
    [{ name: 'X', pricingPlanId: 'nope' }, 'an unknown plan'],
    [[], 'no object'],
  ])('refuses %j (%s)', async (body, _what) => {
    expect((await call('POST', '/storefronts', body)).status).toBe(400)
  })

  it('deletes a storefront with its content', async () => {
    await records('storefronts', [{ id: 'S', name: 'Bolt' }])
    await call('POST', '/storefronts/S/features/', { name: 'A', language: 'hu', order: 1 })
    expect((await call('DELETE', '/storefronts/S')).status).toBe(200)
    expect((await call('GET', '/storefronts/S/features')).status).toBe(404)
    await records('storefronts', [{ id: 'S', name: 'Bolt' }])
    expect((await call('GET', '/storefronts/S/features')).body.items).toEqual([])
  })
})

describe('storefront content', () => {
  const seed = () =>
    records('storefronts', [
      { id: 'S', name: 'Bolt' },
      { id: 'T', name: 'Más' },
    ])

  it('creates at the slash address, ignores the "create" id and answers the named records', async () => {
    await seed()
    await records('campaigns', [{ id: 'cp-1', name: 'Nyár', onlyUsers: true }])
    const cases: Array<[string, Record<string, unknown>, string, string]> = [
      ['trending-products', { productId: 'p-1', order: 1 }, 'product', 'Napozókrém 200 ml'],
      ['categories', { categoryId: 'cat-2' }, 'category', 'Napkrémek'],
      ['highlighted-campaigns', { campaignId: 'cp-1', order: 2 }, 'campaign', 'Nyár'],
    ]
    for (const [sub, fields, as, name] of cases) {
      const made = await call('POST', `/storefronts/S/${sub}/`, {
        ...fields,
        id: 'create',
        storefrontId: 'S',
      })
      expect(made.status).toBe(201)
      expect(made.body.id).not.toBe('create')
      const [row] = (await call('GET', `/storefronts/S/${sub}?page=1&limit=10`)).body.items
      expect(row[as]).toMatchObject({ name })
    }
  })

  it('answers the two unpaged lists as plain lists in their order', async () => {
    await seed()
    for (const order of [3, 1]) {
      await call('POST', '/storefronts/S/new-products/', { productId: 'p-2', order })
      await call('POST', '/storefronts/S/highlighted-categories/', { categoryId: 'cat-1', order })
    }
    for (const sub of ['new-products', 'highlighted-categories']) {
      const body = (await call('GET', `/storefronts/S/${sub}`)).body
      expect(body.map((e: { order: number }) => e.order)).toEqual([1, 3])
    }
  })

  it.each([
    ['features', { name: 'A', language: 'de', order: 1 }],
    ['features', { name: 'A', language: 'hu', order: 0 }],
    ['banners', { language: 'hu', order: 1 }],
    ['trending-products', { productId: 'none', order: 1 }],
    ['trending-products', { productId: 'p-1', order: 1, storefrontId: 'T' }],
  ])('refuses a %s entry %j', async (sub, body) => {
    await seed()
    expect((await call('POST', `/storefronts/S/${sub}/`, body)).status).toBe(400)
  })

  it('edits and deletes an entry only below its own storefront', async () => {
    await seed()
    const made = await call('POST', '/storefronts/S/features/', {
      name: 'A',
      language: 'hu',
      order: 1,
    })
    const id = made.body.id as string
    expect((await call('GET', `/storefronts/T/features/${id}`)).status).toBe(404)
    expect((await call('DELETE', `/storefronts/T/features/${id}`)).status).toBe(404)
    const edited = await call('POST', `/storefronts/S/features/${id}`, { id, name: 'B' })
    expect(edited.body).toMatchObject({ name: 'B', language: 'hu', order: 1 })
    expect((await call('DELETE', `/storefronts/S/features/${id}`)).status).toBe(200)
    expect((await call('GET', '/storefronts/S/features')).body.items).toEqual([])
  })

  it('points a banner picture or background at uploaded media only', async () => {
    await seed()
    await records('media', [{ id: 'm-1' }])
    await records('storefront-banners', [
      { id: 'b-1', storefrontId: 'S', title: 'Nyár', language: 'hu', order: 1 },
    ])
    for (const field of ['media', 'background']) {
      const path = `/storefronts/S/banners/b-1/${field}`
      expect((await call('POST', path, { mediaId: 'nope' })).status).toBe(400)
      expect((await call('POST', path, { mediaId: 'm-1' })).status).toBe(201)
    }
    expect((await call('GET', '/storefronts/S/banners/b-1')).body).toMatchObject({
      media: { id: 'm-1' },
      background: { id: 'm-1' },
    })
  })
})
