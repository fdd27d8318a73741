export { default as DailyOverviewPanel } from './DailyOverviewPanel.vue'
export { useHasBeenVisible } from './use-has-been-visible'
export * from './report-loader'
export * from './report-formatters'
