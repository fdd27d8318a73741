// A product sold leaves its studio's stock when the purchase is paid, and a storno
// of the paid purchase puts it back. A sale writes no line in the stock history,
// whose screens name arrivals, corrections, takings and deliveries only: what was sold
// is read from the purchase's own lines. A studio that never held the product gets
// its record at the sale, below zero (sold to order).
import type { Entity, Store } from './store.ts'
import { amountOf } from './money-records.ts'
import { idOf } from './record-values.ts'
import { stockOf } from './stock-routes.ts'

const ITEMS = 'checkout-items'

function studioOfCheckout(checkout: Entity): string {
  return String(checkout.studioId ?? '') || idOf(checkout.studio)
}

function moveSold(store: Store, checkout: Entity, sign: 1 | -1, at: string): void {
  const studio = studioOfCheckout(checkout)
  for (const item of store.all(ITEMS)) {
    if (String(item.checkoutId) !== String(checkout.id)) continue
    const stock = stockOf(store, idOf(item.product) || item.productId, studio)
    if (!stock) continue
    stock.available = amountOf(stock.available) + sign * amountOf(item.quantity)
    stock.updatedAt = at
  }
}

/** The paid purchase's products leave the studio's stock. */
export function takeSoldStock(store: Store, checkout: Entity, at: string): void {
  moveSold(store, checkout, -1, at)
}

/** A paid purchase called off: its products are back on the shelf. */
export function returnSoldStock(store: Store, checkout: Entity, at: string): void {
  moveSold(store, checkout, 1, at)
}
