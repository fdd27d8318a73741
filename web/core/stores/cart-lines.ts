// The cart's line records, which the checkout store keeps and the cart's rules read.
import type { Device, Id, Product } from '@/services/models'

/** A tanning session in the cart; the front desk and the kiosk own the other fields. */
export interface SessionEntry {
  device: Device
  seconds?: number
  [field: string]: unknown
}

export interface PassEntry {
  id: Id
  [field: string]: unknown
}

export interface CartLine {
  product: Product
  quantity: number
}
