export { default as PosTerminalCreateModal } from './PosTerminalCreateModal.vue'
export { default as PosDeviceEditModal } from './PosDeviceEditModal.vue'
export { default as PosTerminalDeveloperModeModal } from './PosTerminalDeveloperModeModal.vue'
export { default as PosTerminalPaymentTestModal } from './PosTerminalPaymentTestModal.vue'
export {
  FISCAL_CASH_REGISTER_TYPE,
  TERMINAL_TYPE,
  assignedStaff,
  employeeDisplayName,
  paymentResult,
  type PaymentResult,
  type StaffEntry,
  type TerminalCommand,
} from './pos-binding'
