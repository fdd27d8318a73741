import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import type {
  AppMode,
  CashierSession,
  Company,
  HealthStatus,
  Profile,
  Studio,
} from '@/services/models'
import { provideHelperContext } from '@/lib/helper-context'
import { uuidV4 } from '@/lib/uuid'
import { Environment } from '@/services/environment'
import { provideStation } from '@/services/station-context'
import { PrimaryColorTheme } from '@/core/theme/primary-color-theme'
import { isCashierSessionOwner } from '@/services/cashier-ownership'
import { isRecord, parseJson, writeJson } from './storage'

export const APP_STATE_KEYS = {
  studio: 'kestrow_AppState',
  prevStudio: 'kestrow_AppState_prevStudio',
  env: 'kestrow_AppState_env',
  company: 'kestrow_AppState_company',
  mode: 'kestrow_AppState_mode',
  uuid: 'kestrow_AppState_uuid',
  lastUpdateSearch: 'kestrow_AppState_lastUpdateSearch',
  jwt: 'kestrow_AppState_jwt',
} as const

export const DEFAULT_ENV = 'production'
export const DEFAULT_MODE: AppMode = 'kestrow'
const LEGACY_MODE = 'desktop'

/** A stored record; an unreadable value is dropped so the page still loads. */
function loadRecord<T extends object>(key: string, nullMeans: 'empty' | 'none'): T | null {
  const text = localStorage.getItem(key)
  if (text === null || text === '') return {} as T
  const parsed = parseJson(text)
  if (parsed.ok && parsed.value === null) return nullMeans === 'none' ? null : ({} as T)
  if (parsed.ok && isRecord(parsed.value)) return parsed.value as T
  localStorage.removeItem(key)
  return {} as T
}

/** The application-wide store of one page: station identity, login, company, studio. */
export const useAppState = defineStore('AppState', () => {
  const hcField = shallowRef<HealthStatus>({})
  const mockJwtField = ref<string | null>(localStorage.getItem(APP_STATE_KEYS.jwt))
  const activatedField = ref(false)
  const updateAvailableField = ref(false)
  const studiosField = shallowRef<Studio[]>([])
  const prevStudioField = shallowRef<Studio>(
    loadRecord<Studio>(APP_STATE_KEYS.prevStudio, 'empty') ?? {},
  )
  const studioField = shallowRef<Studio>(loadRecord<Studio>(APP_STATE_KEYS.studio, 'empty') ?? {})
  const envField = ref<string>(localStorage.getItem(APP_STATE_KEYS.env) || DEFAULT_ENV)
  const companyField = shallowRef<Company | null>(
    loadRecord<Company>(APP_STATE_KEYS.company, 'none'),
  )
  const modeField = ref<string>(localStorage.getItem(APP_STATE_KEYS.mode) ?? DEFAULT_MODE)
  const cashierSessionField = shallowRef<CashierSession | null>(null)
  const userField = shallowRef<Profile>({})
  const lastUpdateSearchField = ref<Date | string | null>(
    localStorage.getItem(APP_STATE_KEYS.lastUpdateSearch) || null,
  )

  // The device id never changes once made, so it lives outside reactivity: the
  // first read generates and stores it, every later read returns the same text.
  let deviceId = localStorage.getItem(APP_STATE_KEYS.uuid)

  const hc = computed(() => hcField.value)
  const mockJwt = computed(() => mockJwtField.value)
  const activated = computed(() => activatedField.value)
  const updateAvailable = computed(() => updateAvailableField.value)
  const studios = computed(() => studiosField.value)
  const prevStudio = computed(() => prevStudioField.value)
  const studio = computed(() => studioField.value)
  const env = computed(() => envField.value)
  const company = computed(() => companyField.value)
  const cashierSession = computed(() => cashierSessionField.value)
  const user = computed(() => userField.value)
  const lastUpdateSearchDate = computed(() => lastUpdateSearchField.value)

  const mode = computed<AppMode>(() => {
    if (modeField.value === LEGACY_MODE) {
      // Stations from before the rename keep working; storage is healed on first read.
      localStorage.setItem(APP_STATE_KEYS.mode, DEFAULT_MODE)
      return DEFAULT_MODE
    }
    return modeField.value as AppMode
  })

  const uuid = computed<string>(() => {
    if (!deviceId) {
      deviceId = uuidV4()
      localStorage.setItem(APP_STATE_KEYS.uuid, deviceId)
    }
    return deviceId
  })

  const isRootStudio = computed(() => String(studioField.value.id ?? '') === 'root')
  const canOperateCashier = computed(() =>
    isCashierSessionOwner(cashierSessionField.value, userField.value.id),
  )
  const cashierReadOnly = computed(
    () =>
      mode.value !== 'kiosk' &&
      cashierSessionField.value?.id !== undefined &&
      cashierSessionField.value?.id !== null &&
      String(cashierSessionField.value.id) !== '' &&
      !isCashierSessionOwner(cashierSessionField.value, userField.value.id),
  )

  function setHc(value: HealthStatus) {
    hcField.value = value
  }
  function setStudios(value: Studio[]) {
    studiosField.value = value
  }
  function setMockJwt(value: string | null) {
    mockJwtField.value = value
    if (value === null || value === undefined) localStorage.removeItem(APP_STATE_KEYS.jwt)
    else localStorage.setItem(APP_STATE_KEYS.jwt, value)
  }
  function setActivated(value: boolean) {
    activatedField.value = value
  }
  function setUpdateAvailable(value: boolean) {
    updateAvailableField.value = value
  }
  function setUser(value: Profile) {
    userField.value = value
  }
  function setCashierSession(value: CashierSession | null) {
    cashierSessionField.value = value
  }
  function setMode(value: AppMode) {
    modeField.value = value
    localStorage.setItem(APP_STATE_KEYS.mode, value)
  }
  function setEnv(value: string) {
    envField.value = value
    localStorage.setItem(APP_STATE_KEYS.env, value)
  }
  function setCompany(value: Company | null) {
    companyField.value = value
    writeJson(APP_STATE_KEYS.company, value)
    PrimaryColorTheme.init(value)
  }
  function setStudio(value: Studio) {
    studioField.value = value
    writeJson(APP_STATE_KEYS.studio, value)
  }
  function setPrevStudio(value: Studio) {
    prevStudioField.value = value
    writeJson(APP_STATE_KEYS.prevStudio, value)
  }
  function setLastUpdateSearchDate(value: Date | string | null) {
    lastUpdateSearchField.value = value
    localStorage.setItem(APP_STATE_KEYS.lastUpdateSearch, value === null ? '' : String(value))
  }

  return {
    hc,
    mockJwt,
    activated,
    updateAvailable,
    studios,
    prevStudio,
    studio,
    env,
    company,
    mode,
    uuid,
    cashierSession,
    user,
    lastUpdateSearchDate,
    isRootStudio,
    canOperateCashier,
    cashierReadOnly,
    setHc,
    setStudios,
    setMockJwt,
    setActivated,
    setUpdateAvailable,
    setUser,
    setCashierSession,
    setMode,
    setEnv,
    setCompany,
    setStudio,
    setPrevStudio,
    setLastUpdateSearchDate,
  }
})

export type AppStateStore = ReturnType<typeof useAppState>

// The services read the station from this store.
provideStation(() => useAppState())

// The helpers in lib read the studios and the media address from this store.
provideHelperContext({
  studioName: (id) =>
    useAppState().studios.find((s) => s.id !== undefined && String(s.id) === id)?.name ?? undefined,
  mediaSource: () => {
    const app = useAppState()
    const company = app.company?.id
    return {
      baseUrl: Environment.getBaseUrl(app.env),
      companyId: company === undefined || company === null ? '' : String(company),
    }
  },
})
