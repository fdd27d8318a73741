// The front desk's cash screens, and the cash movement dialog the header places too.
export { default as CashInOutModal } from './CashInOutModal.vue'
