// The rows of the device detail dialog: which properties a device kind shows and
// how each value reads.
import { t } from '@/core/i18n'
import { DataTableUtils } from '@/lib/data-table-utils'
import type { Device, ElectricalConnection } from './device'
import { DeviceType, deviceTypeLabel, isBed } from './device-types'

export interface DeviceRow {
  /** The record field; its label is the message devices.<property>.title. */
  property: string
  /** The value, one entry a line; no entry means no value. */
  lines: string[]
}

/** The shown form of a value that has none. */
export const EMPTY_VALUE = '–'
/** Empty POS binding data reads as a long dash, as the POS screens write it. */
const NO_BINDING = '—'

function isSet(value: unknown): boolean {
  return value !== undefined && value !== null && value !== ''
}

function line(value: unknown): string[] {
  if (!isSet(value)) return []
  return [typeof value === 'string' ? value : String(value as number)]
}

function orDash(lines: string[], dash: string): string[] {
  return lines.length > 0 ? lines : [dash]
}

/** "#1/2: 6.5 A" for each connection, joined with ", "; "-" without any. */
export function electricalConnectionsText(list: ElectricalConnection[] | null | undefined) {
  if (!Array.isArray(list) || list.length === 0) return '-'
  return list
    .map(
      (c) =>
        `#${String(c.meterNumber ?? '')}/${String(c.phaseNumber ?? '')}: ${String(c.amperage ?? '')} A`,
    )
    .join(', ')
}

function subcompanyText(device: Device): string {
  const name = device.subcompany?.name
  if (isSet(name)) return String(name)
  if (isSet(device.subcompanyId)) return String(device.subcompanyId)
  return NO_BINDING
}

const is = (device: Device, ...types: string[]) =>
  typeof device.type === 'string' && types.includes(device.type)

/**
 * The rows a device shows, in order. `employeeName` gives the display name of one
 * entry of the staff list.
 */
export function deviceRows(device: Device, employeeName: (entry: unknown) => string): DeviceRow[] {
  const rows: DeviceRow[] = [
    { property: 'id', lines: line(device.id) },
    { property: 'name', lines: line(device.name) },
    { property: 'type', lines: line(deviceTypeLabel(device.type)) },
    { property: 'createdAt', lines: line(DataTableUtils.dateTimeFormatter(device.createdAt)) },
  ]
  if (is(device, DeviceType.FIRE_EXTINGUISHER))
    rows.push({
      property: 'expiresAt',
      lines: line(DataTableUtils.dateFormatter(device.expiresAt)),
    })
  if (isBed(device.type)) {
    rows.push(
      {
        property: 'runningSeconds',
        lines: line(DataTableUtils.tanningBedRunningTimeFormatter(device.runningSeconds)),
      },
      {
        property: 'electricalConnections',
        lines: [electricalConnectionsText(device.electricalConnections)],
      },
      {
        property: 'lampResetDate',
        lines: line(DataTableUtils.dateFormatter(device.lampResetDate)),
      },
    )
  }
  if (is(device, DeviceType.CASH_REGISTER, DeviceType.SAFE))
    rows.push({
      property: 'resetCashBalanceEachMorning',
      lines: [
        t(
          device.resetCashBalanceEachMorning
            ? 'deviceManagement.details.yes'
            : 'deviceManagement.details.no',
        ),
      ],
    })
  if (is(device, DeviceType.CASH_REGISTER))
    rows.push({
      property: 'taxIncluded',
      lines: [
        t(
          device.taxIncluded ? 'deviceManagement.details.taxOn' : 'deviceManagement.details.taxOff',
        ),
      ],
    })
  if (is(device, DeviceType.TERMINAL))
    rows.push(
      { property: 'legacyIp', lines: line(device.legacyIp) },
      { property: 'legacyPort', lines: line(device.legacyPort) },
      { property: 'ap', lines: orDash(line(device.ap), NO_BINDING) },
      { property: 'subcompanyId', lines: [subcompanyText(device)] },
    )
  if (is(device, DeviceType.TERMINAL, DeviceType.FISCAL_CASH_REGISTER)) {
    const staff = Array.isArray(device.employees) ? device.employees : []
    rows.push({ property: 'employees', lines: orDash(staff.map(employeeName), NO_BINDING) })
  }
  return rows
}

/** What one row shows: its lines, or the empty mark. */
export function rowText(row: DeviceRow): string[] {
  return row.lines.length > 0 ? row.lines : [EMPTY_VALUE]
}
