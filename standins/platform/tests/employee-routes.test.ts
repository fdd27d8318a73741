// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

const { call } = useDemoPlatform({ 'X-Studio-Id': 'root' })

const NEW = {
  userId: 'u-1',
  jobTypeId: 'jt-2',
  studioId: 's-1',
  studioIds: ['s-main-store', 's-2'],
  subcompanyId: 'sc-2',
  contractType: 'daily',
  weeklyWorkingHours: 20,
  hourlyRate: 2000,
  weekendHourlyRate: 2500,
  newbie: true,
}

describe('employee writes', () => {
  it('makes an employee on a user account, answering the named records', async () => {
    const made = await call('POST', '/employees', NEW)
    expect(made.status).toBe(201)
    const shown = (await call('GET', `/employees/${made.body.id}`)).body
    expect(shown).toMatchObject({
      user: { id: 'u-1', firstName: 'Anna', lastName: 'Kovács', email: 'anna@pelda.example' },
      jobType: { id: 'jt-2', name: 'Takarító' },
      studio: { id: 's-1', name: 'Napfény Belváros' },
      studios: [
        { id: 's-main-store', name: 'INTERNAL_MAIN_STORE' },
        { id: 's-2', name: 'Napfény Buda' },
      ],
      subcompany: { id: 'sc-2', name: 'Napfény Buda Kft.' },
      type: 'employee',
      newbie: true,
      canCashoutSalary: false,
    })
    const listed = (await call('GET', '/employees?query=Kovács')).body.items
    expect(listed.map((e: { id: string }) => e.id)).toContain(made.body.id)
  })

  it('keeps what an update leaves out, and clears a reference sent empty', async () => {
    const saved = await call('POST', '/employees/e-1', { jobTypeId: '', weeklyWorkingHours: 30 })
    expect(saved.status).toBe(200)
    expect(saved.body).toMatchObject({
      jobType: null,
      weeklyWorkingHours: 30,
      studio: { id: 's-1' },
      user: { firstName: 'Réka' },
    })
  })

  it.each([
    ['no user', { ...NEW, userId: undefined }],
    ['an unknown user', { ...NEW, userId: 'u-404' }],
    ['an unknown studio among several', { ...NEW, studioIds: ['s-1', 's-404'] }],
    ['an unknown job type', { ...NEW, jobTypeId: 'jt-404' }],
    ['a contract of another kind', { ...NEW, contractType: 'weekly' }],
    ['hours as text', { ...NEW, weeklyWorkingHours: '40' }],
  ])('refuses a new employee with %s, storing nothing', async (_case, body) => {
    const before = (await call('GET', '/employees')).body.meta.totalItems
    expect((await call('POST', '/employees', body)).status).toBe(400)
    expect((await call('GET', '/employees')).body.meta.totalItems).toBe(before)
  })

  it('sets the role only to a known one', async () => {
    const set = await call('POST', '/employees/e-1/set-employee-type', { type: 'manager' })
    expect(set.status).toBe(201)
    expect((await call('GET', '/employees/e-1')).body.type).toBe('manager')
    expect((await call('POST', '/employees/e-1/set-employee-type', { type: 'boss' })).status).toBe(
      400,
    )
    expect(
      (await call('POST', '/employees/e-404/set-employee-type', { type: 'sales' })).status,
    ).toBe(404)
  })

  it('makes stored media the badge, refusing media that is not stored', async () => {
    expect((await call('POST', '/employees/e-2/media', { mediaId: 'm-doc-1' })).status).toBe(201)
    expect((await call('GET', '/employees/e-2')).body.badge).toEqual({ id: 'm-doc-1' })
    expect((await call('POST', '/employees/e-2/media', { mediaId: 'm-404' })).status).toBe(400)
  })
})

describe('expiring documents', () => {
  it('answers the employee documents that expired or expire soon, soonest first', async () => {
    const soon = new Date(Date.now() + 5 * 86_400_000).toISOString()
    const later = new Date(Date.now() + 90 * 86_400_000).toISOString()
    await call('POST', '/__control/records', {
      collection: 'documents',
      records: [
        { id: 'x-soon', target: 'employee', entityId: 'e-2', expiresAt: soon },
        { id: 'x-later', target: 'employee', entityId: 'e-2', expiresAt: later },
        { id: 'x-studio', target: 'studio', entityId: 's-1', expiresAt: soon },
      ],
    })
    const answer = (await call('GET', '/documents/expiring?limit=1000')).body
    const ids = answer.items.map((d: { id: string }) => d.id)
    expect(ids).toContain('x-soon')
    expect(ids).not.toContain('x-later')
    expect(ids).not.toContain('x-studio')
    expect(ids.indexOf('doc-2')).toBeLessThan(ids.indexOf('x-soon'))
  })
})

describe('document uploads', () => {
  const upload = { mediaId: 'm-doc-1', typeId: 'dt-1', target: 'employee', entityId: 'e-2' }
  // In the coming year on whatever day the run is: a fixed day would expire under the test.
  const nextYear = `${new Date().getUTCFullYear() + 1}-03-15T00:00:00.000Z`
  it.each([
    ['takes the expiry timestamp as text', nextYear, 0, 'active'],
    ['takes the expiry timestamp as milliseconds', Date.parse(nextYear), 0, 'active'],
    // The platform's clock, not the wall clock, says whether it has passed.
    [
      'marks an expiry the platform’s clock has passed expired',
      nextYear,
      2 * 366 * 86_400,
      'expired',
    ],
  ])('%s', async (_case, expiresAt, advanceSeconds, status) => {
    if (advanceSeconds) await call('POST', '/__control/clock', { advanceSeconds })
    const res = await call('POST', '/documents', { ...upload, expiresAt })
    expect(res.status).toBe(201)
    expect(res.body).toMatchObject({ expiresAt: nextYear, status })
  })

  it.each([['tegnap'], [null], [true]])('refuses %j as the expiry', async (expiresAt) => {
    expect((await call('POST', '/documents', { ...upload, expiresAt })).status).toBe(400)
  })
})
