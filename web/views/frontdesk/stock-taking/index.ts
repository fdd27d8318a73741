// The stock-taking screens, and the list a cashier session's details show.
export { default as CashierSessionStockTakingList } from './CashierSessionStockTakingList.vue'
export { default as StockTakingDetailView } from './StockTakingDetailView.vue'
export * from './stock-taking'
