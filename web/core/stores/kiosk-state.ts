import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import type { User } from '@/services/models'
import { useAppState } from './app-state'
import { isRecord, parseJson, writeJson } from './storage'

/** The back end's employee presence record; only its `id` is read here. */
export interface EmployeePresence {
  id?: string | number | null
  [field: string]: unknown
}

/** A sold tanning session as the success screen shows it. */
export type CheckoutSessionRecord = Record<string, unknown>

export const KIOSK_KEY_PREFIX = {
  user: 'kestrow_KioskState_user',
  showLastLampReplacement: 'kestrow_KioskState_showLastLampReplacement',
  cleaningModePresence: 'kestrow_KioskState_cleaningModePresence',
  cleaningModeUserId: 'kestrow_KioskState_cleaningModeUserId',
} as const

type PersistedField = keyof typeof KIOSK_KEY_PREFIX

/**
 * What the kiosk screens share, kept per studio of a shared station. It is read
 * once, when the store is made: a later studio switch does not reload it, and
 * later writes go under the studio active at that moment.
 */
export const useKioskState = defineStore('KioskState', () => {
  const app = useAppState()

  const keyOf = (field: PersistedField) => {
    const id = app.studio.id
    return `${KIOSK_KEY_PREFIX[field]}_${id === null || id === undefined ? 'undefined' : String(id)}`
  }

  /** A damaged entry reads as absent, so it never stops the page from loading. */
  function readRecord<T>(field: PersistedField): T | null {
    const text = localStorage.getItem(keyOf(field))
    if (text === null) return null
    const parsed = parseJson(text)
    return parsed.ok && isRecord(parsed.value) ? (parsed.value as T) : null
  }

  const userField = shallowRef<User | null>(readRecord<User>('user'))
  const showLastLampReplacementField = ref(
    localStorage.getItem(keyOf('showLastLampReplacement')) === 'true',
  )
  const lastCheckoutSessionsField = shallowRef<CheckoutSessionRecord[]>([])
  const cleaningModePresenceField = shallowRef<EmployeePresence | null>(
    readRecord<EmployeePresence>('cleaningModePresence'),
  )
  const cleaningModeUserIdField = ref(localStorage.getItem(keyOf('cleaningModeUserId')) ?? '')

  const user = computed(() => userField.value)
  const showLastLampReplacement = computed(() => showLastLampReplacementField.value)
  const lastCheckoutSessions = computed(() => lastCheckoutSessionsField.value)
  const cleaningModePresence = computed(() => cleaningModePresenceField.value)
  const cleaningModeUserId = computed(() => cleaningModeUserIdField.value)
  const cleaningModeActive = computed(() => {
    const id = cleaningModePresenceField.value?.id
    return id !== null && id !== undefined && String(id) !== ''
  })

  function setUser(value: User | null) {
    userField.value = value ?? null
    writeJson(keyOf('user'), value ?? null)
  }
  function clearUser() {
    userField.value = null
    localStorage.removeItem(keyOf('user'))
  }
  function setShowLastLampReplacement(value: boolean) {
    showLastLampReplacementField.value = value === true
    localStorage.setItem(keyOf('showLastLampReplacement'), value === true ? 'true' : 'false')
  }
  function setLastCheckoutSessions(value: CheckoutSessionRecord[] | null | undefined) {
    lastCheckoutSessionsField.value = Array.isArray(value) ? value : []
  }
  function setCleaningModePresence(value: EmployeePresence | null) {
    cleaningModePresenceField.value = value ?? null
    if (value) writeJson(keyOf('cleaningModePresence'), value)
    else localStorage.removeItem(keyOf('cleaningModePresence'))
  }
  function setCleaningModeUserId(value: string | null | undefined) {
    const text = value ?? ''
    cleaningModeUserIdField.value = text
    if (text !== '') localStorage.setItem(keyOf('cleaningModeUserId'), text)
    else localStorage.removeItem(keyOf('cleaningModeUserId'))
  }

  return {
    user,
    showLastLampReplacement,
    lastCheckoutSessions,
    cleaningModePresence,
    cleaningModeUserId,
    cleaningModeActive,
    setUser,
    clearUser,
    setShowLastLampReplacement,
    setLastCheckoutSessions,
    setCleaningModePresence,
    setCleaningModeUserId,
  }
})

export type KioskStateStore = ReturnType<typeof useKioskState>
