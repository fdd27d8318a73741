// The figures of a cash payment. The fiscal receipt rounds its cash part to 5 Ft,
// so the cash asked for is that rounded amount: the change then comes out in coins
// that exist, and the till matches the receipt.
import { DENOMINATIONS, countKeyAllowed } from '../cashier-session/cash-count'

/** Notes, then coins, as the counter offers them (the till's own denominations). */
export const NOTES = DENOMINATIONS.slice(0, 6)
export const COINS = DENOMINATIONS.slice(6)

/** Keys the typed-amount field lets through: digits and the editing keys. */
export const isAmountKey = countKeyAllowed

/** The nearest multiple of 5 forints: last digits 0-2 go down, 3-7 to 5, 8-9 up. */
export function roundToFive(amount: number): number {
  const whole = Math.round(amount)
  const rest = ((whole % 5) + 5) % 5
  return rest <= 2 ? whole - rest : whole + (5 - rest)
}

export interface CashFigures {
  /** Sum of what the customer handed over. */
  inHand: number
  /** The cash to collect: the payment's amount rounded to 5 Ft. */
  cashDue: number
  balance: number
  change: number
  /** What the customer leaves above the cash due, when paying a round sum; 0 otherwise. */
  tip: number
  /** What the payment records: the tip sum when it holds a tip, else the amount. */
  paidAmount: number
  canFinish: boolean
}

/**
 * The tip a cash payment books: what the customer paid above the cash due (the
 * amount rounded to 5 Ft, what the till takes), when the paid sum is above both;
 * a rounding difference is no tip. The note promises exactly this of the
 * `paidAmount` the step sends, so what it says is what is booked.
 */
export function cashTip(amount: number, paidAmount: number): number {
  const cashDue = roundToFive(amount)
  return paidAmount > Math.max(amount, cashDue) ? paidAmount - cashDue : 0
}

/**
 * Every rule works on the rounded cash due, the sum the till takes: a tip sum
 * equal to it is no tip (the payment records its own amount), and the tip is
 * read from what the payment records, by the one rule above.
 */
export function cashFigures(amount: number, handed: number[], tipSum: number | null): CashFigures {
  const inHand = handed.reduce((sum, value) => sum + value, 0)
  const cashDue = roundToFive(amount)
  const tipped = tipSum !== null && tipSum > 0
  // A tip sum that only names the cash due (or less than the amount) pays the payment's own amount.
  const onlyDue = tipped && tipSum >= cashDue && tipSum <= Math.max(cashDue, amount)
  const paidAmount = tipped && !onlyDue ? tipSum : amount
  // With a tip sum the customer pays that round sum, change included.
  const collected = tipped ? tipSum : cashDue
  return {
    inHand,
    cashDue,
    balance: Math.max(0, cashDue - inHand),
    change: Math.max(0, inHand - collected),
    tip: cashTip(amount, paidAmount),
    paidAmount,
    canFinish: inHand >= collected && !(tipped && tipSum < cashDue),
  }
}

export interface CashRefundFigures {
  /** What leaves the till: the refund rounded to 5 Ft, as a positive sum. */
  payout: number
  /** Sum of what the cashier counted out to the customer. */
  counted: number
  remaining: number
  /** What was counted out beyond the payout, to take back before finishing. */
  over: number
  /** What the payment records: the payout as money going out (negative). */
  paidAmount: number
  canFinish: boolean
}

/**
 * A payment of less than 0 is money paid back: the cashier counts the payout
 * out of the till, note by note, and finishes once exactly the payout is counted.
 */
export function cashRefundFigures(amount: number, handed: number[]): CashRefundFigures {
  const counted = handed.reduce((sum, value) => sum + value, 0)
  const payout = Math.max(0, roundToFive(-amount))
  return {
    payout,
    counted,
    remaining: Math.max(0, payout - counted),
    over: Math.max(0, counted - payout),
    paidAmount: payout === 0 ? 0 : -payout,
    canFinish: counted === payout,
  }
}
