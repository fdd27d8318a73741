import { beforeEach, describe, expect, it } from 'vitest'
import { defineComponent, nextTick, reactive } from 'vue'
import { flushPromises, mount } from '@vue/test-utils'
import { createCatalogues } from '@/core/i18n'
import { useToast } from '@/core/components'
import { resetToasts } from '@/core/components/use-toast'
import type { Id } from '@/services/models'
import type { LoadedRecord } from '@/core/components/use-loaded-record'
import { useDeviceDialogRecord } from './device-dialog-record'

beforeEach(() => resetToasts())

/** A read per call that the test answers (or refuses) when it chooses. */
function pendingReads() {
  const calls: Array<{ id: unknown; answer(v: string[]): void; refuse(e: unknown): void }> = []
  const read = (id: Id | null | undefined) =>
    new Promise<string[]>((answer, refuse) => calls.push({ id, answer, refuse }))
  return { calls, read }
}

function dialog(read: (id: Id | null | undefined) => Promise<string[]>) {
  const props = reactive<{ open: boolean; id: Id | null }>({ open: true, id: 'd-1' })
  let record!: LoadedRecord<string[]>
  mount(
    defineComponent({
      setup() {
        record = useDeviceDialogRecord(props, { read, copy: (v) => [...v], empty: [] })
        return () => null
      },
    }),
    { global: { plugins: [createCatalogues()] } },
  )
  return { props, record }
}

describe('a device dialog record', () => {
  it('drops the late answer of an earlier device and edits of an earlier opening', async () => {
    const { calls, read } = pendingReads()
    const { props, record } = dialog(read)
    props.id = 'd-2'
    await nextTick()
    calls[1]!.answer(['b'])
    calls[0]!.answer(['a'])
    await flushPromises()
    expect(calls.map((c) => c.id)).toEqual(['d-1', 'd-2'])
    expect(record.value.value).toEqual(['b'])
    expect(record.loaded.value).toBe(true)

    record.value.value.push('typed')
    props.open = false
    await nextTick()
    props.open = true
    await nextTick()
    expect(record.value.value).toEqual(['b'])
    expect(record.loading.value).toBe(true)
  })

  it('a failed load keeps the last loaded value, says why and refuses to save', async () => {
    const { calls, read } = pendingReads()
    const { props, record } = dialog(read)
    calls[0]!.answer(['a'])
    await flushPromises()
    props.open = false
    await nextTick()
    props.open = true
    await nextTick()
    calls[1]!.refuse(new Error('down'))
    await flushPromises()
    expect(record.value.value).toEqual(['a'])
    expect(record.loaded.value).toBe(false)
    expect(useToast().toasts.value[0]?.variant).toBe('destructive')

    let sent = 0
    await record.save(async () => void (sent += 1))
    expect(sent).toBe(0)
  })

  it('saves once at a time; a failed save is shown and the next may run', async () => {
    const { calls, read } = pendingReads()
    const { record } = dialog(read)
    calls[0]!.answer([])
    await flushPromises()
    let release!: () => void
    let sent = 0
    const first = record.save(() => {
      sent += 1
      return new Promise<void>((r) => (release = r))
    })
    await record.save(async () => void (sent += 1))
    expect(sent).toBe(1)
    release()
    await first
    await record.save(() => Promise.reject(new Error('refused')))
    expect(useToast().toasts.value[0]?.variant).toBe('destructive')
    expect(record.saving.value).toBe(false)
  })
})
