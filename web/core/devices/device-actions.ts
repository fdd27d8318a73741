// Which actions the device detail dialog offers for a device, in the order of its
// action bar. Kept apart from the dialog so the per-kind rules can be read and
// tested as one table.
import type { ButtonVariants } from '@/core/ui/button'
import { messageKey } from '@/core/i18n'
import type { Device } from './device'
import { DeviceType, isBed, isCurrentBed } from './device-types'

export const DeviceAction = {
  FLASH: 'flash',
  CONFIGURE: 'configure',
  EDIT: 'edit',
  TOGGLE_TAX_INCLUDED: 'toggle_tax_included',
  SET_EXPIRATION: 'set_expiration',
  DEFAULT_TERMINAL: 'default_terminal',
  POS_TERMINAL_DEVELOPER_MODE: 'pos_terminal_developer_mode',
  PAYMENT_TEST: 'payment_test',
  POS_EDIT: 'pos_edit',
  IMAGES: 'images',
  DEFAULT_CASH_REGISTER: 'default_cash_register',
  PRICING: 'pricing',
  ELECTRICAL: 'electrical',
  MEASURE: 'measure',
  SET_RUNNING_SECONDS: 'set_running_seconds',
  MAINTENANCE: 'maintenance',
  TEST_RUN: 'test_run',
  RESET: 'reset',
  DELETE: 'delete',
} as const
export type DeviceActionState = (typeof DeviceAction)[keyof typeof DeviceAction]

export interface DeviceActionSpec {
  state: DeviceActionState
  /** Key of the text on the button; none for icon-only buttons. */
  label?: string
  /** Key of the button's accessible name, so icon-only buttons can be told apart. */
  name: string
  variant?: ButtonVariants['variant']
  hide: boolean
  disabled: boolean
}

type Rule = {
  state: DeviceActionState
  name: string
  label?: (device: Device) => string | undefined
  variant?: ButtonVariants['variant']
  shownFor: (device: Device) => boolean
  disabled?: (device: Device) => boolean
}

const is =
  (...types: string[]) =>
  (device: Device) =>
    typeof device.type === 'string' && types.includes(device.type)
const bed = (device: Device) => isBed(device.type)
const fixed = (key: string) => () => key

const RULES: Rule[] = [
  {
    state: DeviceAction.FLASH,
    name: messageKey('deviceManagement.actions.flash'),
    variant: 'secondary',
    shownFor: (d) => isCurrentBed(d.type),
  },
  {
    state: DeviceAction.CONFIGURE,
    name: messageKey('deviceManagement.actions.configure'),
    shownFor: bed,
  },
  { state: DeviceAction.EDIT, name: messageKey('deviceManagement.actions.edit'), shownFor: bed },
  {
    state: DeviceAction.TOGGLE_TAX_INCLUDED,
    name: messageKey('deviceManagement.actions.taxIncludedOn'),
    label: (d) =>
      d.taxIncluded
        ? messageKey('deviceManagement.actions.taxIncludedOff')
        : messageKey('deviceManagement.actions.taxIncludedOn'),
    shownFor: is(DeviceType.CASH_REGISTER),
  },
  {
    state: DeviceAction.SET_EXPIRATION,
    name: messageKey('deviceManagement.actions.setExpiration'),
    label: fixed(messageKey('deviceManagement.actions.setExpiration')),
    shownFor: is(DeviceType.FIRE_EXTINGUISHER),
  },
  {
    state: DeviceAction.DEFAULT_TERMINAL,
    name: messageKey('deviceManagement.actions.defaultTerminal'),
    label: fixed(messageKey('deviceManagement.actions.defaultTerminal')),
    shownFor: is(DeviceType.KIOSK, DeviceType.KESTROW),
  },
  {
    state: DeviceAction.POS_TERMINAL_DEVELOPER_MODE,
    name: messageKey('deviceManagement.actions.posDeveloperMode'),
    label: fixed(messageKey('deviceManagement.actions.posDeveloperMode')),
    shownFor: is(DeviceType.TERMINAL),
  },
  {
    state: DeviceAction.PAYMENT_TEST,
    name: messageKey('deviceManagement.actions.paymentTest'),
    label: fixed(messageKey('deviceManagement.actions.paymentTest')),
    shownFor: is(DeviceType.TERMINAL),
  },
  {
    state: DeviceAction.POS_EDIT,
    name: messageKey('deviceManagement.actions.posSettings'),
    label: (d) =>
      d.type === DeviceType.FISCAL_CASH_REGISTER
        ? messageKey('deviceManagement.actions.posEmployees')
        : messageKey('deviceManagement.actions.posSettings'),
    shownFor: is(DeviceType.TERMINAL, DeviceType.FISCAL_CASH_REGISTER),
  },
  {
    state: DeviceAction.IMAGES,
    name: messageKey('deviceManagement.actions.images'),
    label: fixed(messageKey('deviceManagement.actions.images')),
    shownFor: is(DeviceType.KIOSK),
  },
  {
    state: DeviceAction.DEFAULT_CASH_REGISTER,
    name: messageKey('deviceManagement.actions.defaultCashRegister'),
    label: fixed(messageKey('deviceManagement.actions.defaultCashRegister')),
    shownFor: is(DeviceType.CASH_REGISTER),
    disabled: (d) => d.default === true,
  },
  {
    state: DeviceAction.PRICING,
    name: messageKey('deviceManagement.actions.pricing'),
    shownFor: bed,
  },
  {
    state: DeviceAction.ELECTRICAL,
    name: messageKey('deviceManagement.actions.electrical'),
    shownFor: bed,
  },
  {
    state: DeviceAction.MEASURE,
    name: messageKey('deviceManagement.actions.measure'),
    shownFor: bed,
    disabled: () => true,
  },
  {
    state: DeviceAction.SET_RUNNING_SECONDS,
    name: messageKey('deviceManagement.actions.setRunningSeconds'),
    label: fixed(messageKey('deviceManagement.actions.setRunningSeconds')),
    shownFor: bed,
  },
  {
    state: DeviceAction.MAINTENANCE,
    name: messageKey('deviceManagement.actions.maintenance'),
    label: fixed(messageKey('deviceManagement.actions.maintenance')),
    shownFor: bed,
  },
  {
    state: DeviceAction.TEST_RUN,
    name: messageKey('deviceManagement.actions.testRun'),
    label: fixed(messageKey('deviceManagement.actions.testRun')),
    shownFor: bed,
    disabled: () => true,
  },
  { state: DeviceAction.RESET, name: messageKey('deviceManagement.actions.reset'), shownFor: bed },
  {
    state: DeviceAction.DELETE,
    name: messageKey('deviceManagement.actions.delete'),
    variant: 'destructive',
    shownFor: () => true,
  },
]

/**
 * The action bar for a device. Until the device has loaded (or when it could not be
 * loaded) only the delete action is offered.
 */
export function deviceActions(device: Device | null | undefined): DeviceActionSpec[] {
  return RULES.map((rule) => {
    const shown = device ? rule.shownFor(device) : rule.state === DeviceAction.DELETE
    const spec: DeviceActionSpec = {
      state: rule.state,
      name: device ? (rule.label?.(device) ?? rule.name) : rule.name,
      hide: !shown,
      disabled: device ? (rule.disabled?.(device) ?? false) : false,
    }
    const label = device ? rule.label?.(device) : undefined
    if (label) spec.label = label
    if (rule.variant) spec.variant = rule.variant
    return spec
  })
}

/** The states of the actions shown for a device, in bar order. */
export function shownActions(device: Device | null | undefined): DeviceActionState[] {
  return deviceActions(device)
    .filter((a) => !a.hide)
    .map((a) => a.state)
}
