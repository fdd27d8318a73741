// The tanning-session screens, and the parts other front-desk screens show of a session.
export { default as BrowningSessionDetailsModal } from '@/core/browning-sessions/BrowningSessionDetailsModal.vue'
export { default as BrowningSessionPassComponent } from '@/core/browning-sessions/BrowningSessionPassComponent.vue'
export { default as BrowningSessionTicketBadge } from '@/core/browning-sessions/BrowningSessionTicketBadge.vue'
export {
  canChangeDevice,
  canRefund,
  hasTicket,
  passUsages,
  shownSeconds,
  ticketText,
  usageRecords,
  type PassUsage,
  type PassUsageVariant,
} from '@/core/sales/pass-usages'
