// What follows once a purchase is paid, from whichever station: its products leave
// the studio's stock, its fiscal receipt goes to the gateway and its bed sessions are
// queued on their beds.
import type { Platform } from './platform-types.ts'
import type { Entity } from './store.ts'
import { queueTanning } from './bed-runs.ts'
import { takeSoldStock } from './sold-stock.ts'

export function completeSale(p: Platform, checkout: Entity): void {
  takeSoldStock(p.store, checkout, new Date(p.now() * 1000).toISOString())
  p.fiscal.receipt(checkout)
  queueTanning(p, checkout)
}
