export { default as TerminalUsbInstaller } from './TerminalUsbInstaller.vue'
export {
  INSTALLER_KEYS,
  LIST_INTERVAL_MS,
  failureText,
  stateText,
  type AdbDevice,
} from './installer-texts'
