// The pass card and details that the customer dialogs and the front desk's screens show.
export { default as PassComponent } from '@/core/sales/PassComponent.vue'
export { default as PassDetailsModal } from './PassDetailsModal.vue'
export {
  PassTypeKind,
  balanceText,
  discountOf,
  passKind,
  passName,
  passNotices,
  remainingDaysText,
  type Pass,
  type PassTypeInfo,
} from '@/core/sales/pass-texts'
