// The reseller custom pricing dialog, fetched when a profile first opens it.
import { defineAsyncComponent } from 'vue'

export const ResellerCustomPricingModal = defineAsyncComponent(
  () => import('@/core/customers/ResellerCustomPricingModal.vue'),
)
