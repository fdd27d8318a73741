export { default as FiscalDeviceStatusPanel } from './FiscalDeviceStatusPanel.vue'
export { default as CashRegisterCounter } from './CashRegisterCounter.vue'
export { default as StartCashierSessionView } from './StartCashierSessionView.vue'
export { ClosingReportUtils } from './closing-report'
