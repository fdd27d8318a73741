// The icons of the device action bar.
import { defineComponent, h, type Component } from 'vue'
import {
  ChartLine,
  CodeXml,
  Cog,
  Construction,
  CreditCard,
  HandCoins,
  Images,
  MousePointerClick,
  Pencil,
  Percent,
  SmartphoneNfc,
  TimerReset,
  Trash2,
  Usb,
  Zap,
} from 'lucide-vue-next'
import type { DeviceActionSpec, DeviceActionState } from './device-actions'

const ICONS: Record<DeviceActionState, Component> = {
  flash: Usb,
  configure: Cog,
  edit: Pencil,
  toggle_tax_included: Percent,
  set_expiration: SmartphoneNfc,
  default_terminal: SmartphoneNfc,
  pos_terminal_developer_mode: CodeXml,
  payment_test: CreditCard,
  pos_edit: Pencil,
  images: Images,
  default_cash_register: MousePointerClick,
  pricing: HandCoins,
  electrical: Zap,
  measure: ChartLine,
  set_running_seconds: Construction,
  maintenance: Construction,
  test_run: Construction,
  reset: TimerReset,
  delete: Trash2,
}

const cache = new Map<DeviceActionState, Component>()

/**
 * The icon component of an action, one per action so the bar never remounts it.
 * It carries the action's state for the tests; the dialog's action bar names
 * the button (a label, or the action's text as name and tooltip).
 */
export function actionIcon(action: DeviceActionSpec): Component {
  let icon = cache.get(action.state)
  if (!icon) {
    const Icon = ICONS[action.state]
    icon = defineComponent({
      name: 'DeviceActionIcon',
      setup() {
        return () => h(Icon, { 'aria-hidden': 'true', 'data-action': action.state })
      },
    })
    cache.set(action.state, icon)
  }
  return icon
}
