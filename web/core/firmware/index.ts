export { default as DeviceWriteModal } from './DeviceWriteModal.vue'
export {
  ESP_UUID_MARKER,
  FirmwareTarget,
  firmwareSource,
  type FirmwareTargetValue,
} from './firmware-target'
export { planFirmwareRun, FirmwareStep, type FirmwareStepId } from './firmware-series'
export { TerminalSession, runFirmwareCommands, type TerminalLine } from './terminal-session'
export { GitTool, PlatformIoTool, TerminalTool, quoteArg } from './terminal-tool'
