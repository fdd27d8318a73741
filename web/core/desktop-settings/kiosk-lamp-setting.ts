// The kiosk's "show the last lamp replacement" switch. It belongs to the kiosk
// store; until that store is wired in here, the dialog reads and writes it
// through this one adapter so that the switch works and the swap is one line.
import { ref } from 'vue'

const KEY = 'kestrow_KioskState_showLastLampReplacement'
const value = ref(localStorage.getItem(KEY) === 'true')

export const kioskLampSetting = {
  get: (): boolean => value.value,
  set(next: boolean): void {
    value.value = next
    localStorage.setItem(KEY, String(next))
  },
}
