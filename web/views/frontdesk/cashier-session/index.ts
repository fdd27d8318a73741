export { default as FiscalDeviceStatusPanel } from './FiscalDeviceStatusPanel.vue'
