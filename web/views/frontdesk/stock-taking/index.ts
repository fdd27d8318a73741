// The stock-taking screens, and the list a cashier session's details show.
export { default as CashierSessionStockTakingList } from '@/core/stock-taking/CashierSessionStockTakingList.vue'
export { default as StockTakingDetailView } from '@/core/stock-taking/StockTakingDetailView.vue'
export * from '@/core/stock-taking/stock-taking'
