// Where the network map puts each device and link. Pure arithmetic over the
// local data service's answer, in canvas units, so the view only draws.

export interface NetworkDevice {
  id?: string | number | null
  name?: string | null
  type?: string | null
  placeNumber?: string | number | null
  legacyIp?: string | null
  legacyPort?: string | number | null
  current?: boolean | null
  pingable?: boolean | null
  [field: string]: unknown
}

export const CONNECTION_TYPES = ['peer', 'terminal', 'executor', 'cash_register', 'safe'] as const
export type ConnectionType = (typeof CONNECTION_TYPES)[number]

export interface NetworkConnection {
  fromDeviceId?: string | number | null
  toDeviceId?: string | number | null
  type?: string | null
  [field: string]: unknown
}

export interface NetworkDiscovery {
  devices?: NetworkDevice[] | null
  connections?: NetworkConnection[] | null
}

export const CANVAS_WIDTH = 1100
export const CANVAS_HEIGHT = 620
export const STATION_Y = 320
export const STATION_SPAN = { from: 220, to: 880 } as const
export const CENTRE_X = CANVAS_WIDTH / 2
export const BED_ROW_OFFSET = -220
export const OTHER_ROW_OFFSET = 230
export const NODE_GAP = 48
export const ROW_MARGIN = 24
export const NODE_MIN_WIDTH = 124
export const NODE_MAX_WIDTH = 560
export const NODE_HEIGHT = 88
export const NODE_TALL_HEIGHT = 112
export const LONG_TITLE = 32
export const PING_PANEL_GAP = 22
export const PING_PANEL_HEIGHT = 72

const STATION_TYPES = new Set(['kestrow', 'kiosk'])
const BED_TYPES = new Set([
  'lay_down_tanning_bed',
  'stand_up_tanning_bed',
  'legacy_lay_down_tanning_bed',
  'legacy_stand_up_tanning_bed',
])
const BED_ANCHOR_LINKS = new Set<string>(['executor'])
const OTHER_ANCHOR_LINKS = new Set<string>(CONNECTION_TYPES)

/** Types the map names itself; any other type is shown as it came. */
export const LABELLED_TYPES = [
  'kestrow',
  'kiosk',
  'terminal',
  'cash_register',
  'safe',
  'manager',
  'lay_down_tanning_bed',
  'stand_up_tanning_bed',
  'legacy_lay_down_tanning_bed',
  'legacy_stand_up_tanning_bed',
]
const LABELLED = new Set(LABELLED_TYPES)

/** Looks up a message by key. */
export type Translate = (key: string) => string

export type NodeKind = 'station' | 'terminal' | 'bed' | 'other'

export function isStation(type: unknown): boolean {
  return typeof type === 'string' && STATION_TYPES.has(type)
}

export function isBed(type: unknown): boolean {
  return typeof type === 'string' && BED_TYPES.has(type)
}

export function nodeKind(type: unknown): NodeKind {
  if (isStation(type)) return 'station'
  if (isBed(type)) return 'bed'
  if (type === 'terminal') return 'terminal'
  return 'other'
}

function isSet(value: unknown): boolean {
  return value !== undefined && value !== null && String(value) !== ''
}

/** Text length as a reader counts it, so accented letters count once. */
function length(text: string): number {
  return [...text].length
}

export function nodeTitle(device: NetworkDevice): string {
  if (isSet(device.placeNumber)) return String(device.placeNumber)
  if (isSet(device.name)) return String(device.name)
  return '?'
}

export function typeLabel(type: unknown, t: Translate): string {
  if (typeof type !== 'string') return ''
  return LABELLED.has(type) ? t(`machines.network.type.${type}`) : type
}

export function nodeSize(device: NetworkDevice, t: Translate): { width: number; height: number } {
  const title = nodeTitle(device)
  const longest = Math.max(length(title), length(typeLabel(device.type, t)))
  const width = Math.min(NODE_MAX_WIDTH, Math.max(NODE_MIN_WIDTH, longest * 10 + 44))
  return { width, height: length(title) > LONG_TITLE ? NODE_TALL_HEIGHT : NODE_HEIGHT }
}

/** Centres of n stations: one in the middle, several spread evenly over the span. */
export function stationXs(count: number): number[] {
  if (count <= 0) return []
  if (count === 1) return [CENTRE_X]
  const step = (STATION_SPAN.to - STATION_SPAN.from) / (count - 1)
  return Array.from({ length: count }, (_, i) => STATION_SPAN.from + i * step)
}

/** Left edge of a row centred under its anchor, kept inside the canvas margins. */
export function rowLeft(anchorX: number, totalWidth: number): number {
  const centred = anchorX - totalWidth / 2
  return Math.max(ROW_MARGIN, Math.min(centred, CANVAS_WIDTH - totalWidth - ROW_MARGIN))
}

/** Centres of a row of nodes laid left to right with the gap between them. */
export function rowCentres(anchorX: number, widths: readonly number[]): number[] {
  const total = widths.reduce((sum, w) => sum + w, 0) + NODE_GAP * Math.max(0, widths.length - 1)
  let left = rowLeft(anchorX, total)
  return widths.map((width) => {
    const centre = left + width / 2
    left += width + NODE_GAP
    return centre
  })
}

function idOf(value: unknown): string | undefined {
  return isSet(value) ? String(value) : undefined
}

/** The device at the other end of the first fitting link, in the answer's order. */
export function anchorOf(
  device: NetworkDevice,
  connections: readonly NetworkConnection[],
): string | undefined {
  const id = idOf(device.id)
  if (id === undefined) return undefined
  const fitting = isBed(device.type) ? BED_ANCHOR_LINKS : OTHER_ANCHOR_LINKS
  for (const link of connections) {
    if (typeof link.type !== 'string' || !fitting.has(link.type)) continue
    const from = idOf(link.fromDeviceId)
    const to = idOf(link.toDeviceId)
    if (from === id && to !== undefined && to !== id) return to
    if (to === id && from !== undefined && from !== id) return from
  }
  return undefined
}

export interface MapNode {
  /** Stable key: the device id, or its place in the answer when it has none. */
  key: string
  device: NetworkDevice
  kind: NodeKind
  title: string
  label: string
  /** Centre of the node. */
  x: number
  y: number
  width: number
  height: number
}

export interface MapLink {
  key: string
  connection: NetworkConnection
  type: string
  color: string
  label: string
  dashed: boolean
  /** Centre to centre, for the label. */
  from: { x: number; y: number }
  to: { x: number; y: number }
  /** The part of the line between the two nodes' borders, where it is drawn with its arrow. */
  start: { x: number; y: number }
  end: { x: number; y: number }
  labelX: number
  labelY: number
}

export interface MapLayout {
  nodes: MapNode[]
  links: MapLink[]
  /** Stand-in for the station row when the answer has no station; never drawn. */
  anchor: { x: number; y: number } | null
}

export const LINK_COLORS: Record<string, string | undefined> = {
  peer: '#2563eb',
  terminal: '#d97706',
  executor: '#16a34a',
  cash_register: '#64748b',
  safe: '#64748b',
}
const UNKNOWN_LINK_COLOR = '#64748b'

function linkLabel(type: string, t: Translate): string {
  return LINK_COLORS[type] ? t(`machines.network.link.${type}`) : type
}

export const NODE_COLORS: Record<NodeKind | 'error', { fill: string; border: string }> = {
  error: { fill: '#fef2f2', border: '#dc2626' },
  station: { fill: '#eff6ff', border: '#2563eb' },
  terminal: { fill: '#fffbeb', border: '#d97706' },
  bed: { fill: '#f0fdf4', border: '#16a34a' },
  other: { fill: '#f8fafc', border: '#64748b' },
}

export function nodeKey(device: NetworkDevice, index: number): string {
  return idOf(device.id) ?? `#${index}`
}

/** Where the segment from a node's centre towards a point leaves the node's rectangle. */
export function borderPoint(
  centre: { x: number; y: number },
  size: { width: number; height: number },
  towards: { x: number; y: number },
): { x: number; y: number } {
  const dx = towards.x - centre.x
  const dy = towards.y - centre.y
  if (dx === 0 && dy === 0) return { ...centre }
  const sx = dx === 0 ? Infinity : size.width / 2 / Math.abs(dx)
  const sy = dy === 0 ? Infinity : size.height / 2 / Math.abs(dy)
  const s = Math.min(1, sx, sy)
  return { x: centre.x + dx * s, y: centre.y + dy * s }
}

export function layoutNetwork(
  devices: readonly NetworkDevice[],
  connections: readonly NetworkConnection[],
  t: Translate,
): MapLayout {
  const nodes: MapNode[] = []
  const byId = new Map<string, MapNode>()
  const stationNodes: MapNode[] = []
  const describe = (device: NetworkDevice, index: number, x: number, y: number): MapNode => ({
    key: nodeKey(device, index),
    device,
    kind: nodeKind(device.type),
    title: nodeTitle(device),
    label: typeLabel(device.type, t),
    x,
    y,
    ...nodeSize(device, t),
  })

  const stations = devices
    .map((device, index) => ({ device, index }))
    .filter(({ device }) => isStation(device.type))
  const xs = stationXs(stations.length)
  stations.forEach(({ device, index }, i) => {
    const node = describe(device, index, xs[i]!, STATION_Y)
    stationNodes.push(node)
    const id = idOf(device.id)
    if (id !== undefined && !byId.has(id)) byId.set(id, node)
  })
  const anchor = stationNodes.length === 0 ? { x: CENTRE_X, y: STATION_Y } : null
  const stationIds = new Set(stationNodes.map((n) => idOf(n.device.id)).filter((id) => id))

  // One row above and one below each station, in the order their first member appears.
  // Devices without a station of their own join the rows of the first station (or of
  // the invisible anchor), so that they never lie on top of that station's devices.
  const groups = new Map<
    string,
    {
      anchor: { x: number; y: number }
      y: number
      members: Array<{ device: NetworkDevice; index: number }>
    }
  >()
  devices.forEach((device, index) => {
    if (isStation(device.type)) return
    const bed = isBed(device.type)
    const anchorId = anchorOf(device, connections)
    const own = anchorId !== undefined && stationIds.has(anchorId) ? byId.get(anchorId) : undefined
    const station = own ?? stationNodes[0]
    const at = station ?? anchor!
    const key = `${station ? stationNodes.indexOf(station) : -1}:${bed ? 'top' : 'bottom'}`
    let group = groups.get(key)
    if (!group) {
      group = { anchor: at, y: at.y + (bed ? BED_ROW_OFFSET : OTHER_ROW_OFFSET), members: [] }
      groups.set(key, group)
    }
    group.members.push({ device, index })
  })

  const placed = new Map<number, MapNode>()
  for (const group of groups.values()) {
    const widths = group.members.map(({ device }) => nodeSize(device, t).width)
    const xs = rowCentres(group.anchor.x, widths)
    group.members.forEach(({ device, index }, i) => {
      placed.set(index, describe(device, index, xs[i]!, group.y))
    })
  }

  // Nodes in the answer's order, so later ones are drawn over earlier ones predictably.
  let s = 0
  devices.forEach((device, index) => {
    const node = isStation(device.type) ? stationNodes[s++]! : placed.get(index)!
    nodes.push(node)
    const id = idOf(device.id)
    if (id !== undefined && !byId.has(id)) byId.set(id, node)
  })

  const links: MapLink[] = []
  connections.forEach((connection, index) => {
    const fromId = idOf(connection.fromDeviceId)
    const toId = idOf(connection.toDeviceId)
    const from = fromId === undefined ? undefined : byId.get(fromId)
    const to = toId === undefined ? undefined : byId.get(toId)
    if (!from || !to || from === to) return
    const type = typeof connection.type === 'string' ? connection.type : ''
    const touchesBed = from.kind === 'bed' || to.kind === 'bed'
    const labelY =
      type === 'executor' && touchesBed ? Math.max(from.y, to.y) - 42 : (from.y + to.y) / 2 - 8
    links.push({
      key: `${index}`,
      connection,
      type,
      color: LINK_COLORS[type] ?? UNKNOWN_LINK_COLOR,
      label: linkLabel(type, t),
      dashed: type === 'peer',
      from: { x: from.x, y: from.y },
      to: { x: to.x, y: to.y },
      start: borderPoint(from, from, to),
      end: borderPoint(to, to, from),
      labelX: (from.x + to.x) / 2,
      labelY,
    })
  })

  return { nodes, links, anchor }
}
