// The icons of the device action bar. Each carries the action's name: buttons
// that show only their icon are named by it, labelled buttons hide it from
// assistive technology so the name is not read twice.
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
import { t } from '@/core/i18n'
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

const cache = new Map<string, Component>()

/** The icon component of an action; one per action and naming, so the bar never remounts it. */
export function actionIcon(action: DeviceActionSpec): Component {
  const labelled = action.label !== undefined
  const key = `${action.state}:${labelled ? '' : action.name}`
  let icon = cache.get(key)
  if (!icon) {
    const Icon = ICONS[action.state]
    const name = action.name
    icon = defineComponent({
      name: 'DeviceActionIcon',
      setup() {
        return () =>
          h(
            Icon,
            labelled
              ? { 'aria-hidden': 'true', 'data-action': action.state }
              : { role: 'img', 'aria-label': t(name), 'data-action': action.state },
          )
      },
    })
    cache.set(key, icon)
  }
  return icon
}
