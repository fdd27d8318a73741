// A cash-flow transaction as the back end lists it, and the two checks a sale passes:
// the cash register's and, when paid by card, the card terminal's. The front desk's
// day list and the back office's ledger show the same marks.
import type { Id } from '@/services/models'

export interface CashFlowTransaction {
  id?: Id | null
  createdAt?: string | null
  type?: string | null
  amount?: number | null
  mode?: string | null
  cmValidated?: boolean | null
  posValidated?: boolean | null
  studio?: { name?: string | null } | null
  createdBy?: Record<string, unknown> | null
  device?: { name?: string | null } | null
  note?: string | null
  tax?: number | null
}

export type CheckMark = 'passed' | 'failed' | 'none'

const SALE_TYPES = new Set(['product_sell', 'minute_sell', 'pass_sell'])

export function isCash(tx: CashFlowTransaction): boolean {
  return tx.mode === 'cash'
}

/** The cash-register check of a sale; other transactions have none. */
export function registerCheck(tx: CashFlowTransaction): CheckMark {
  if (!SALE_TYPES.has(tx.type ?? '')) return 'none'
  return tx.cmValidated === true ? 'passed' : 'failed'
}

/** The card-terminal check of a sale paid by card; other transactions have none. */
export function terminalCheck(tx: CashFlowTransaction): CheckMark {
  if (!SALE_TYPES.has(tx.type ?? '') || isCash(tx)) return 'none'
  return tx.posValidated === true ? 'passed' : 'failed'
}
