// The reseller custom pricing dialog, fetched when a profile first opens it. Its
// screen is not part of this build yet; the pending dialog answers in its place
// with the same props and events, so the profile needs no change when it comes.
import { defineAsyncComponent } from 'vue'

export const ResellerCustomPricingModal = defineAsyncComponent(
  () => import('./ResellerCustomPricingPending.vue'),
)
