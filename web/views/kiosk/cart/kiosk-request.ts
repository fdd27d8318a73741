// The kiosk's purchase body, for its validations and its checkout alike: the
// front desk's entry builders, with the kiosk's own keys (no product lines, no
// registers or terminals, its own source).
import type { Studio, User } from '@/services/models'
import type { CartPass, CartSession } from '@/core/stores/cart-entries'
import {
  customerId,
  requestNewPasses,
  requestSessions,
  type CheckoutRequestPass,
  type CheckoutRequestSession,
  type PassCoverageMode,
} from '@/core/stores/checkout-request'

export type KioskPaymentMode = 'card' | 'nothing'

export interface KioskCheckoutRequest {
  userId?: string | number
  source: 'kiosk'
  paymentMode: KioskPaymentMode
  items: []
  passes: CheckoutRequestPass[]
  sessions: CheckoutRequestSession[]
  passCoverageMode: PassCoverageMode
}

export interface KioskRequestInput {
  user: User | null | undefined
  paymentMode: KioskPaymentMode
  sessions: readonly CartSession[]
  passes: readonly CartPass[]
  passCoverageMode: PassCoverageMode
  studio: Studio | null | undefined
}

export function kioskCheckoutRequest(input: KioskRequestInput): KioskCheckoutRequest {
  const request: Partial<KioskCheckoutRequest> = {}
  const userId = customerId(input.user)
  if (userId !== undefined) request.userId = userId
  request.source = 'kiosk'
  request.paymentMode = input.paymentMode
  request.items = []
  request.passes = requestNewPasses(input.passes)
  request.sessions = requestSessions(input.sessions, input.studio)
  request.passCoverageMode = input.passCoverageMode
  return request as KioskCheckoutRequest
}
