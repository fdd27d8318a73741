// The settings hub's tiles: the company's settings at the company-wide studio, the
// studio's own at a concrete one. A tile opens one of the hub's dialogs or a screen.
import type { Component } from 'vue'
import {
  Banknote,
  BatteryCharging,
  Bell,
  Building2,
  Clock,
  Cpu,
  FileText,
  Gift,
  KeyRound,
  ListChecks,
  ScrollText,
  Send,
  Smartphone,
  Store,
  Tablet,
  Tags,
  Timer,
  Warehouse,
  Briefcase,
  ClipboardList,
  CalendarClock,
} from 'lucide-vue-next'
import type { SubMenuItem } from '@/core/components/sub-menu'

export const SETTINGS_GROUPS = ['manager', 'admin', 'superadmin'] as const

export type SettingsDialog =
  | 'mobileApp'
  | 'studio'
  | 'notifications'
  | 'telegram'
  | 'documents'
  | 'opening'
  | 'locker'
  | 'kiosk'
  | 'loyalty'

type TileAction = { dialog: SettingsDialog } | { route: string }

interface TileRow {
  key: string
  description?: string
  icon: Component
  action: TileAction
  everyone?: boolean
}

const ROOT_TILES: readonly TileRow[] = [
  { key: 'subcompanies.list', icon: Building2, action: { route: 'settings_subcompanies_list' } },
  { key: 'storefronts.list', icon: Store, action: { route: 'settings_storefronts_list' } },
  {
    key: 'currencyRates.list',
    icon: Banknote,
    action: { route: 'settings_currency-rates_list' },
    everyone: true,
  },
  { key: 'settings.shiftJobTypes', icon: Briefcase, action: { route: 'settings_shift_job_types' } },
  {
    key: 'employees.documentTypes',
    icon: FileText,
    action: { route: 'root_employees_document_types' },
  },
  {
    key: 'employees.dutyTemplates',
    icon: ClipboardList,
    action: { route: 'root_employees_duty_templates' },
  },
  { key: 'settings.cronMonitoring', icon: Timer, action: { route: 'settings_cron_monitoring' } },
  { key: 'settings.mobileAppSettings', icon: Smartphone, action: { dialog: 'mobileApp' } },
]

const STUDIO_TILES: readonly TileRow[] = [
  { key: 'settings.studio', icon: Store, action: { dialog: 'studio' } },
  { key: 'settings.notifications.studio', icon: Bell, action: { dialog: 'notifications' } },
  { key: 'settings.telegram.studio', icon: Send, action: { dialog: 'telegram' } },
  { key: 'settings.documents', icon: FileText, action: { dialog: 'documents' } },
  { key: 'settings.studio.opening', icon: Clock, action: { dialog: 'opening' } },
  { key: 'settings.lockerSettings', icon: KeyRound, action: { dialog: 'locker' } },
  { key: 'settings.kioskSettings', icon: Tablet, action: { dialog: 'kiosk' } },
  { key: 'settings.studioDuties', icon: ListChecks, action: { route: 'settings_studio_duties' } },
  {
    key: 'settings.studioElectrical',
    icon: BatteryCharging,
    action: { route: 'settings_studio_electrical' },
  },
  { key: 'settings.devices', icon: Cpu, action: { route: 'settings_machines' } },
  { key: 'settings.passTypes', icon: Tags, action: { route: 'settings_pass_types' } },
  { key: 'settings.shiftTypes', icon: CalendarClock, action: { route: 'settings_shift_types' } },
  { key: 'settings.loyaltyModal', icon: Gift, action: { dialog: 'loyalty' } },
  {
    key: 'stock.categoryStockTaking.settings',
    icon: Warehouse,
    action: { route: 'settings_product_category_stock_taking_settings' },
  },
  { key: 'settings.logs', icon: ScrollText, action: { route: 'settings_logs' } },
]

export function settingsTiles(
  isRoot: boolean,
  run: { openDialog: (dialog: SettingsDialog) => void; goTo: (route: string) => void },
): SubMenuItem[] {
  return (isRoot ? ROOT_TILES : STUDIO_TILES).map((row) => ({
    title: `${row.key}.title`,
    description: `${row.key}.description`,
    icon: row.icon,
    groups: row.everyone ? undefined : SETTINGS_GROUPS,
    action: () =>
      'dialog' in row.action ? run.openDialog(row.action.dialog) : run.goTo(row.action.route),
  }))
}
