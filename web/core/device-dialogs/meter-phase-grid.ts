// The studio's electrical load is described on one grid: three meters with three
// phases each. A bed's connections and the studio's capacity are both edited on
// it, so building it from stored entries, reading what staff type and producing
// the saved body live here once.

export const METER_NUMBERS = [1, 2, 3] as const
export const PHASE_NUMBERS = [1, 2, 3] as const

export interface GridPosition {
  meterNumber: number
  phaseNumber: number
}

/** A bed's draw on one meter and phase, in amperes. */
export interface ElectricalConnection extends GridPosition {
  amperage: number
}

/** The studio's capacity on one meter and phase. */
export interface ElectricalPhaseConfiguration extends GridPosition {
  maxAmpere: number
  usablePercent: number
}

/** One editable figure of a grid row, as a column of the grid's table. */
export interface GridField<Row extends GridPosition> {
  key: Exclude<keyof Row & string, keyof GridPosition>
  label: string
  testid: string
  /** What the typed text reads as. */
  read: (value: unknown) => number
  step: string
  max?: string
}

/** A decimal number from what was typed or stored; anything that does not read as one is 0. */
export function readDecimal(value: unknown): number {
  if (typeof value === 'number') return Number.isFinite(value) ? value : 0
  if (typeof value !== 'string') return 0
  const text = value.trim().replace(',', '.')
  if (text === '') return 0
  const n = Number(text)
  return Number.isFinite(n) ? n : 0
}

/** Amperes are never negative. */
export function readAmpere(value: unknown): number {
  return Math.max(0, readDecimal(value))
}

/** A share of a maximum, kept between 0 and 100. */
export function readPercent(value: unknown): number {
  return Math.min(100, Math.max(0, readDecimal(value)))
}

type Stored = Record<string, unknown>

function storedEntries(list: unknown): Stored[] {
  if (!Array.isArray(list)) return []
  return list.filter((e): e is Stored => typeof e === 'object' && e !== null && !Array.isArray(e))
}

/**
 * The nine rows in grid order (meter 1 to 3, within each phase 1 to 3), each
 * filled by `fill` from the stored entry at the same place; entries that name
 * no place on the grid are dropped, and a later entry for a place wins.
 */
function buildGrid<T extends GridPosition>(
  stored: unknown,
  blank: (position: GridPosition) => T,
  fill: (row: T, entry: Stored) => void,
): T[] {
  const rows = METER_NUMBERS.flatMap((meterNumber) =>
    PHASE_NUMBERS.map((phaseNumber) => blank({ meterNumber, phaseNumber })),
  )
  for (const entry of storedEntries(stored)) {
    const row = rows.find(
      (r) =>
        r.meterNumber === Number(entry.meterNumber) && r.phaseNumber === Number(entry.phaseNumber),
    )
    if (row) fill(row, entry)
  }
  return rows
}

/** A bed's grid from its stored `electricalConnections`; places without an entry draw 0 A. */
export function connectionGrid(stored: unknown): ElectricalConnection[] {
  return buildGrid<ElectricalConnection>(
    stored,
    (p) => ({ ...p, amperage: 0 }),
    (row, entry) => {
      row.amperage = readAmpere(entry.amperage)
    },
  )
}

/** What a bed's save sends: only the places it draws current from, in grid order. */
export function connectionsBody(rows: readonly ElectricalConnection[]): ElectricalConnection[] {
  return rows
    .filter((r) => r.amperage > 0)
    .map((r) => ({ meterNumber: r.meterNumber, phaseNumber: r.phaseNumber, amperage: r.amperage }))
}

/**
 * The studio's grid from its stored `electricalPhaseConfigurations`. A place
 * without an entry is 0 A and fully usable; a stored entry without a
 * percentage counts as 0 %.
 */
export function phaseGrid(stored: unknown): ElectricalPhaseConfiguration[] {
  return buildGrid<ElectricalPhaseConfiguration>(
    stored,
    (p) => ({ ...p, maxAmpere: 0, usablePercent: 100 }),
    (row, entry) => {
      row.maxAmpere = readAmpere(entry.maxAmpere)
      row.usablePercent = readPercent(entry.usablePercent)
    },
  )
}

/** What the studio's save sends: all nine places, in grid order. */
export function phaseBody(
  rows: readonly ElectricalPhaseConfiguration[],
): ElectricalPhaseConfiguration[] {
  return rows.map((r) => ({
    meterNumber: r.meterNumber,
    phaseNumber: r.phaseNumber,
    maxAmpere: r.maxAmpere,
    usablePercent: r.usablePercent,
  }))
}
