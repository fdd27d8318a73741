import { defineStore } from 'pinia'
import { computed, ref, shallowRef, watch } from 'vue'
import type { Id, User } from '@/services/models'
import type { CartLine, PassEntry, SessionEntry } from './cart-lines'
import { useAppState } from './app-state'
import { isRecord, parseJson, writeJson } from './storage'
import { releaseKioskReservedDevices, releaseReservedDevices } from './cart-entries'
import { useKioskState } from './kiosk-state'

export type { CartLine, PassEntry, SessionEntry } from './cart-lines'

// The shell's callers release a cart's beds before they reset it themselves.
export {
  releaseKioskReservedDevices,
  releaseReservedDevices,
  unreserveDevice,
} from './cart-entries'

export const CHECKOUT_KEY_PREFIX = {
  user: 'kestrow_CheckoutState_user',
  sessions: 'kestrow_CheckoutState_sessions',
  passes: 'kestrow_CheckoutState_passes',
  cart: 'kestrow_CheckoutState_cart',
  prevCheckoutId: 'kestrow_CheckoutState_prevId',
} as const

type PersistedField = keyof typeof CHECKOUT_KEY_PREFIX

function idText(value: Id | null | undefined): string {
  return value === null || value === undefined ? '' : String(value)
}

export interface ResetCheckoutOptions {
  /**
   * The kiosk's purchase reset: releases through the kiosk's own path and also
   * forgets the waiting times, the last checkout and the kiosk's customer.
   */
  kiosk?: boolean
  /** Clear only after the releases have finished (start-up, studio switch, settings reset). */
  waitForReleases?: boolean
}

/** The cart a cashier or a kiosk customer fills, mirrored per studio into storage. */
export const useCheckoutState = defineStore('CheckoutState', () => {
  const app = useAppState()

  const keyOf = (field: PersistedField) =>
    `${CHECKOUT_KEY_PREFIX[field]}_${idText(app.studio.id) || 'undefined'}`

  function load<T>(field: PersistedField, fallback: T, accepts: (v: unknown) => boolean): T {
    const key = keyOf(field)
    const text = localStorage.getItem(key)
    if (text === null) return fallback
    const parsed = parseJson(text)
    if (parsed.ok && accepts(parsed.value)) return parsed.value as T
    localStorage.removeItem(key)
    return fallback
  }

  const userField = shallowRef<User | null>(
    load<User | null>('user', null, (v) => v === null || isRecord(v)),
  )
  const sessionsField = ref<SessionEntry[]>(load<SessionEntry[]>('sessions', [], Array.isArray))
  const passesField = ref<PassEntry[]>(load<PassEntry[]>('passes', [], Array.isArray))
  const cartField = ref<CartLine[]>(load<CartLine[]>('cart', [], Array.isArray))
  const prevCheckoutIdField = ref<string | null>(localStorage.getItem(keyOf('prevCheckoutId')))
  const deviceWaitingTimesField = shallowRef<Record<string, number>>({})

  const user = computed(() => userField.value)
  const sessions = computed(() => sessionsField.value)
  const passes = computed(() => passesField.value)
  const cart = computed(() => cartField.value)
  const prevCheckoutId = computed(() => prevCheckoutIdField.value)
  const deviceWaitingTimes = computed(() => deviceWaitingTimesField.value)
  const hasEntries = computed(
    () =>
      sessionsField.value.length > 0 || passesField.value.length > 0 || cartField.value.length > 0,
  )
  const started = computed(() => userField.value !== null || hasEntries.value)

  const writeSessions = () => writeJson(keyOf('sessions'), sessionsField.value)
  const writePasses = () => writeJson(keyOf('passes'), passesField.value)
  const writeCart = () => writeJson(keyOf('cart'), cartField.value)
  // The checkout edits its product lines in place (quantity, discount); they are kept too.
  watch(cartField, writeCart, { deep: true })

  function setUser(value: User | null) {
    userField.value = value
    writeJson(keyOf('user'), value)
  }
  function clearSessions() {
    sessionsField.value = []
    writeSessions()
  }
  function addSession(session: SessionEntry) {
    sessionsField.value.push(session)
    writeSessions()
  }
  function removeSession(index: number) {
    sessionsField.value.splice(index, 1)
    writeSessions()
  }
  function updateSessionAtIndex(index: number, session: SessionEntry) {
    if (index < 0 || index >= sessionsField.value.length) return
    sessionsField.value.splice(index, 1, session)
    writeSessions()
  }
  function clearPasses() {
    passesField.value = []
    writePasses()
  }
  function addPass(pass: PassEntry) {
    passesField.value.push(pass)
    writePasses()
  }
  function updatePass(id: Id, pass: Partial<PassEntry>) {
    const entry = passesField.value.find((p) => idText(p.id) === idText(id))
    if (entry) Object.assign(entry, pass)
    writePasses()
  }
  function removePass(index: number) {
    passesField.value.splice(index, 1)
    writePasses()
  }
  function clearCart() {
    cartField.value = []
    writeCart()
  }
  function addCartItem(line: CartLine) {
    cartField.value.push(line)
    writeCart()
  }
  function setPrevCheckoutId(value: string) {
    prevCheckoutIdField.value = value
    localStorage.setItem(keyOf('prevCheckoutId'), value)
  }
  function clearPrevCheckoutId() {
    prevCheckoutIdField.value = ''
    localStorage.removeItem(keyOf('prevCheckoutId'))
  }
  function setDeviceWaitingTime(deviceId: string, waitingSeconds: number) {
    deviceWaitingTimesField.value = { ...deviceWaitingTimesField.value, [deviceId]: waitingSeconds }
  }
  function clearDeviceWaitingTimes() {
    deviceWaitingTimesField.value = {}
  }

  /** Abandons the cart: frees its beds on the back end, then empties it. */
  async function resetCheckoutState(options: ResetCheckoutOptions = {}): Promise<void> {
    const held = [...sessionsField.value]
    const releases = options.kiosk
      ? releaseKioskReservedDevices(held)
      : releaseReservedDevices(held)
    if (options.waitForReleases) await releases
    if (options.kiosk) useKioskState().clearUser()
    setUser(null)
    clearSessions()
    clearPasses()
    clearCart()
    if (options.kiosk) {
      clearPrevCheckoutId()
      clearDeviceWaitingTimes()
    }
    if (!options.waitForReleases) await releases
  }

  return {
    user,
    sessions,
    passes,
    cart,
    prevCheckoutId,
    deviceWaitingTimes,
    started,
    hasEntries,
    setUser,
    clearSessions,
    addSession,
    removeSession,
    updateSessionAtIndex,
    clearPasses,
    addPass,
    updatePass,
    removePass,
    clearCart,
    addCartItem,
    setPrevCheckoutId,
    clearPrevCheckoutId,
    setDeviceWaitingTime,
    clearDeviceWaitingTimes,
    resetCheckoutState,
  }
})

export type CheckoutStateStore = ReturnType<typeof useCheckoutState>
