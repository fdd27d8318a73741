// The cash registers a screen counts, with the last balance and completeness
// each counter reported; the opening panel and the closing screen share it.
import { computed, reactive, shallowRef } from 'vue'
import type { ToastInput } from '@/core/components'
import { failureText } from '@/core/components/failure-text'
import { refusedCount } from './cash-count'
import type { Id } from '@/services/models'
import {
  getCashRegisters,
  type BalanceEntry,
  type CashRegister,
} from '@/core/cashier-session/cashier-session-requests'

export function useCountedRegisters() {
  const list = shallowRef<CashRegister[]>([])
  const balances = reactive<Record<string, number>>({})
  const valid = reactive<Record<string, boolean>>({})

  /** Fresh counts for every register; a failed list leaves none to count. */
  async function load(): Promise<void> {
    try {
      list.value = await getCashRegisters()
    } catch {
      list.value = []
    }
    reset()
  }
  function reset() {
    for (const k of Object.keys(balances)) delete balances[k]
    for (const k of Object.keys(valid)) delete valid[k]
    for (const r of list.value) {
      balances[String(r.id)] = 0
      valid[String(r.id)] = false
    }
  }

  return {
    list,
    load,
    reset,
    setBalance: (id: Id, value: number) => (balances[String(id)] = value),
    setValid: (id: Id, value: boolean) => (valid[String(id)] = value),
    complete: computed(
      () => list.value.length > 0 && list.value.every((r) => valid[String(r.id)] === true),
    ),
    balanceEntries: (): BalanceEntry[] =>
      list.value.map((r) => ({ cashRegisterId: r.id, startBalance: balances[String(r.id)] ?? 0 })),
  }
}

/**
 * A cashier's action that failed (a count the back end did not refuse, a duty
 * not marked): the cashier learns why, the gate's refusal in its own words,
 * and what was on screen stays as it was.
 */
export function showCountFailure(
  failure: unknown,
  toast: (input: ToastInput) => unknown,
  t: (key: string) => string,
): void {
  const ownership = (failure as { kind?: unknown } | null)?.kind === 'ownership'
  toast({
    title: t('modalForm.error.title'),
    description: ownership
      ? t('cashierOwnershipRequired')
      : failureText(failure, t('modalForm.error.description')),
    variant: 'destructive',
  })
}

/**
 * What the back end said when it refused an opening or a close, shown beside the
 * recount alert so a refusal that is not about the counts can still be read;
 * null when the failure was no refusal (no answer, a server failure, the gate).
 */
export function refusalText(failure: unknown): string | null {
  return refusedCount(failure) ? failureText(failure, '') : null
}

/**
 * A failed opening or close: a refusal gives its reason for the recount alert;
 * any other failure is told in a toast and gives none (null).
 */
export function countRefusal(
  failure: unknown,
  toast: (input: ToastInput) => unknown,
  t: (key: string) => string,
): string | null {
  const refused = refusalText(failure)
  if (refused === null) showCountFailure(failure, toast, t)
  return refused
}
