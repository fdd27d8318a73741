// How many environment settings dialogs the page shows. A kiosk page holds more
// than one (the shell's and the welcome screen's); one on the screen is enough.
import { ref } from 'vue'

const shown = ref(0)

export function noteSettingsDialog(open: boolean): void {
  shown.value = Math.max(0, shown.value + (open ? 1 : -1))
}

export function settingsDialogShown(): boolean {
  return shown.value > 0
}
