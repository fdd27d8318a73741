// The passes of the customer at the kiosk, asked again whenever the customer
// changes; an answer for an earlier customer is dropped when it arrives.
import { nextTick, onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue'
import { loadCustomerPasses } from '../lib/kiosk-requests'
import { passesOf, type KioskPass } from '../lib/kiosk-passes'

/** `shown` runs once a new list is on the screen. */
export function useCustomerPasses(customerId: Ref<string>, shown: () => void) {
  const passes = ref<KioskPass[]>([])
  const loading = ref(false)
  let asked = 0
  let disposed = false

  async function load(id: string) {
    const mine = ++asked
    if (id === '') {
      passes.value = []
      loading.value = false
      return
    }
    loading.value = true
    let list: KioskPass[] = []
    try {
      list = passesOf(await loadCustomerPasses(id))
    } catch {
      list = []
    }
    if (mine !== asked || disposed) return
    passes.value = list
    loading.value = false
    await nextTick()
    shown()
  }

  watch(customerId, (id) => void load(id))
  onMounted(() => {
    if (customerId.value !== '') void load(customerId.value)
  })
  onBeforeUnmount(() => (disposed = true))

  return { passes, loading }
}
