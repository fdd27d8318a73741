// The page's toast store: one toast at a time, a new one replaces the shown one.
import { computed, ref, type VNode } from 'vue'

export const TOAST_LIMIT = 1
export const TOAST_DEFAULT_DURATION_MS = 5000
const TOAST_REMOVE_DELAY_MS = 1_000_000

export interface ToastRecord {
  id: string
  title?: string
  description?: string | VNode
  variant?: 'default' | 'destructive'
  position?: 'default' | 'bottom-center'
  duration?: number
  action?: VNode
  /** Extra style classes of this toast (a notice in its own colours). */
  class?: string
  open: boolean
}

export type ToastInput = Omit<ToastRecord, 'id' | 'open'>

const toasts = ref<ToastRecord[]>([])
const removals = new Map<string, ReturnType<typeof setTimeout>>()
let counter = 0

function scheduleRemoval(id: string) {
  if (removals.has(id)) return
  removals.set(
    id,
    setTimeout(() => {
      removals.delete(id)
      toasts.value = toasts.value.filter((t) => t.id !== id)
    }, TOAST_REMOVE_DELAY_MS),
  )
}

function dismiss(id?: string) {
  for (const t of toasts.value) {
    if (id === undefined || t.id === id) {
      t.open = false
      scheduleRemoval(t.id)
    }
  }
}

function update(id: string, fields: Partial<ToastInput>) {
  const found = toasts.value.find((t) => t.id === id)
  if (found) Object.assign(found, fields)
}

function toast(input: ToastInput) {
  counter = (counter + 1) % Number.MAX_SAFE_INTEGER
  const id = String(counter)
  toasts.value = [{ ...input, id, open: true }, ...toasts.value].slice(0, TOAST_LIMIT)
  return {
    id,
    dismiss: () => dismiss(id),
    update: (fields: Partial<ToastInput>) => update(id, fields),
  }
}

export function useToast() {
  return { toasts: computed(() => toasts.value), toast, dismiss }
}

/** Test helper: forgets every toast. */
export function resetToasts(): void {
  for (const timer of removals.values()) clearTimeout(timer)
  removals.clear()
  toasts.value = []
}
