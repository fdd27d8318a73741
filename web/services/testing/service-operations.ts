// The request every service operation makes, as a table shared by the
// services' unit test (against recorded requests) and the stand-in platform's
// test (against the stand-in itself).
import { apiServiceFactory, type ApiServices } from '../api-service-factory'
import type { RecordedFetch, StubAnswer } from './fetch-stub'

export type Expected = {
  method: string
  path: string
  query?: Record<string, string | string[]>
  body?: unknown
  refresh?: boolean
}
export type Row = [string, (s: ApiServices) => Promise<unknown>, Expected | Expected[]]

const S = apiServiceFactory.getServices()

export function answerFor(call: RecordedFetch): StubAnswer {
  if (call.path === '/hc') return { body: { mainframeUrl: 'http://main.example' } }
  if (call.path === '/subcompanies/sc-1' && call.method === 'GET') {
    return {
      body: {
        id: 'sc-1',
        name: 'Kft',
        address: 'Fő u. 1',
        taxId: '1',
        vivaClientId: 'old',
        extra: 'x',
      },
    }
  }
  return { body: { id: 'r-1' } }
}

const row = { id: 'p-1' }
const DUPLICATE_CHECK = {
  firstName: 'Kiss',
  lastName: 'Anna',
  phoneNumber: '+36301234567',
  email: 'anna@pelda.example',
}
const V = { a: 1 }
// The mail-server save is refused without all five fields.
const SMTP = {
  smtpHost: 'smtp.pelda.example',
  smtpUser: 'level',
  smtpPassword: 'titok',
  smtpFromName: 'Stúdió',
  smtpFromEmail: 'level@pelda.example',
}

export const SERVICE_OPERATIONS: Row[] = [
  // base operations
  [
    'getAll',
    (s) => s.studioApiService.getAll({ page: 2, limit: 20, query: 'Pest' }),
    { method: 'GET', path: '/studios', query: { page: '2', limit: '20', query: 'Pest' } },
  ],
  ['getOne', (s) => s.userApiService.getOne('u 1'), { method: 'GET', path: '/users/u%201' }],
  [
    'create',
    (s) => s.incidentApiService.create(V),
    { method: 'POST', path: '/incidents', body: V, refresh: true },
  ],
  [
    'update',
    (s) => s.incidentApiService.update('i-1', V),
    { method: 'POST', path: '/incidents/i-1', body: V, refresh: true },
  ],
  [
    'musicControl create',
    (s) => s.musicControlApiService.create({ hostVolumePercent: 50 }),
    { method: 'POST', path: '/', body: { hostVolumePercent: 50 }, refresh: true },
  ],
  [
    'espLog list',
    (s) => s.espLogApiService.getAll({ page: 1 }),
    { method: 'GET', path: '/devices/logs/esp', query: { page: '1' } },
  ],
  // company
  [
    'company getCurrent',
    (s) => s.companyApiService.getCurrent(),
    [
      { method: 'GET', path: '/hc' },
      { method: 'GET', path: '/company/current' },
    ],
  ],
  [
    'company updateSmtp',
    (s) => s.companyApiService.updateSmtp(null, SMTP),
    [
      { method: 'GET', path: '/hc' },
      { method: 'POST', path: '/company/current/smtp', body: SMTP },
    ],
  ],
  [
    'company getMobileAppSubcompany',
    (s) => s.companyApiService.getMobileAppSubcompany(),
    { method: 'GET', path: '/company/current/mobile-app' },
  ],
  [
    'company updateMobileAppSubcompany',
    (s) => s.companyApiService.updateMobileAppSubcompany(null, { subcompanyId: '' }),
    { method: 'POST', path: '/company/current/mobile-app', body: { subcompanyId: null } },
  ],
  // subcompany
  [
    'subcompany setBillingoApiKey',
    (s) =>
      s.subcompanyApiService.setBillingoApiKey('sc-1', {
        billingoApiKey: 'k',
        billingoDefaultBlockId: '7',
      }),
    {
      method: 'POST',
      path: '/subcompanies/sc-1/billingo',
      body: { billingoApiKey: 'k', billingoDefaultBlockId: '7' },
    },
  ],
  [
    'subcompany updateVivaSettings',
    (s) =>
      s.subcompanyApiService.updateVivaSettings('sc-1', {
        vivaClientId: 'new',
        vivaSourceCode: '',
      }),
    [
      { method: 'GET', path: '/subcompanies/sc-1' },
      {
        method: 'POST',
        path: '/subcompanies/sc-1',
        body: {
          name: 'Kft',
          address: 'Fő u. 1',
          taxId: '1',
          vivaClientId: 'new',
          vivaClientSecret: null,
          vivaSourceCode: null,
          vivaAuthUrl: null,
          vivaOrderUrl: null,
          vivaCheckoutBaseUrl: null,
        },
      },
    ],
  ],
  // storefront (one row per kind of operation, and every sub-collection below)
  [
    'storefront getFeatures',
    (s) => s.storefrontApiService.getFeatures({ page: 1, limit: 20 }, { id: 'sf-1' }),
    { method: 'GET', path: '/storefronts/sf-1/features', query: { page: '1', limit: '10' } },
  ],
  [
    'storefront getPricingTree',
    (s) => s.storefrontApiService.getPricingTree('u-1', 'sf-1'),
    { method: 'GET', path: '/storefront/product-categories/tree/u-1', query: {} },
  ],
  [
    'storefront saveUserPricingPlans',
    (s) => s.storefrontApiService.saveUserPricingPlans('u-1', []),
    { method: 'POST', path: '/product-category-user-pricing-plans/u-1', body: { plans: [] } },
  ],
  [
    'storefront getPriceList',
    (s) => s.storefrontApiService.getPriceList('u-1', 'sf-1', true),
    {
      method: 'GET',
      path: '/product-category-user-pricing-plans/u-1/price-list',
      query: { includeEurPrices: 'true' },
    },
  ],
  [
    'storefront getHighlightedCategories',
    (s) => s.storefrontApiService.getHighlightedCategories({ page: 1 }, { id: 'sf-1' }),
    { method: 'GET', path: '/storefronts/sf-1/highlighted-categories', query: {} },
  ],
  [
    'storefront getNewProducts',
    (s) => s.storefrontApiService.getNewProducts({ page: 1 }, { id: 'sf-1' }),
    { method: 'GET', path: '/storefronts/sf-1/new-products', query: {} },
  ],
  [
    'storefront getBanner',
    (s) => s.storefrontApiService.getBanner('x', { storefrontId: 'sf-1', id: 'b-1' }),
    { method: 'GET', path: '/storefronts/sf-1/banners/b-1', query: {} },
  ],
  [
    'storefront saveFeature new',
    (s) =>
      s.storefrontApiService.saveFeature('create', {
        storefrontId: 'sf-1',
        name: 't',
        language: 'hu',
        order: 1,
      }),
    {
      method: 'POST',
      path: '/storefronts/sf-1/features/',
      body: { storefrontId: 'sf-1', name: 't', language: 'hu', order: 1 },
      refresh: true,
    },
  ],
  [
    'storefront saveFeature existing',
    (s) => s.storefrontApiService.saveFeature({ storefrontId: 'sf-1', id: 'e-1' }),
    {
      method: 'POST',
      path: '/storefronts/sf-1/features/e-1',
      body: { storefrontId: 'sf-1', id: 'e-1' },
      refresh: true,
    },
  ],
  // profile
  [
    'profile getCurrent',
    (s) => s.profileApiService.getCurrent(),
    { method: 'GET', path: '/profile' },
  ],
  [
    'profile updateCurrent',
    (s) => s.profileApiService.updateCurrent(null, V),
    { method: 'POST', path: '/profile', body: V },
  ],
  [
    'musicControl getCurrent',
    (s) => s.musicControlApiService.getCurrent(),
    { method: 'GET', path: '/profile' },
  ],
  [
    'musicControl updateCurrent',
    (s) => s.musicControlApiService.updateCurrent(null, V),
    { method: 'POST', path: '/profile', body: V },
  ],
  // studio
  [
    'studio getCurrent',
    (s) => s.studioApiService.getCurrent(),
    { method: 'GET', path: '/studio/current' },
  ],
  [
    'studio updateDetails',
    (s) => s.studioApiService.updateDetails(null, { name: 'A', timezone: '' }),
    { method: 'POST', path: '/studio/current', body: { name: 'A', timezone: 'Europe/Budapest' } },
  ],
  [
    'studio getTelegramSettings',
    (s) => s.studioApiService.getTelegramSettings(),
    { method: 'GET', path: '/studio/current/telegram-settings' },
  ],
  [
    'studio updateTelegramSettings',
    (s) => s.studioApiService.updateTelegramSettings(null, { botToken: 'b', chatId: 'c', x: 1 }),
    {
      method: 'POST',
      path: '/studio/current/telegram-settings',
      body: { botToken: 'b', chatId: 'c' },
    },
  ],
  [
    'studio getLockerSettings',
    (s) => s.studioApiService.getLockerSettings(),
    { method: 'GET', path: '/studio/current/locker-settings' },
  ],
  [
    'studio updateLockerSettings',
    (s) =>
      s.studioApiService.updateLockerSettings(null, { lockerCode: '12', lockerDescription: '' }),
    {
      method: 'POST',
      path: '/studio/current/locker-settings',
      body: { lockerCode: '12', lockerDescription: null },
    },
  ],
  [
    'studio getKioskSettings',
    (s) => s.studioApiService.getKioskSettings(),
    { method: 'GET', path: '/studio/current/kiosk-settings' },
  ],
  [
    'studio updateKioskSettings',
    (s) => s.studioApiService.updateKioskSettings(null, {}),
    {
      method: 'POST',
      path: '/studio/current/kiosk-settings',
      body: { kioskTwentyFourSeven: false },
    },
  ],
  [
    'studio updateLoyalty',
    (s) =>
      s.studioApiService.updateLoyalty(null, { pointEarnRate: '1,5', resellerPointEarnRate: '2' }),
    {
      method: 'POST',
      path: '/loyalty/configure/points',
      body: { pointEarnRate: 1.5, resellerPointEarnRate: 2 },
    },
  ],
  // user
  [
    'user getAllResellers',
    (s) => s.userApiService.getAllResellers({ page: 1 }),
    { method: 'GET', path: '/resellers', query: { page: '1' } },
  ],
  [
    'user getAllResellerRequests',
    (s) => s.userApiService.getAllResellerRequests({ limit: 30 }),
    { method: 'GET', path: '/reseller-requests', query: { limit: '30' } },
  ],
  [
    'user getUserPointHistory',
    (s) => s.userApiService.getUserPointHistory({ page: 1 }, { id: 'u-1' }),
    { method: 'GET', path: '/loyalty/u-1/points/history', query: { page: '1' } },
  ],
  [
    'user createResellerRequest',
    (s) => s.userApiService.createResellerRequest('create', { userId: 'u-1', taxNumber: '1' }),
    {
      method: 'POST',
      path: '/reseller-requests',
      body: { userId: 'u-1', taxNumber: '1', autoaccept: true },
      refresh: true,
    },
  ],
  [
    'user setAddress',
    (s) => s.userApiService.setAddress('u-1', { city: 'Budapest' }),
    { method: 'POST', path: '/users/u-1/address', body: { city: 'Budapest' } },
  ],
  [
    'user checkDuplicates',
    (s) => s.userApiService.checkDuplicates(DUPLICATE_CHECK),
    { method: 'POST', path: '/users/check-duplicates', body: DUPLICATE_CHECK },
  ],
  [
    'user remind',
    (s) => s.userApiService.remind('u-1'),
    { method: 'POST', path: '/users/u-1/remind', body: undefined },
  ],
  [
    'user correctPoints',
    (s) => s.userApiService.correctPoints('u-1', -15),
    {
      method: 'POST',
      path: '/loyalty/u-1/points/correction',
      body: { points: -15 },
      refresh: true,
    },
  ],
  [
    'user setAvatar',
    (s) => s.userApiService.setAvatar('u-1', { hair: 'long' }),
    {
      method: 'POST',
      path: '/users/u-1/avatar',
      body: { avatar: { hair: 'long' } },
      refresh: true,
    },
  ],
  [
    'user setAdminSettings',
    (s) => s.userApiService.setAdminSettings('u-1', { discountPercentage: 5, pointEarnRate: 0.01 }),
    {
      method: 'POST',
      path: '/users/u-1/admin-settings',
      body: { discountPercentage: 5, pointEarnRate: 0.01 },
    },
  ],
  [
    'user revokeReseller',
    (s) => s.userApiService.revokeReseller('u-1'),
    { method: 'POST', path: '/reseller-requests/u-1/revoke', body: undefined },
  ],
  [
    'user sendPasswordReset',
    (s) => s.userApiService.sendPasswordReset('u-1'),
    { method: 'POST', path: '/users/u-1/password-reset', body: undefined },
  ],
  [
    'employee setEmployeeType',
    (s) => s.employeeApiService.setEmployeeType('e-1', { type: 'manager' }),
    {
      method: 'POST',
      path: '/employees/e-1/set-employee-type',
      body: { type: 'manager' },
      refresh: true,
    },
  ],
  // machine
  [
    'machine getAll',
    (s) => s.machineApiService.getAll({ page: 1 }),
    { method: 'GET', path: '/devices', query: { page: '1' } },
  ],
  [
    'machine getTransactions',
    (s) => s.machineApiService.getTransactions({ page: 1 }, { id: 'd-1' }),
    { method: 'GET', path: '/devices/cash-registers/d-1/transactions', query: { page: '1' } },
  ],
  [
    'machine getMaintenances',
    (s) => s.machineApiService.getMaintenances({ page: 1 }, { id: 'd-1' }),
    { method: 'GET', path: '/devices/d-1/maintenances', query: { page: '1' } },
  ],
  [
    'machine getTerminals',
    (s) => s.machineApiService.getTerminals(),
    { method: 'GET', path: '/devices', query: { limit: '1000' } },
  ],
  [
    'machine getBeds',
    (s) => s.machineApiService.getBeds(),
    { method: 'GET', path: '/devices/beds' },
  ],
  [
    'machine getCashRegisters',
    (s) => s.machineApiService.getCashRegisters(),
    { method: 'GET', path: '/devices/cash-registers' },
  ],
  [
    'machine getBalances',
    (s) => s.machineApiService.getBalances(),
    { method: 'GET', path: '/devices/cash-registers/balances' },
  ],
  [
    'machine getRecentCashCheckouts',
    (s) => s.machineApiService.getRecentCashCheckouts(),
    { method: 'GET', path: '/devices/cash-registers/recent-checkouts' },
  ],
  [
    'machine reassignCheckout',
    (s) => s.machineApiService.reassignCheckout({ checkoutId: 'ck-1', cashRegisterId: 'k-1' }),
    {
      method: 'POST',
      path: '/devices/cash-registers/reassign-checkout',
      body: { checkoutId: 'ck-1', cashRegisterId: 'k-1' },
    },
  ],
  [
    'machine syncFiscalCashRegisters',
    (s) => s.machineApiService.syncFiscalCashRegisters(),
    { method: 'POST', path: '/devices/fiscal-cash-registers/sync' },
  ],
  [
    'machine info',
    (s) => s.machineApiService.info('d-1', V),
    { method: 'POST', path: '/devices/d-1/info', body: V },
  ],
  [
    'machine resetLamp',
    (s) => s.machineApiService.resetLamp('d-1', V),
    { method: 'POST', path: '/devices/d-1/reset-lamp', body: V },
  ],
  [
    'machine setPricing',
    (s) => s.machineApiService.setPricing('d-1', V),
    { method: 'POST', path: '/devices/d-1/pricing', body: V },
  ],
  [
    'machine setDefaultTerminal',
    (s) => s.machineApiService.setDefaultTerminal('d-1', V),
    { method: 'POST', path: '/devices/d-1/terminal', body: V },
  ],
  [
    'machine setExpiration',
    (s) => s.machineApiService.setExpiration('d-1', V),
    { method: 'POST', path: '/devices/d-1/expiration', body: V },
  ],
  [
    'machine configure',
    (s) => s.machineApiService.configure('d-1', V),
    { method: 'POST', path: '/devices/d-1/configure', body: V, refresh: true },
  ],
  [
    'machine setRunningSeconds',
    (s) => s.machineApiService.setRunningSeconds('d-1', V),
    { method: 'POST', path: '/devices/d-1/set-running-seconds', body: V, refresh: true },
  ],
  [
    'machine setElectrical',
    (s) => s.machineApiService.setElectrical('d-1', V),
    { method: 'POST', path: '/devices/d-1/electrical', body: V, refresh: true },
  ],
  [
    'machine createCashRegister',
    (s) =>
      s.machineApiService.createCashRegister({
        name: 'K',
        type: '',
        resetCashBalanceEachMorning: true,
        x: 1,
      }),
    {
      method: 'POST',
      path: '/devices/cash-register',
      body: { name: 'K', type: 'cash_register', resetCashBalanceEachMorning: true },
      refresh: true,
    },
  ],
  [
    'machine createFireExtinguisher',
    (s) => s.machineApiService.createFireExtinguisher({ name: 'T', type: 'x' }),
    {
      method: 'POST',
      path: '/devices',
      body: { name: 'T', type: 'fire_extinguisher' },
      refresh: true,
    },
  ],
  [
    'machine createPosTerminal',
    (s) => s.machineApiService.createPosTerminal({ name: 'P' }),
    {
      method: 'POST',
      path: '/devices',
      body: { name: 'P', default: true, type: 'terminal' },
      refresh: true,
    },
  ],
  [
    'machine createTanningBed',
    (s) => s.machineApiService.createTanningBed({ name: 'Á', type: 'lay_down_tanning_bed', x: 1 }),
    {
      method: 'POST',
      path: '/devices',
      body: { name: 'Á', type: 'lay_down_tanning_bed' },
      refresh: true,
    },
  ],
  [
    'deviceMaintenance getAll',
    (s) => s.deviceMaintenanceApiService.getAll({ page: 1 }),
    { method: 'GET', path: '/devices', query: { page: '1' } },
  ],
  [
    'deviceMaintenance createMaintenance compact date',
    (s) =>
      s.deviceMaintenanceApiService.createMaintenance('d-1', { date: ' 20240131 ', note: 'n' }),
    { method: 'POST', path: '/devices/d-1/maintenance', body: { date: '2024-01-31', note: 'n' } },
  ],
  [
    'deviceMaintenance createMaintenance ISO date',
    (s) => s.deviceMaintenanceApiService.createMaintenance('d-1', { date: '2024-01-31' }),
    { method: 'POST', path: '/devices/d-1/maintenance', body: { date: '2024-01-31' } },
  ],
  [
    'deviceMaintenance createMaintenance no date',
    (s) => s.deviceMaintenanceApiService.createMaintenance('d-1', { date: ' ', note: 'n' }),
    { method: 'POST', path: '/devices/d-1/maintenance', body: { note: 'n' } },
  ],
  [
    'shiftType disable',
    (s) => s.shiftTypeApiService.disable('t-1'),
    { method: 'DELETE', path: '/shifts/types/t-1', refresh: true },
  ],
  [
    'shiftJobType disable',
    (s) => s.shiftJobTypeApiService.disable('t-1'),
    { method: 'DELETE', path: '/shifts/job-types/t-1', refresh: true },
  ],
  [
    'employeePresence getAll',
    (s) => s.employeePresenceApiService.getAll({ page: 1 }, { from: 'a', userId: 'u' }),
    { method: 'GET', path: '/employee-presences', query: { page: '1', from: 'a', userId: 'u' } },
  ],
  [
    'employeePresence current',
    (s) => s.employeePresenceApiService.current('e-1'),
    { method: 'GET', path: '/employee-presences/current', query: { userId: 'e-1' } },
  ],
  [
    'employeePresence start',
    (s) => s.employeePresenceApiService.start('e-2'),
    { method: 'POST', path: '/employee-presences', query: { userId: 'e-2' } },
  ],
  [
    'employeePresence currentDuties',
    (s) => s.employeePresenceApiService.currentDuties('e-1'),
    { method: 'GET', path: '/employee-presences/current/duties', query: { userId: 'e-1' } },
  ],
  [
    'employeePresence end',
    (s) => s.employeePresenceApiService.end('e-1', ['d-1']),
    {
      method: 'POST',
      path: '/employee-presences/end',
      query: { userId: 'e-1' },
      body: { deviceIds: ['d-1'] },
    },
  ],
  [
    'physicalPresence heartbeat',
    (s) => s.physicalPresenceApiService.heartbeat('e-1'),
    { method: 'POST', path: '/physical-presences/heartbeat', query: { userId: 'e-1' } },
  ],
  [
    'physicalPresence getAll',
    (s) => s.physicalPresenceApiService.getAll({ page: 1 }, { day: 'd' }),
    { method: 'GET', path: '/physical-presences', query: { page: '1', day: 'd' } },
  ],
  // products
  [
    'product getAll',
    (s) =>
      s.productApiService.getAll(
        { page: 1 },
        {
          categoryId: 'c',
          packagingIds: ['p1', 'p2'],
          onlyInStock: true,
          uncategorized: false,
          other: 1,
        },
      ),
    {
      method: 'GET',
      path: '/products',
      query: {
        page: '1',
        categoryId: 'c',
        'packagingIds[]': ['p1', 'p2'],
        onlyInStock: 'true',
        uncategorized: 'false',
      },
    },
  ],
  [
    'product create',
    (s) => s.productApiService.create({ defaultPrice: '1,5', purchasePrice: '1200' }),
    {
      method: 'POST',
      path: '/products',
      body: { defaultPrice: 1.5, purchasePrice: 1200 },
      refresh: true,
    },
  ],
  [
    'product update',
    (s) => s.productApiService.update('pr-1', { defaultPrice: 990 }),
    { method: 'POST', path: '/products/pr-1', body: { defaultPrice: 990 }, refresh: true },
  ],
  [
    'product setCategory',
    (s) => s.productApiService.setCategory('pr-1', V),
    { method: 'POST', path: '/products/pr-1/category', body: V, refresh: true },
  ],
  [
    'product getCurrencies',
    (s) => s.productApiService.getCurrencies({ limit: 30 }),
    { method: 'GET', path: '/currencies', query: { limit: '30' } },
  ],
  [
    'product getReviews',
    (s) => s.productApiService.getReviews({ page: 1 }, row),
    { method: 'GET', path: '/products/p-1/reviews', query: { page: '1' } },
  ],
  [
    'product getVariants',
    (s) => s.productApiService.getVariants({ page: 1 }, row),
    { method: 'GET', path: '/products/p-1/variants', query: {} },
  ],
  [
    'product getVariant',
    (s) => s.productApiService.getVariant('x', { productId: 'p-1', id: 'v-1' }),
    { method: 'GET', path: '/products/p-1/variants/v-1' },
  ],
  [
    'product saveVariant',
    (s) => s.productApiService.saveVariant({ productId: 'p-1', id: 'create', name: 'Nagy' }),
    {
      method: 'POST',
      path: '/products/p-1/variants/',
      body: { productId: 'p-1', id: 'create', name: 'Nagy' },
      refresh: true,
    },
  ],
  [
    'product getConnections',
    (s) => s.productApiService.getConnections({ page: 1 }, row),
    { method: 'GET', path: '/products/p-1/connections', query: {} },
  ],
  [
    'product saveConnection',
    (s) => s.productApiService.saveConnection('p-1', { id: 'p-1', productId: 'pr-1' }),
    {
      method: 'POST',
      path: '/products/p-1/connections',
      body: { id: 'p-1', productId: 'pr-1' },
      refresh: true,
    },
  ],
  [
    'productCategory getAttributes',
    (s) => s.productCategoryApiService.getAttributes({ page: 1 }, { id: 'pc-1' }),
    { method: 'GET', path: '/product-categories/pc-1/attributes', query: {} },
  ],
  [
    'productCategory getAttribute',
    (s) => s.productCategoryApiService.getAttribute('x', { id: 'pc-1', attributeId: 'a-1' }),
    { method: 'GET', path: '/product-categories/pc-1/attributes/a-1' },
  ],
  [
    'productCategory createAttribute',
    (s) =>
      s.productCategoryApiService.createAttribute('pc-1', { name: 'Szín', values: 'piros,kék' }),
    {
      method: 'POST',
      path: '/product-categories/pc-1/attributes',
      body: { name: 'Szín', values: ['piros', 'kék'] },
      refresh: true,
    },
  ],
  [
    'productCategory createAttribute existing',
    (s) =>
      s.productCategoryApiService.createAttribute('pc-1', {
        attributeId: 'a-1',
        name: 'Méret',
        values: 'S',
      }),
    {
      method: 'POST',
      path: '/product-categories/pc-1/attributes/a-1',
      body: { attributeId: 'a-1', name: 'Méret', values: ['S'] },
      refresh: true,
    },
  ],
  ...(
    [
      ['a,b,c', ['a', 'b', 'c']],
      [' a, b', [' a', ' b']],
      ['', ''],
      [undefined, ''],
    ] as const
  ).map(([typed, sent]): Row => [
    `productCategory createAttribute values ${JSON.stringify(typed)}`,
    (s) => s.productCategoryApiService.createAttribute('pc-1', { name: 'N', values: typed }),
    {
      method: 'POST',
      path: '/product-categories/pc-1/attributes',
      body: { name: 'N', values: sent },
      refresh: true,
    },
  ]),
  [
    'productCategory getReviewFactors',
    (s) => s.productCategoryApiService.getReviewFactors({ page: 1 }, { id: 'pc-1' }),
    { method: 'GET', path: '/product-categories/pc-1/review-factors', query: {} },
  ],
  [
    'productCategory createReviewFactor',
    (s) =>
      s.productCategoryApiService.createReviewFactor('pc-1', { language: 'hu', name: 'Illat' }),
    {
      method: 'POST',
      path: '/product-categories/pc-1/review-factors',
      body: { language: 'hu', name: 'Illat' },
      refresh: true,
    },
  ],
  [
    'stockChange getHistory',
    (s) => s.stockChangeApiService.getHistory({ page: 1 }, { id: 'ps-1' }),
    { method: 'GET', path: '/product-stocks/ps-1/history', query: { page: '1' } },
  ],
  [
    'stockChange getHistoryForOrderId',
    (s) => s.stockChangeApiService.getHistoryForOrderId({ page: 1 }, { orderId: 'o-1' }),
    {
      method: 'GET',
      path: '/product-stocks/admin/order-id-history',
      query: { page: '1', orderId: 'o-1' },
    },
  ],
  [
    'stockChange setLimits',
    (s) => s.stockChangeApiService.setLimits('ps-1', V),
    { method: 'POST', path: '/product-stocks/ps-1/limits', body: V, refresh: true },
  ],
  [
    'stockTaking searchStocks',
    (s) => s.stockTakingApiService.searchStocks({ query: 'x' }, { id: 'ps-1' }),
    { method: 'GET', path: '/product-stocks/ps-1/search', query: { query: 'x' } },
  ],
  [
    'myStockTaking getAll',
    (s) => s.myStockTakingApiService.getAll({ page: 1 }),
    { method: 'GET', path: '/my/product-stock-takings', query: { page: '1' } },
  ],
  [
    'myStockTaking getCategories',
    (s) => s.myStockTakingApiService.getCategories('st-1'),
    { method: 'GET', path: '/my/product-stock-takings/st-1/categories' },
  ],
  [
    'myStockTaking getProducts',
    (s) => s.myStockTakingApiService.getProducts('st-1'),
    { method: 'GET', path: '/my/product-stock-takings/st-1/products' },
  ],
  [
    'myStockTaking saveCategories',
    (s) => s.myStockTakingApiService.saveCategories('st-1', [{ id: 'c', count: 2, checked: true }]),
    {
      method: 'POST',
      path: '/my/product-stock-takings/st-1/categories',
      body: { categories: [{ id: 'c', count: 2, checked: true }] },
    },
  ],
  [
    'myStockTaking saveProducts',
    (s) => s.myStockTakingApiService.saveProducts('st-1', [{ id: 'l', count: 1, checked: false }]),
    {
      method: 'POST',
      path: '/my/product-stock-takings/st-1/products',
      body: { products: [{ id: 'l', count: 1, checked: false }] },
    },
  ],
  [
    'myStockTaking addProduct',
    (s) => s.myStockTakingApiService.addProduct('st-1', 'p-1'),
    {
      method: 'POST',
      path: '/my/product-stock-takings/st-1/products/add',
      body: { productId: 'p-1' },
    },
  ],
  [
    'myStockTaking validate',
    (s) => s.myStockTakingApiService.validate('st-1'),
    { method: 'POST', path: '/my/product-stock-takings/st-1/validate' },
  ],
  [
    'myStockTaking finalize',
    (s) => s.myStockTakingApiService.finalize('st-1'),
    { method: 'POST', path: '/my/product-stock-takings/st-1/finalize' },
  ],
  [
    'myStockTaking revert',
    (s) => s.myStockTakingApiService.revert('st-2'),
    { method: 'POST', path: '/my/product-stock-takings/st-2/revert' },
  ],
  [
    'productDeliveryNote getAll',
    (s) => s.productDeliveryNoteApiService.getAll({ page: 1 }, { all: true }),
    { method: 'GET', path: '/product-delivery-notes', query: { page: '1', all: 'true' } },
  ],
  [
    'productDeliveryNote schedule',
    (s) =>
      s.productDeliveryNoteApiService.schedule('n-1', {
        deliveryDate: new Date('2024-05-01T08:00:00Z'),
      }),
    {
      method: 'POST',
      path: '/product-delivery-notes/n-1/schedule',
      body: { deliveryDate: '2024-05-01T08:00:00.000Z' },
      refresh: true,
    },
  ],
  [
    'productDeliveryNote deliver',
    (s) =>
      s.productDeliveryNoteApiService.deliver('n-2', { finalDeliveryDate: '2024-05-02T08:00:00Z' }),
    {
      method: 'POST',
      path: '/product-delivery-notes/n-2/deliver',
      body: { deliveryDate: '2024-05-02T08:00:00.000Z' },
      refresh: true,
    },
  ],
  [
    'productDeliveryNote getItems',
    (s) => s.productDeliveryNoteApiService.getItems({ page: 1 }, { id: 'n-1' }),
    { method: 'GET', path: '/product-delivery-notes/n-1/items', query: {} },
  ],
  [
    'preorder getItems',
    (s) => s.preorderApiService.getItems({ page: 1 }, { id: 'po-1' }),
    { method: 'GET', path: '/preorders/po-1/items', query: {} },
  ],
  [
    'document getExpiring',
    (s) => s.documentApiService.getExpiring(),
    { method: 'GET', path: '/documents/expiring' },
  ],
  [
    'project getAllRaw',
    (s) => s.projectApiService.getAllRaw(),
    { method: 'GET', path: '/projects/raw' },
  ],
  [
    'projectSpending getFor',
    (s) => s.projectSpendingApiService.getFor({ id: 'pj-1' }),
    { method: 'POST', path: '/projects/pj-1/spendings', body: undefined },
  ],
  [
    'projectSpending createFor',
    (s) => s.projectSpendingApiService.createFor({ id: 'pj-1' }, V),
    { method: 'POST', path: '/projects/pj-1/spendings', body: V },
  ],
  // loyalty
  [
    'game getActivations',
    (s) => s.gameApiService.getActivations({ page: 1 }, { id: 'g-1' }),
    { method: 'GET', path: '/loyalty/games/g-1/activations', query: { page: '1' } },
  ],
  [
    'game getChances',
    (s) => s.gameApiService.getChances({ page: 1 }, { id: 'g-1' }),
    { method: 'GET', path: '/loyalty/games/g-1/chances', query: {} },
  ],
  [
    'game getChance',
    (s) => s.gameApiService.getChance('x', { gameId: 'g-1', id: 'c-1' }),
    { method: 'GET', path: '/loyalty/games/g-1/chances/c-1' },
  ],
  [
    'game saveChance',
    (s) => s.gameApiService.saveChance({ gameId: 'g-1', odds: 5 }),
    {
      method: 'POST',
      path: '/loyalty/games/g-1/chances',
      body: { gameId: 'g-1', odds: 5 },
      refresh: true,
    },
  ],
  ['level getAll', (s) => s.levelApiService.getAll(), { method: 'GET', path: '/marketing/levels' }],
  // passes and sales
  [
    'pass getUserPasses',
    (s) => s.passApiService.getUserPasses({ page: 1 }, { id: 'u-1' }),
    { method: 'GET', path: '/users/u-1/passes', query: {} },
  ],
  [
    'pass getSessions',
    (s) => s.passApiService.getSessions({ page: 1 }, row),
    { method: 'GET', path: '/passes/p-1/sessions', query: {} },
  ],
  [
    'pass getHistory',
    (s) => s.passApiService.getHistory({ page: 1 }, row),
    { method: 'GET', path: '/passes/p-1/history', query: {} },
  ],
  [
    'pass addMinutes',
    (s) => s.passApiService.addMinutes('p-1', { amount: 600, reason: 'ajándék' }),
    { method: 'POST', path: '/passes/p-1/add', body: { amount: 600, reason: 'ajándék' } },
  ],
  [
    'pass deductMinutes',
    (s) => s.passApiService.deductMinutes('p-1', { amount: 60, reason: 'hiba' }),
    { method: 'POST', path: '/passes/p-1/deduct', body: { amount: 60, reason: 'hiba' } },
  ],
  [
    'pass setExpiration',
    (s) => s.passApiService.setExpiration('p-1', V),
    { method: 'POST', path: '/passes/p-1/expiration', body: V },
  ],
  [
    'pass changeType',
    (s) => s.passApiService.changeType('p-1', V),
    { method: 'POST', path: '/passes/p-1/change-type', body: V },
  ],
  [
    'pass remind',
    (s) => s.passApiService.remind('p-1'),
    { method: 'POST', path: '/passes/p-1/remind', body: undefined },
  ],
  [
    'pass block',
    (s) => s.passApiService.block('p-1'),
    { method: 'DELETE', path: '/passes/p-1/block' },
  ],
  [
    'pass getMergeables',
    (s) => s.passApiService.getMergeables('p-1'),
    { method: 'GET', path: '/passes/p-1/mergeables' },
  ],
  [
    'pass checkMerge',
    (s) => s.passApiService.checkMerge('p-1', 'p-2'),
    { method: 'POST', path: '/passes/p-1/merge', body: { toPassId: 'p-2' } },
  ],
  [
    'pass merge',
    (s) => s.passApiService.merge('p-1', 'p-2'),
    {
      method: 'POST',
      path: '/passes/p-1/merge/process',
      body: { toPassId: 'p-2' },
      refresh: true,
    },
  ],
  [
    'passType setConstraints',
    (s) => s.passTypeApiService.setConstraints('pt-1', V),
    { method: 'POST', path: '/pass-types/pt-1/constraints', body: V },
  ],
  [
    'checkout getAll',
    (s) =>
      s.checkoutApiService.getAll({ page: 1 }, { priceOffer: true, paymentMode: 'cash', x: 1 }),
    {
      method: 'GET',
      path: '/checkouts',
      query: { page: '1', priceOffer: 'true', paymentMode: 'cash' },
    },
  ],
  [
    'checkout getItems',
    (s) => s.checkoutApiService.getItems({ page: 1 }, { id: 'k-1' }),
    { method: 'GET', path: '/checkouts/k-1/items', query: {} },
  ],
  [
    'checkout getPreorders',
    (s) => s.checkoutApiService.getPreorders({}, { id: 'k-1' }),
    { method: 'GET', path: '/checkouts/k-1/preorders' },
  ],
  [
    'checkout getPasses',
    (s) => s.checkoutApiService.getPasses({}, { id: 'k-1' }),
    { method: 'GET', path: '/checkouts/k-1/passes' },
  ],
  [
    'checkout getPayments',
    (s) => s.checkoutApiService.getPayments({}, { id: 'k-1' }),
    { method: 'GET', path: '/checkouts/k-1/payments' },
  ],
  [
    'checkout getSessions',
    (s) => s.checkoutApiService.getSessions({}, { id: 'k-1' }),
    { method: 'GET', path: '/checkouts/k-1/sessions' },
  ],
  [
    'checkout getUserCheckouts',
    (s) => s.checkoutApiService.getUserCheckouts({ page: 1 }, { id: 'u-1' }),
    { method: 'GET', path: '/users/u-1/checkouts', query: {} },
  ],
  [
    'checkout cashInOut',
    (s) => s.checkoutApiService.cashInOut({ type: 'in', amount: 5000, comment: 'Váltópénz' }),
    {
      method: 'POST',
      path: '/cash-flow/cash',
      body: { type: 'in', amount: 5000, comment: 'Váltópénz' },
    },
  ],
  [
    'browningSession getUserSessions',
    (s) => s.browningSessionApiService.getUserSessions({ page: 1 }, { id: 'u-1' }),
    { method: 'GET', path: '/users/u-1/sessions', query: {} },
  ],
  [
    'browningSession changeDevice',
    (s) => s.browningSessionApiService.changeDevice('b-1', { deviceId: 'd-1' }),
    {
      method: 'POST',
      path: '/browning-sessions/b-1/change-device',
      body: { deviceId: 'd-1' },
      refresh: true,
    },
  ],
  [
    'browningSession getRefundable',
    (s) => s.browningSessionApiService.getRefundable('b-1'),
    { method: 'GET', path: '/browning-sessions/b-1/refundable' },
  ],
  [
    'browningSession refund',
    (s) => s.browningSessionApiService.refund('b-1'),
    { method: 'POST', path: '/browning-sessions/b-1/refund', body: undefined, refresh: true },
  ],
  [
    'cashFlow save',
    (s) => s.cashFlowApiService.save('t-1', V),
    { method: 'POST', path: '/cash-flow/transactions/t-1', body: V, refresh: true },
  ],
  [
    'cashFlow getCurrentSessionTransactions',
    (s) =>
      s.cashFlowApiService.getCurrentSessionTransactions(
        { page: 2, limit: 20, query: 'x' },
        { mode: 'card', dateFrom: '2028-02-01' },
      ),
    {
      method: 'GET',
      path: '/cash-flow/transactions/current-session',
      query: { page: '2', limit: '20', mode: 'card' },
    },
  ],
  [
    'cashFlow getTransactions',
    (s) =>
      s.cashFlowApiService.getTransactions(
        { page: 1, limit: 20, query: '' },
        { dateFrom: '2028-02-03', dateTo: '2028-02-03', mode: 'cash', x: 1 },
      ),
    {
      method: 'GET',
      path: '/cash-flow/transactions',
      query: {
        page: '1',
        limit: '20',
        dateFrom: '2028-02-03',
        dateTo: '2028-02-03',
        mode: 'cash',
      },
    },
  ],
  [
    'cashFlow getSafeBalance',
    (s) => s.cashFlowApiService.getSafeBalance(),
    { method: 'GET', path: '/cash-flow/cash/safe/balance' },
  ],
  [
    'cashFlow getSafeTransactions',
    (s) =>
      s.cashFlowApiService.getSafeTransactions({ page: 2, limit: 10, query: 'x' }, { id: 'sf-1' }),
    {
      method: 'GET',
      path: '/cash-flow/cash/safe/sf-1/transactions',
      query: { page: '2', limit: '10' },
    },
  ],
  [
    'cashFlow withdrawFromSafe',
    (s) =>
      s.cashFlowApiService.withdrawFromSafe({
        safeId: 'sf-1',
        amount: 100,
        comment: 'széf ürítés',
        cashRegisterId: 'k-1',
      }),
    {
      method: 'POST',
      path: '/cash-flow/cash/safe/withdraw',
      body: { safeId: 'sf-1', amount: 100, comment: 'széf ürítés', cashRegisterId: 'k-1' },
    },
  ],
  [
    'incident resolve',
    (s) => s.incidentApiService.resolve('i-1', V),
    { method: 'POST', path: '/incidents/i-1/resolve', body: V, refresh: true },
  ],
  [
    'cashierSession getAll',
    (s) => s.cashierSessionApiService.getAll({ page: 1 }, { 'X-Studio-Id': 's-9' }),
    { method: 'GET', path: '/root/cashier-sessions', query: { page: '1', 'X-Studio-Id': 's-9' } },
  ],
  ...(
    [
      ['getCheckouts', 'checkouts'],
      ['getBrowningSessions', 'sessions'],
      ['getDeficits', 'deficits'],
      ['getCashInOut', 'cash-in-out'],
      ['getDuties', 'duties'],
      ['getReviewables', 'reviewables'],
      ['getStockTakings', 'stock-takings'],
      ['getPhysicalPresences', 'physical-presences'],
      ['getSalaries', 'salaries'],
    ] as const
  ).map(([op, part]): Row => [
    `cashierSession ${op}`,
    (s) => s.cashierSessionApiService[op]({ page: 2, limit: 20, query: 'x' }, { id: 'cs-1' }),
    {
      method: 'GET',
      path: `/root/cashier-sessions/cs-1/${part}`,
      query: { page: '2', limit: '20' },
    },
  ]),
  [
    'cashierSession getPresenceChecks',
    (s) =>
      s.cashierSessionApiService.getPresenceChecks(
        { page: 1, limit: 20, query: 'x' },
        { id: 'cs-1' },
      ),
    {
      method: 'GET',
      path: '/cashier-sessions/cs-1/presence-checks',
      query: { page: '1', limit: '20' },
    },
  ],
  [
    'mySalaries getAll',
    (s) => s.mySalariesApiService.getAll({ page: 1 }, { year: 2024, month: 5 }),
    { method: 'GET', path: '/my/salaries', query: { page: '1', year: '2024', month: '5' } },
  ],
  [
    'mySalaries getAllCashouts',
    (s) => s.mySalariesApiService.getAllCashouts({ page: 1 }, { year: 2024, month: 5 }),
    {
      method: 'GET',
      path: '/my/salaries/cashouts',
      query: { page: '1', year: '2024', month: '5' },
    },
  ],
  [
    'mySalaries getUserCashouts',
    (s) =>
      s.mySalariesApiService.getUserCashouts(
        { page: 1 },
        { userId: 'u-1', from: '2026-03-01', to: '2026-03-31', x: 1 },
      ),
    {
      method: 'GET',
      path: '/cash-flow/salaries/users/u-1/cashouts',
      query: { from: '2026-03-01', to: '2026-03-31' },
    },
  ],
  [
    'mySalaries cashout',
    (s) => s.mySalariesApiService.cashout({ amount: 1 }),
    { method: 'POST', path: '/my/salaries/cashout', body: { amount: 1 } },
  ],
  [
    'mySalaries getMaxAmount',
    (s) => s.mySalariesApiService.getMaxAmount({ from: '2028-02-01', to: '2028-02-29', x: 1 }),
    {
      method: 'GET',
      path: '/my/salaries/max-amount',
      query: { from: '2028-02-01', to: '2028-02-29' },
    },
  ],
]

const STOREFRONT_SUBS = [
  ['Features', 'Feature', 'features', true],
  ['HighlightedCategories', 'HighlightedCategory', 'highlighted-categories', false],
  ['HighlightedCampaigns', 'HighlightedCampaign', 'highlighted-campaigns', true],
  ['Categories', 'Category', 'categories', true],
  ['Banners', 'Banner', 'banners', true],
  ['TrendingProducts', 'TrendingProduct', 'trending-products', true],
  ['NewProducts', 'NewProduct', 'new-products', false],
  ['DiscountProducts', 'DiscountProduct', 'discount-products', true],
] as const
for (const [many, one, sub, queried] of STOREFRONT_SUBS) {
  const sf = S.storefrontApiService as unknown as Record<
    string,
    (...a: unknown[]) => Promise<unknown>
  >
  SERVICE_OPERATIONS.push(
    [
      `storefront get${many}`,
      () => sf[`get${many}`]!({ page: 3, query: 'q' }, { id: 'sf-1' }),
      {
        method: 'GET',
        path: `/storefronts/sf-1/${sub}`,
        query: queried ? { page: '3', query: 'q', limit: '10' } : {},
      },
    ],
    [
      `storefront get${one}`,
      () => sf[`get${one}`]!('x', { storefrontId: 'sf-1', id: 'e-1' }),
      { method: 'GET', path: `/storefronts/sf-1/${sub}/e-1` },
    ],
    [
      `storefront save${one}`,
      () => sf[`save${one}`]!('e-1', { storefrontId: 'sf-1', id: 'e-1' }),
      {
        method: 'POST',
        path: `/storefronts/sf-1/${sub}/e-1`,
        body: { storefrontId: 'sf-1', id: 'e-1' },
        refresh: true,
      },
    ],
  )
}
