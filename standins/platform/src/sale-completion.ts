// What follows once a purchase is paid, from whichever station: its fiscal receipt
// goes to the gateway and its bed sessions are queued on their beds.
import type { Platform } from './platform-types.ts'
import type { Entity } from './store.ts'
import { queueTanning } from './bed-runs.ts'

export function completeSale(p: Platform, checkout: Entity): void {
  p.fiscal.receipt(checkout)
  queueTanning(p, checkout)
}
