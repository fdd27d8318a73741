// Which tabs the environment settings dialog lists, in their order.
export type SettingsTabId =
  | 'general'
  | 'kiosk'
  | 'network'
  | 'beacon'
  | 'payment-gateway'
  | 'replication'
  | 'xhr-log'
  | 'offline'
  | 'usb'
  | 'account'
  | 'updates'

export interface SettingsTab {
  id: SettingsTabId
  label: string
  disabled: boolean
}

export const WIDE_TABS: ReadonlySet<SettingsTabId> = new Set([
  'offline',
  'xhr-log',
  'replication',
  'beacon',
  'payment-gateway',
])

export interface TabConditions {
  desktop: boolean
  kioskMode: boolean
  beaconAllowed: boolean
}

export function listedTabs(c: TabConditions): SettingsTab[] {
  const rows: Array<[SettingsTabId, string, boolean, boolean]> = [
    ['general', 'auto.components.header.environmentsettingsmodal.170', c.desktop, false],
    ['kiosk', 'desktopSettings.tabs.kiosk', c.kioskMode, false],
    ['network', 'auto.components.header.environmentsettingsmodal.171', true, false],
    ['beacon', 'desktopSettings.tabs.beacon', c.beaconAllowed, false],
    ['payment-gateway', 'desktopSettings.tabs.paymentGateway', c.desktop, false],
    ['replication', 'desktopSettings.tabs.replication', true, false],
    ['xhr-log', 'auto.components.header.environmentsettingsmodal.172', true, false],
    ['offline', 'auto.components.header.environmentsettingsmodal.173', true, !c.desktop],
    ['usb', 'desktopSettings.tabs.usb', true, !c.desktop],
    ['account', 'auto.components.header.environmentsettingsmodal.174', true, false],
    ['updates', 'auto.components.header.environmentsettingsmodal.175', c.desktop, false],
  ]
  return rows
    .filter(([, , listed]) => listed)
    .map(([id, label, , disabled]) => ({ id, label, disabled }))
}

/** The tab to show when none (or one no longer listed) is chosen. */
export function firstTab(tabs: SettingsTab[]): SettingsTabId {
  return tabs.find((t) => !t.disabled)?.id ?? 'network'
}

export function studiosOf(answer: unknown): Array<Record<string, unknown>> {
  const a = answer as { studios?: unknown; items?: unknown } | null
  const list = Array.isArray(answer)
    ? answer
    : Array.isArray(a?.studios)
      ? a.studios
      : Array.isArray(a?.items)
        ? a.items
        : []
  return (list as unknown[])
    .filter((s): s is Record<string, unknown> => typeof s === 'object' && s !== null)
    .filter((s) => !String(s.name ?? '').startsWith('INTERNAL_'))
}
