// The checkout details and the purchase lists.
export { default as CheckoutDetails } from './CheckoutDetails.vue'
export { default as CheckoutOverview } from './CheckoutOverview.vue'
export { default as CheckoutListView } from './CheckoutListView.vue'
export { default as PriceOfferListView } from './PriceOfferListView.vue'
export { default as InventoryList } from './InventoryList.vue'
export {
  CheckoutDetailsFooter,
  type CheckoutFooterEvents,
  type CheckoutFooterProps,
} from './footer'
