export { default as CashierSessionDetailsModal } from '@/core/session-details/CashierSessionDetailsModal.vue'
export { default as CashierSessionDutiesList } from '@/core/session-details/CashierSessionDutiesList.vue'
export { default as CashierSessionListView } from './CashierSessionListView.vue'
export { default as DutiesView } from './DutiesView.vue'
