// The ways the front desk identifies a customer: the panels and the search
// dialog, a card or phone at the local data service's reader (`user_auth`), a
// barcode scanner typing into the page, and the PIN check for customers who
// have one. Only the newest identification counts; the PIN never leaves the
// pending record and is never kept, logged or shown.
import { onBeforeUnmount, onMounted, ref } from 'vue'
import { useI18n } from 'vue-i18n'
import { useToast } from '@/core/components/use-toast'
import { useAppState } from '@/core/stores/app-state'
import { useCheckoutState } from '@/core/stores/checkout-state'
import type { User } from '@/services/models'
import { productByBarcode } from './catalogue'
import { loadFreshUser, searchUsers } from './column-requests'
import { pinOf, scannedCode, scannerKey, withoutPin } from './identification'
import type { Catalogue } from './use-catalogue'

export const PIN_DIALOG_DELAY_MS = 250
export const USER_AUTH_SOUND = '/sounds/user-auth.mp3'

const idText = (value: unknown) => (value === null || value === undefined ? '' : String(value))

export function useIdentification(options: { catalogue: Catalogue; closeSearch: () => void }) {
  const { t } = useI18n()
  const { toast } = useToast()
  const app = useAppState()
  const cart = useCheckoutState()

  // The PIN is kept outside any reactive state, so no devtools or view can show it.
  let pendingRecord: User | null = null
  let expectedPin = ''
  const pinOpen = ref(false)
  const typedPin = ref('')
  let pinTimer: ReturnType<typeof setTimeout> | undefined
  let generation = 0

  function forgetPending() {
    clearTimeout(pinTimer)
    pinTimer = undefined
    pendingRecord = null
    expectedPin = ''
    typedPin.value = ''
    pinOpen.value = false
  }

  async function identify(given: User | null | undefined): Promise<void> {
    const mine = ++generation
    let record: User | null = given ?? null
    if (record && idText(record.id) !== '') {
      try {
        record = (await loadFreshUser(record.id!)) ?? record
      } catch {
        // The record given stands in for the fresh one.
      }
    }
    if (mine !== generation) return
    const pin = pinOf(record)
    if (record && pin !== '') {
      clearTimeout(pinTimer)
      pendingRecord = record
      expectedPin = pin
      typedPin.value = ''
      options.closeSearch()
      pinTimer = setTimeout(() => {
        pinTimer = undefined
        pinOpen.value = true
      }, PIN_DIALOG_DELAY_MS)
      return
    }
    cart.setUser(record ? withoutPin(record) : null)
    options.closeSearch()
  }

  /** The PIN dialog's confirmation; false (and the toast) for a wrong PIN. */
  function confirmPin(): boolean {
    if (!pendingRecord) return false
    if (typedPin.value.trim() !== expectedPin) {
      typedPin.value = ''
      toast({
        title: t('auto.views.backoffice.machines.machinesdashboard.886'),
        description: t('auto.views.backoffice.machines.machinesdashboard.887'),
        variant: 'destructive',
      })
      return false
    }
    const record = withoutPin(pendingRecord)
    forgetPending()
    cart.setUser(record)
    return true
  }

  function notFound() {
    toast({
      title: t('auto.views.backoffice.machines.machinesdashboard.888'),
      description: t('auto.views.backoffice.machines.machinesdashboard.889'),
      variant: 'destructive',
    })
  }

  /** Exactly one customer for the code, else the not-found toast; a failed search says nothing. */
  async function customerByCode(code: string): Promise<User | null> {
    let found: User[]
    try {
      found = await searchUsers(code)
    } catch {
      return null
    }
    if (found.length !== 1) {
      notFound()
      return null
    }
    return found[0]!
  }

  async function onUserAuth(event: Event) {
    if (app.cashierReadOnly || idText(cart.user?.id) !== '') return
    const detail = (event as CustomEvent).detail as { userId?: unknown } | null | undefined
    const customer = await customerByCode(idText(detail?.userId))
    if (!customer) return
    void identify(customer)
    void new Audio(USER_AUTH_SOUND).play().catch(() => undefined)
    toast({
      title: t('auto.views.backoffice.machines.machinesdashboard.890'),
      description: t('auto.views.backoffice.machines.machinesdashboard.891'),
    })
  }

  let buffer = ''
  function onKeyUp(event: KeyboardEvent) {
    if (app.cashierReadOnly || event.target !== document.body) return
    const next = scannerKey(buffer, event.key)
    buffer = next.buffer
    if (next.code === undefined || next.code === '') return
    void scanned(next.code)
  }

  async function scanned(code: string) {
    const { kind, value } = scannedCode(code)
    if (kind === 'customer') {
      const customer = await customerByCode(value)
      if (customer) await identify(customer)
      return
    }
    const product = productByBarcode(options.catalogue.products.value, value)
    if (!product) {
      toast({
        title: `${t('products.invalidBarcode.title')}: ${value}`,
        description: t('products.invalidBarcode.description'),
        variant: 'destructive',
      })
      return
    }
    await options.catalogue.lookupStock(product, () => options.catalogue.addKnown(product))
  }

  onMounted(() => {
    window.addEventListener('user_auth', onUserAuth)
    window.addEventListener('keyup', onKeyUp)
  })
  onBeforeUnmount(() => {
    window.removeEventListener('user_auth', onUserAuth)
    window.removeEventListener('keyup', onKeyUp)
    forgetPending()
    generation++
  })

  return { identify, confirmPin, cancelPin: forgetPending, pinOpen, typedPin }
}
