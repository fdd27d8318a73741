// A customer card is lent against the studio's deposit: a purchase that hands
// one out charges the deposit, one that takes a card back pays it back. A
// purchase of nothing but a card taken back therefore comes to less than 0, and
// is a cash refund. The card itself changes hands only once the purchase is paid.
import type { Entity, Store } from './store.ts'
import { bad } from './request-checks.ts'
import { amountOf } from './money-records.ts'

export interface CardChange {
  /** The card handed out with the purchase, '' for none. */
  assigned: string
  /** The card taken back, '' for none. */
  unassigned: string
  /** The studio's deposit of one card. */
  deposit: number
  /** What the card change adds to the purchase (negative for a card taken back). */
  amount: number
}

/** The printed line of one card's deposit. */
export const DEPOSIT_LINE = 'Ügyfélkártya kaució'

function barcodeText(value: unknown, field: string): string {
  if (value === undefined || value === null) return ''
  if (typeof value !== 'string') throw bad(`A(z) ${field} szöveg kell legyen.`)
  return value.trim()
}

/** The card change of a purchase body, checked against the customer it names. */
export function cardChange(
  store: Store,
  studioId: string,
  body: Record<string, unknown>,
): CardChange {
  const assigned = barcodeText(body.barcodeAssigned, 'barcodeAssigned')
  const unassigned = barcodeText(body.barcodeUnassigned, 'barcodeUnassigned')
  const deposit = Math.max(
    0,
    Math.round(amountOf(store.find('studios', studioId)?.passAssignPrice)),
  )
  const none = { assigned, unassigned, deposit, amount: 0 }
  if (assigned === '' && unassigned === '') return none
  const userId = String(body.userId ?? '')
  const user = userId === '' ? undefined : store.find('users', userId)
  if (!user) throw bad('Ügyfélkártyát csak ügyfélnek (userId) lehet kiadni vagy visszavenni.')
  const own = String(user.barcode ?? '')
  if (unassigned !== '' && unassigned !== own)
    throw bad('A barcodeUnassigned az ügyfélnél lévő kártya kell legyen.')
  if (assigned !== '') {
    if (own !== '' && own !== unassigned) throw bad('Az ügyfélnek már van kártyája.')
    const holder = store.all('users').find((u) => String(u.barcode ?? '') === assigned)
    if (holder && String(holder.id) !== userId) throw bad('A kártya egy másik ügyfélé.')
  }
  const amount = (assigned !== '' ? deposit : 0) - (unassigned !== '' ? deposit : 0)
  return { ...none, amount }
}

/** The paid purchase's card change reaches the customer's record. */
export function applyCardChange(store: Store, checkout: Entity): void {
  const change = (checkout.cardChange ?? null) as CardChange | null
  const userId = String(checkout.userId ?? '')
  if (!change || userId === '') return
  const user = store.find('users', userId)
  if (!user) return
  if (change.unassigned !== '' && String(user.barcode ?? '') === change.unassigned)
    user.barcode = null
  if (change.assigned !== '') user.barcode = change.assigned
}
