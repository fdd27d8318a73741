// The payment steps of a checkout and the payment actions of the checkout details.
export { default as CheckoutPaymentActions } from './CheckoutPaymentActions.vue'
export { default as FulfillModal } from './FulfillModal.vue'
export { default as PayWithCard } from './PayWithCard.vue'
export { default as PayWithCash } from './PayWithCash.vue'
export { default as PayWithKiosk } from './PayWithKiosk.vue'
export { checkoutActions, OWN_SESSION_ACTIONS, type CheckoutAction } from './checkout-actions'
export { cashFigures, roundToFive, type CashFigures } from './cash-payment'
export {
  fulfillStepActive,
  payStepActive,
  type CheckoutItem,
  type FulfillDone,
  type IssuedItem,
  type PaymentDone,
  type StepCheckout,
  type StepPayment,
  type StepSession,
} from './payment-steps'
