// The choice of the pass a balance is merged into, and the back end's check of it.
// Checks may overlap when staff pick another target before an answer arrives; only
// the answer to the latest check counts, and the merge waits until it has come.
import { computed, ref, shallowRef } from 'vue'
import type { ContentRow } from '@/core/components/content-rows'
import { DataTableUtils } from '@/lib/data-table-utils'
import type { Id } from '@/services/models'
import { balanceText, type Pass } from '@/core/sales/pass-texts'

export type MergeCheck = (toPassId: Id) => Promise<{ errors?: string[] | null } | null | undefined>

export function useMergeChoice(check: MergeCheck) {
  const target = shallowRef<Pass | null>(null)
  const errors = ref<string[]>([])
  const checking = ref(false)
  let latest = 0

  async function choose(pass: Pass) {
    if (pass.id === undefined || pass.id === null) return
    const mine = ++latest
    target.value = pass
    checking.value = true
    try {
      const answer = await check(pass.id)
      if (mine !== latest) return
      errors.value = Array.isArray(answer?.errors) ? answer.errors.map(String) : []
    } catch {
      // A failed check leaves the reasons of the previous one.
    } finally {
      if (mine === latest) checking.value = false
    }
  }

  /** Forgets the target; an answer still on its way for it no longer counts. */
  function clear() {
    latest += 1
    target.value = null
    checking.value = false
  }

  const canMerge = computed(
    () => target.value !== null && !checking.value && errors.value.length === 0,
  )

  return { target, errors, checking, canMerge, choose, clear }
}

/** The comparison rows of a merge; both sides read balances in the merged pass's kind. */
export function mergeRows(kind: string | undefined): ContentRow[] {
  const balance = (value: unknown) => balanceText(value as number | null | undefined, kind)
  return [
    {
      property: 'passType.name',
      title: 'passTypes.name.title',
      description: 'passTypes.name.description',
    },
    {
      property: 'passType.originalSeconds',
      title: 'passTypes.originalSeconds.title',
      description: 'passTypes.originalSeconds.description',
      formatter: balance,
    },
    {
      property: 'currentBalance',
      title: 'passes.currentBalance.title',
      description: 'passes.currentBalance.description',
      formatter: balance,
    },
    {
      property: 'expiresAt',
      title: 'passes.expiresAt.title',
      description: 'passes.expiresAt.description',
      formatter: (value) => DataTableUtils.dateFormatter(value as string | Date | null),
    },
  ]
}
