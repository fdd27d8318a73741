import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { defineComponent, h, nextTick, ref } from 'vue'
import { loadCustomerPasses } from '../lib/kiosk-requests'
import { useCustomerPasses } from './customer-passes'

vi.mock('../lib/kiosk-requests', () => ({ loadCustomerPasses: vi.fn() }))
const load = vi.mocked(loadCustomerPasses)

let wrapper: VueWrapper | null = null
beforeEach(() => load.mockReset())
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
})

function deferred() {
  let resolve!: (value: unknown) => void
  const promise = new Promise<unknown>((r) => (resolve = r))
  return { promise, resolve }
}
const flush = () => new Promise((r) => setTimeout(r))

function host(initial: string) {
  const customer = ref(initial)
  const shown = vi.fn()
  let state!: ReturnType<typeof useCustomerPasses>
  wrapper = mount(
    defineComponent({
      setup() {
        state = useCustomerPasses(customer, shown)
        return () => h('div')
      },
    }),
  )
  return { customer, shown, state }
}

it('keeps the passes of the latest customer when an earlier answer arrives last', async () => {
  const first = deferred()
  const second = deferred()
  load.mockReturnValueOnce(first.promise as never).mockReturnValueOnce(second.promise as never)
  const { customer, shown, state } = host('a')
  expect(load).toHaveBeenCalledWith('a')
  expect(state.loading.value).toBe(true)
  customer.value = 'b'
  await nextTick()
  expect(load).toHaveBeenLastCalledWith('b')
  second.resolve([{ id: 'pb' }])
  await flush()
  first.resolve([{ id: 'pa' }])
  await flush()
  expect(state.passes.value.map((p) => p.id)).toEqual(['pb'])
  expect(state.loading.value).toBe(false)
  expect(shown).toHaveBeenCalledTimes(1)
})

it('asks nothing without a customer, empties the list when the customer leaves, and shows no list after a failure', async () => {
  load.mockResolvedValueOnce([{ id: 'p1' }]).mockRejectedValueOnce(new Error('down'))
  const { customer, state } = host('')
  await flush()
  expect(load).not.toHaveBeenCalled()
  customer.value = 'a'
  await flush()
  expect(state.passes.value).toHaveLength(1)
  customer.value = ''
  await nextTick()
  expect(state.passes.value).toEqual([])
  customer.value = 'b'
  await flush()
  expect(state.passes.value).toEqual([])
  expect(state.loading.value).toBe(false)
})
