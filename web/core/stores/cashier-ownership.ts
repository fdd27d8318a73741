// Who owns a cashier session is decided beside the cashier gate in the services, which checks
// it before a request leaves; the stores and screens read the same rule from here.
export { checkoutBelongsToOwnSession, isCashierSessionOwner } from '@/services/cashier-ownership'
