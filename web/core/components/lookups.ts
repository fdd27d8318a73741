// Look-up fields that the form dialog draws in place of the builder's default
// field when its schema has a field of that name.
export interface LookupField {
  service: string
  method: string
  multiple?: boolean
  formatter?: (record: Record<string, unknown>) => string
  /** The current choice as it sits in the loaded record. */
  selected: (record: Record<string, unknown>) => unknown
  prefetch: boolean
}

const withCurrency = (r: Record<string, unknown>) =>
  `${String(r.name ?? '')} (${String(r.currencyCode ?? '')})`
const field = (name: string) => (r: Record<string, unknown>) => r[name]

function single(service: string, method: string, record: string, extra: Partial<LookupField> = {}) {
  return { service, method, selected: field(record), prefetch: true, ...extra }
}

export const LOOKUP_FIELDS: Record<string, LookupField> = {
  cashRegisterId: single('machineApiService', 'getCashRegisters', 'cashRegister'),
  deviceId: single('machineApiService', 'getBeds', 'device'),
  terminalId: single('machineApiService', 'getTerminals', 'terminal'),
  jobTypeId: single('shiftJobTypeApiService', 'getAll', 'jobType'),
  jobTypeIds: {
    service: 'shiftJobTypeApiService',
    method: 'getAll',
    multiple: true,
    selected: (r) => r.jobTypes ?? r.jobTypeIds,
    prefetch: true,
  },
  campaignId: single('campaignApiService', 'getAll', 'campaign'),
  parentId: single('productCategoryApiService', 'getAll', 'parent'),
  categoryId: single('productCategoryApiService', 'getAll', 'category'),
  stockTakingCategoryId: single('productCategoryApiService', 'getAll', 'stockTakingCategory'),
  userId: {
    service: 'userApiService',
    method: 'getAll',
    formatter: (r) => `${String(r.fullName ?? '')} (${String(r.email ?? '')})`,
    selected: (r) => r.user ?? r.payer,
    prefetch: false,
  },
  studioId: single('studioApiService', 'getAll', 'studio'),
  studioIds: {
    service: 'studioApiService',
    method: 'getAll',
    multiple: true,
    selected: field('studios'),
    prefetch: true,
  },
  subcompanyId: single('subcompanyApiService', 'getAll', 'subcompany'),
  productId: single('productApiService', 'getAll', 'product'),
  productPackagingId: single('productPackagingApiService', 'getAll', 'packaging', {
    formatter: (r) => String(r.searchKey ?? 'N/A'),
  }),
  passTypeId: single('passTypeApiService', 'getAll', 'passType'),
  pricingPlanId: single('productPricingPlanApiService', 'getAll', 'pricingPlan', {
    formatter: withCurrency,
  }),
  resellerPricingPlanId: single('productPricingPlanApiService', 'getAll', 'resellerPricingPlan', {
    formatter: withCurrency,
  }),
  currencyCode: single('productApiService', 'getCurrencies', 'currencyCode', {
    selected: (r) => (r.currencyCode ? { name: r.currencyCode } : undefined),
  }),
  purchaseCurrencyCode: single('productApiService', 'getCurrencies', 'purchaseCurrencyCode', {
    selected: (r) => (r.purchaseCurrencyCode ? { name: r.purchaseCurrencyCode } : undefined),
  }),
}

/** Fields the dialog draws with its own controls. */
export const OWN_CONTROLS = [
  'purchasePrice',
  'start',
  'end',
  'date',
  'phoneNumber',
  'email',
  'color',
  'description',
] as const
