export { default as DailyOverviewPanel } from './DailyOverviewPanel.vue'
export { default as ReportBarChart } from './ReportBarChart.vue'
export { default as ReportBody } from './ReportBody.vue'
export { default as ReportCard } from './ReportCard.vue'
export { default as ReportChartsOrTable } from './ReportChartsOrTable.vue'
export type { ReportChartBox } from './ReportChartsOrTable.vue'
export { default as ReportEmpty } from './ReportEmpty.vue'
export { default as ReportMetrics } from './ReportMetrics.vue'
export { default as ReportPanelsPage } from './ReportPanelsPage.vue'
export { default as ReportPill } from './ReportPill.vue'
export { default as ReportSummaryLayout } from './ReportSummaryLayout.vue'
export type {
  ReportSummaryCard,
  ReportSummaryChart,
  ReportSummaryTable,
} from './ReportSummaryLayout.vue'
export { useHasBeenVisible } from './use-has-been-visible'
export { useVisibleReport } from './use-visible-report'
export { panelWith } from './panel-with'
export * from './report-loader'
export * from './report-formatters'
export * from './report-chart'
export * from './cash-movement-type'
