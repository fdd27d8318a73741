import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useAppState } from '@/core/stores/app-state'
import { ApiServiceFactory, apiServiceFactory } from './api-service-factory'
import { formatEntityName, REFRESH_DATA_TABLE_EVENT } from './api-service'
import { header, stubFetch } from './testing/fetch-stub'
import { answerFor, SERVICE_OPERATIONS } from './testing/service-operations'

const S = apiServiceFactory.getServices()

function station() {
  localStorage.clear()
  setActivePinia(createPinia())
  const app = useAppState()
  app.setStudio({ id: 'root' })
  app.setCompany({ id: 'c-1' })
  app.setMockJwt('t')
}

beforeEach(() => {
  vi.unstubAllGlobals()
  station()
})

describe('every service operation makes its request', () => {
  it.each(SERVICE_OPERATIONS)('%s', async (_name, call, expected) => {
    const f = stubFetch(answerFor)
    let refreshes = 0
    const onRefresh = () => (refreshes += 1)
    document.addEventListener(REFRESH_DATA_TABLE_EVENT, onRefresh)
    try {
      await call(S)
    } finally {
      document.removeEventListener(REFRESH_DATA_TABLE_EVENT, onRefresh)
    }
    const list = Array.isArray(expected) ? expected : [expected]
    expect(f.calls.map((c) => `${c.method} ${c.path}`)).toEqual(
      list.map((e) => `${e.method} ${e.path}`),
    )
    list.forEach((e, i) => {
      const c = f.calls[i]!
      if (e.query !== undefined) expect(c.query).toEqual(e.query)
      if ('body' in e) expect(c.body).toEqual(e.body)
    })
    expect(refreshes).toBe(list.some((e) => e.refresh) ? 1 : 0)
  })
})

describe('answers and special cases', () => {
  it('company requests go to the main back end that the local data service reports', async () => {
    const f = stubFetch(answerFor)
    await S.companyApiService.getCurrent()
    expect(f.calls[1]!.url).toBe('http://main.example/company/current')
    expect(header(f.calls[1]!, 'X-Mainframe-Url')).toBe('http://main.example')
  })

  it('two-request operations stop at the first failure, and nothing reloads', async () => {
    const f = stubFetch({ status: 404, body: { message: 'nincs' } })
    let refreshes = 0
    document.addEventListener(REFRESH_DATA_TABLE_EVENT, () => (refreshes += 1))
    await expect(S.subcompanyApiService.updateVivaSettings('sc-1', {})).rejects.toMatchObject({
      status: 404,
    })
    await expect(S.incidentApiService.resolve('i-1', {})).rejects.toMatchObject({ status: 404 })
    expect(f.calls).toHaveLength(2)
    expect(refreshes).toBe(0)
  })

  it('getTerminals keeps only terminals and the meta of the whole list', async () => {
    const meta = { totalItems: 3, itemCount: 3, itemsPerPage: 1000, totalPages: 1, currentPage: 1 }
    stubFetch({
      body: { items: [{ type: 'terminal' }, { type: 'bed' }, { type: 'terminal' }], meta },
    })
    expect(await S.machineApiService.getTerminals()).toEqual({
      items: [{ type: 'terminal' }, { type: 'terminal' }],
      meta,
    })
  })

  it('getCashRegisters and getCurrencies answer the array as items', async () => {
    stubFetch({ body: [{ code: 'EUR', name: 'Euró' }] })
    expect(await S.machineApiService.getCashRegisters()).toEqual({
      items: [{ code: 'EUR', name: 'Euró' }],
    })
    expect(await S.productApiService.getCurrencies()).toEqual({
      items: [{ id: 'EUR', code: 'EUR', name: 'Euró' }],
    })
  })

  it.each([
    [
      45,
      { page: 3, limit: 20 },
      5,
      { totalItems: 45, itemCount: 5, itemsPerPage: 20, totalPages: 3, currentPage: 3 },
    ],
    [0, {}, 0, { totalItems: 0, itemCount: 0, itemsPerPage: 20, totalPages: 1, currentPage: 1 }],
    [7, {}, 7, { totalItems: 7, itemCount: 7, itemsPerPage: 7, totalPages: 1, currentPage: 1 }],
  ])('getUserCashouts pages %i entries with %j', async (n, params, count, meta) => {
    stubFetch({ body: Array.from({ length: n }, (_, i) => ({ id: i })) })
    const page = await S.mySalariesApiService.getUserCashouts(params, { userId: 'u-1' })
    expect(page.items).toHaveLength(count)
    expect(page.meta).toEqual(meta)
  })

  it('getPresenceChecks turns a bare array into one page', async () => {
    stubFetch({ body: [{ id: 1 }, { id: 2 }] })
    expect(
      await S.cashierSessionApiService.getPresenceChecks({ limit: 50 }, { id: 'cs-1' }),
    ).toEqual({
      items: [{ id: 1 }, { id: 2 }],
      meta: { totalItems: 2, itemCount: 2, itemsPerPage: 2, totalPages: 1, currentPage: 1 },
    })
    stubFetch({ body: [] })
    const empty = await S.cashierSessionApiService.getPresenceChecks({ limit: 50 }, { id: 'cs-1' })
    expect((empty as { meta: { itemsPerPage: number } }).meta.itemsPerPage).toBe(50)
  })

  it('studio answers are normalised', async () => {
    stubFetch({ body: { id: 's', latitude: 47.5, longitude: null, timezone: '' } })
    expect(await S.studioApiService.getCurrent()).toEqual({
      id: 's',
      latitude: '47.5',
      longitude: '',
      timezone: 'Europe/Budapest',
      minimumMinutes: 0,
      passMinimumMinutes: 8,
    })
    stubFetch({ body: { botToken: 'b' } })
    expect(await S.studioApiService.getTelegramSettings()).toEqual({ botToken: 'b', chatId: '' })
    stubFetch({ body: {} })
    expect(await S.studioApiService.getLockerSettings()).toEqual({
      lockerCode: '',
      lockerDescription: '',
    })
    stubFetch({ body: { kioskTwentyFourSeven: true } })
    expect(await S.studioApiService.getKioskSettings()).toEqual({ kioskTwentyFourSeven: true })
  })

  it('getOne conversions', async () => {
    stubFetch({
      body: {
        id: 'x',
        expiresAt: '2024-05-01T10:00:00Z',
        start: '2024-01-01',
        end: null,
        orFilters: '[{"a":1}]',
        benefits: '{"b":2}',
        allowFromTime: 800,
        allowToTime: null,
      },
    })
    expect((await S.passApiService.getOne('x')).expiresAt).toEqual(new Date('2024-05-01T10:00:00Z'))
    const goal = await S.employeeGoalApiService.getOne('x')
    expect([goal.start, goal.end]).toEqual([new Date('2024-01-01'), null])
    const campaign = await S.campaignApiService.getOne('x')
    expect([campaign.orFilters, campaign.benefits]).toEqual([[{ a: 1 }], { b: 2 }])
    const type = await S.passTypeApiService.getOne('x')
    expect([type.allowFromTime, type.allowToTime]).toEqual(['800', null])
  })

  it('searchStocks answers {} without asking when the row has no id', async () => {
    const f = stubFetch()
    expect(await S.stockTakingApiService.searchStocks({}, {})).toEqual({})
    expect(f.calls).toHaveLength(0)
  })

  it('a list of a row without id is refused before anything is sent', async () => {
    const f = stubFetch()
    await expect(S.passApiService.getSessions({}, {})).rejects.toThrow('A record id is required')
    expect(f.calls).toHaveLength(0)
  })

  it.each([
    ['the record exists', { id: 'x' }, 'POST /incidents/x'],
    ['the read answers no record', null, 'POST /incidents'],
    ['the read fails', 'fail', 'POST /incidents'],
  ])('createOrUpdate when %s', async (_n, existing, expected) => {
    const f = stubFetch((c) =>
      c.method === 'GET'
        ? existing === 'fail'
          ? { status: 404 }
          : { body: existing }
        : { body: { id: 'x' } },
    )
    await S.incidentApiService.createOrUpdate('x', { a: 1 })
    expect(f.calls.map((c) => `${c.method} ${c.path}`).slice(-1)).toEqual([expected])
  })
})

describe('registry', () => {
  it('holds the 54 services in registration order, with their entity names and paths', () => {
    const table = Object.entries(S).map(([key, s]) => {
      let list = ''
      try {
        list = s.getAllUri()
      } catch (e) {
        list = (e as Error).message
      }
      return `${key} ${s.getName()} ${list}`
    })
    expect(table).toHaveLength(54)
    expect(table.slice(0, 6)).toEqual([
      'companyApiService companies ',
      'subcompanyApiService subcompanies /subcompanies',
      'storefrontApiService storefronts /storefronts',
      'profileApiService profile ',
      'musicControlApiService musicControl /',
      'currencyRateApiService currencyRates /currencies/rates',
    ])
    expect(table).toContain('productVariantApiService product_variants Not implemented')
    expect(table).toContain('projectSpendingApiService project_spendings Method not implemented.')
    // Reached only through their parent: each of their four paths fails with its own words.
    for (const [key, refusal] of [
      ['productVariantApiService', 'Not implemented'],
      ['projectSpendingApiService', 'Method not implemented.'],
    ] as const) {
      const s = S[key]
      for (const path of [
        () => s.getAllUri(),
        () => s.getCreateUri(),
        () => s.getOneUri('v-1'),
        () => s.getUpdateUri('v-1'),
      ]) {
        expect(path).toThrow(refusal)
      }
    }
    expect(table.at(-1)).toBe('mySalariesApiService salaries /my/salaries')
  })

  it.each([
    ['machineApiService', '/devices', '', '/devices/1', '/devices/1'],
    ['cashFlowApiService', '/cash-flow/transactions', '', '/cash-flow/transactions/1', ''],
    ['espLogApiService', '/devices/logs/esp', '', '', ''],
    ['companyApiService', '', '', '', ''],
    ['musicControlApiService', '/', '/', '/1', '/1'],
    [
      'cashierSessionApiService',
      '/root/cashier-sessions',
      '/root/cashier-sessions',
      '/root/cashier-sessions/1',
      '/root/cashier-sessions/1',
    ],
  ] as const)('%s paths', (key, list, create, one, update) => {
    const s = apiServiceFactory.getService(key)
    expect([s.getAllUri(), s.getCreateUri(), s.getOneUri(1), s.getUpdateUri(1)]).toEqual([
      list,
      create,
      one,
      update,
    ])
  })

  it('finds services by key and by entity name', () => {
    const f = new ApiServiceFactory()
    expect(f.getService('studioApiService')?.getName()).toBe('studios')
    expect(f.getService('nope')).toBeUndefined()
    expect(f.getEntityMapping('product_stock_takings')).toBe('stockTakingApiService')
    expect(f.getServiceForEntity('product_stock_takings')).toBe(
      f.getService('stockTakingApiService'),
    )
    expect(f.getServiceForEntity('unknown')).toBeUndefined()
    expect(f.getEntityMapping('toString')).toBeUndefined()
  })

  it.each([
    ['product_stock_takings', 'productStockTakings'],
    ['billTemplates', 'billTemplates'],
    ['cashier_session', 'cashierSession'],
    ['esp_logs', 'espLogs'],
  ])('formatted name of %s is %s', (name, formatted) => {
    expect(formatEntityName(name)).toBe(formatted)
  })
})
