export { default as CashierSessionDetailsModal } from './CashierSessionDetailsModal.vue'
export { default as CashierSessionDutiesList } from './CashierSessionDutiesList.vue'
export { default as CashierSessionListView } from './CashierSessionListView.vue'
export { default as DutiesView } from './DutiesView.vue'
