export { default as BarChart } from './BarChart.vue'
export { default as ChartCrosshair } from './ChartCrosshair.vue'
export { default as ChartLegend } from './ChartLegend.vue'
export { default as ChartSingleTooltip } from './ChartSingleTooltip.vue'
export { default as ChartTooltip } from './ChartTooltip.vue'
export { default as DonutChart } from './DonutChart.vue'
export {
  defaultChartColors,
  numberOf,
  type BarChartType,
  type ChartLegendItem,
  type ChartMargin,
  type ChartRow,
  type DashboardTableColumn,
} from './chart-kit'
