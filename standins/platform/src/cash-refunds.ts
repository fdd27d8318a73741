// A purchase that comes to less than 0 (a customer card taken back against its
// deposit, say) is a refund: its cash payment is paid out of a register instead
// of into it. It is booked like any pay, with the amount the cashier paid out as
// a negative `paidAmount`, so the register's balance and the shift's figures
// read it from the same payment record; the fiscal document is the register's
// refund, not a receipt.
import type { Entity, Store } from './store.ts'
import { bad } from './request-checks.ts'
import { amountOf, expectedBalance, registerFor, roundCash } from './money-records.ts'

/** A payment that gives money back rather than taking it. */
export function isRefund(payment: Entity): boolean {
  return amountOf(payment.amount) < 0
}

export interface RefundBooking {
  /** What leaves the register, as the payment records it (negative). */
  paidAmount: number
  /** The register it is paid out of. */
  cashRegisterId: string
}

/**
 * What a refund may book: in cash, its own amount or that rounded to 5 Ft (what
 * coins can pay out), never more than the register holds in the shift.
 */
export function checkRefund(
  store: Store,
  session: Entity,
  payment: Entity,
  paid: unknown,
): RefundBooking {
  if (payment.mode !== 'cash') throw bad('money is paid back in cash only')
  const amount = amountOf(payment.amount)
  if (typeof paid !== 'number' || !Number.isInteger(paid))
    throw bad('paidAmount must be a whole number of forints')
  const allowed = [amount, roundCash(amount)]
  if (!allowed.includes(paid)) {
    const rounded = roundCash(amount) !== amount ? ` (or ${roundCash(amount)} Ft rounded to 5)` : ''
    throw bad(
      `paidAmount of a refund is what is paid out, as a negative amount: ${amount} Ft${rounded}, not ${paid} Ft`,
    )
  }
  const studio = String(session.studioId ?? '')
  const register = registerFor(store, studio, payment.cashRegisterId)
  if (register === '') throw bad('the studio has no cash register to pay the refund out of')
  const holds = expectedBalance(store, session, register)
  if (holds + paid < 0)
    throw bad(`the register holds ${holds} Ft in this shift, less than the ${-paid} Ft to pay back`)
  return { paidAmount: paid, cashRegisterId: register }
}
