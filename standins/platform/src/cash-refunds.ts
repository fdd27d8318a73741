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
  if (payment.mode !== 'cash') throw bad('Visszafizetni csak készpénzben lehet.')
  const amount = amountOf(payment.amount)
  if (typeof paid !== 'number' || !Number.isInteger(paid))
    throw bad('A fizetett összeg (paidAmount) egész forintösszeg kell legyen.')
  const allowed = [amount, roundCash(amount)]
  if (!allowed.includes(paid)) {
    const rounded =
      roundCash(amount) !== amount ? ` (vagy 5-re kerekítve ${roundCash(amount)} Ft)` : ''
    throw bad(
      `A visszafizetés paidAmount értéke a kifizetett összeg, negatívan: ${amount} Ft${rounded}, nem ${paid} Ft.`,
    )
  }
  const studio = String(session.studioId ?? '')
  const register = registerFor(store, studio, payment.cashRegisterId)
  if (register === '')
    throw bad('A stúdiónak nincs kasszája, amelyből a visszafizetés kifizethető.')
  const holds = expectedBalance(store, session, register)
  if (holds + paid < 0)
    throw bad(
      `A kasszában ebben a műszakban ${holds} Ft van, kevesebb a visszafizetendő ${-paid} Ft-nál.`,
    )
  return { paidAmount: paid, cashRegisterId: register }
}
