// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { createCatalogues } from '@/core/i18n'
import {
  anchorOf,
  borderPoint,
  layoutNetwork,
  nodeSize,
  nodeTitle,
  rowCentres,
  rowLeft,
  stationXs,
  typeLabel,
  type NetworkConnection,
  type NetworkDevice,
} from './network-map'

const t = createCatalogues().global.t as (key: string) => string
const station = (id: string): NetworkDevice => ({ id, name: id, type: 'kestrow' })
const bed = (id: string, placeNumber: number | null = null): NetworkDevice => ({
  id,
  name: id,
  type: 'lay_down_tanning_bed',
  placeNumber,
})
const link = (fromDeviceId: string, toDeviceId: string, type: string): NetworkConnection => ({
  fromDeviceId,
  toDeviceId,
  type,
})
const at = (devices: NetworkDevice[], connections: NetworkConnection[] = []) => {
  const layout = layoutNetwork(devices, connections, t)
  return Object.fromEntries(layout.nodes.map((n) => [n.key, { x: n.x, y: n.y }]))
}

describe('network map layout', () => {
  it.each([
    [0, []],
    [1, [550]],
    [2, [220, 880]],
    [3, [220, 550, 880]],
    [5, [220, 385, 550, 715, 880]],
  ])('%i stations stand at %j on the middle row', (count, xs) => {
    expect(stationXs(count)).toEqual(xs)
    const devices = Array.from({ length: count }, (_, i) => station(`s${i}`))
    expect(Object.values(at(devices))).toEqual(xs.map((x) => ({ x, y: 320 })))
  })

  it('puts an invisible anchor in place of missing stations, and rows around it', () => {
    const layout = layoutNetwork([bed('b'), { id: 'p', type: 'terminal', name: 'POS' }], [], t)
    expect(layout.anchor).toEqual({ x: 550, y: 320 })
    expect(layout.nodes.map((n) => [n.key, n.x, n.y])).toEqual([
      ['b', 550, 100],
      ['p', 550, 550],
    ])
    expect(layoutNetwork([station('s')], [], t).anchor).toBeNull()
  })

  it('anchors devices by their first fitting link and sends the rest to the first station', () => {
    const devices = [
      station('s1'),
      station('s2'),
      station('s3'),
      { id: 'pos', name: 'POS', type: 'terminal' },
      bed('peerBed'),
      bed('execBed'),
      { id: 'cash', name: 'Kassza', type: 'cash_register' },
      { id: 'safe', name: 'Széf', type: 'safe' },
    ]
    const links = [
      link('pos', 's2', 'terminal'),
      link('peerBed', 's3', 'peer'),
      link('execBed', 's3', 'terminal'),
      link('s3', 'execBed', 'executor'),
      link('cash', 'pos', 'cash_register'), // the other end is not a station
      link('safe', 'nowhere', 'safe'),
    ]
    const pos = at(devices, links)
    expect(pos.pos).toEqual({ x: 550, y: 550 })
    expect(pos.execBed).toEqual({ x: 880, y: 100 })
    // The fallback group stands at the first station, beds above, the others below.
    expect(pos.peerBed).toEqual({ x: 220, y: 100 })
    expect([pos.cash!.y, pos.safe!.y]).toEqual([550, 550])
    expect(pos.cash!.x).toBeLessThan(pos.safe!.x)
    expect(anchorOf(devices[4]!, links)).toBeUndefined()
    expect(anchorOf(devices[6]!, links)).toBe('pos')
    expect(anchorOf({ type: 'terminal' }, links)).toBeUndefined()
  })

  it('lays the devices without a station of their own beside the first station’s, in the answer’s order', () => {
    const devices = [
      station('s1'),
      { id: 'loose', name: 'Széf', type: 'safe' },
      { id: 'pos', name: 'POS', type: 'terminal' },
    ]
    // 124 + 48 + 164 = 336 wide, centred under x = 550.
    expect(at(devices, [link('pos', 's1', 'terminal')])).toMatchObject({
      loose: { x: 444, y: 550 },
      pos: { x: 636, y: 550 },
    })
  })

  it('clamps a row to the canvas margins', () => {
    expect(rowCentres(220, [124, 124, 124])).toEqual([86, 258, 430])
    expect(rowCentres(880, [124, 124, 124])).toEqual([670, 842, 1014])
    // Beds of the demo's kind ("Fekvő szoligép", 184 wide) under the first of three stations.
    const beds = [bed('a', 1), bed('b', 2), bed('c', 3)]
    const pos = at(
      [station('s1'), station('s2'), station('s3'), ...beds],
      [link('a', 's1', 'executor'), link('b', 's1', 'executor'), link('c', 's1', 'executor')],
    )
    expect([pos.a!.x, pos.b!.x, pos.c!.x]).toEqual([116, 348, 580])
    expect(rowLeft(220, 468)).toBe(24)
    expect(rowLeft(880, 468)).toBe(1100 - 468 - 24)
    expect(rowLeft(550, 1200)).toBe(24)
    expect(rowLeft(550, 200)).toBe(450)
  })

  it.each([
    [{ placeNumber: 7, name: 'Szoli' }, '7'],
    [{ placeNumber: 0, name: 'Szoli' }, '0'],
    [{ placeNumber: null, name: 'Szoli' }, 'Szoli'],
    [{ placeNumber: '', name: '' }, '?'],
    [{}, '?'],
  ])('titles %j as %s', (device, title) => {
    expect(nodeTitle(device as NetworkDevice)).toBe(title)
  })

  it.each([
    ['kestrow', 'Kestrow'],
    ['kiosk', 'Kiosk'],
    ['terminal', 'POS terminál'],
    ['cash_register', 'Kassza'],
    ['safe', 'Széf'],
    ['manager', 'Manager'],
    ['lay_down_tanning_bed', 'Fekvő szoligép'],
    ['stand_up_tanning_bed', 'Álló szoligép'],
    ['legacy_lay_down_tanning_bed', 'Legacy fekvő'],
    ['legacy_stand_up_tanning_bed', 'Legacy álló'],
    ['door_opener', 'door_opener'],
    [undefined, ''],
  ])('labels type %s as %s', (type, label) => {
    expect(typeLabel(type, t)).toBe(label)
  })

  it.each([
    ['a 40-character name', { name: 'x'.repeat(40) }, 444, 112],
    ['a 32-character name', { name: 'x'.repeat(32) }, 364, 88],
    ['a short title', { placeNumber: 1, type: 'safe' }, 124, 88],
    ['a long type label', { placeNumber: 1, type: 'legacy_lay_down_tanning_bed' }, 164, 88],
    ['accented letters once each', { name: 'Álló szoli ő' }, 164, 88],
    ['a very long name', { name: 'x'.repeat(60) }, 560, 112],
  ])('sizes %s', (_, device, width, height) => {
    expect(nodeSize(device as NetworkDevice, t)).toEqual({ width, height })
  })
})

describe('network map links', () => {
  const devices = [station('s1'), bed('b'), { id: 'pos', name: 'POS', type: 'terminal' }]

  it('draws only links whose two ends are on the map', () => {
    const layout = layoutNetwork(
      devices,
      [link('s1', 'b', 'executor'), link('pos', 'ghost', 'terminal'), link('pos', 'pos', 'peer')],
      t,
    )
    expect(layout.links.map((l) => l.type)).toEqual(['executor'])
  })

  it.each([
    ['executor', 's1', 'b', '#16a34a', 'Executor', false, 320 - 42],
    ['peer', 'b', 's1', '#2563eb', 'Peer', true, (100 + 320) / 2 - 8],
    ['terminal', 'pos', 's1', '#d97706', 'Terminál', false, (550 + 320) / 2 - 8],
    ['cash_register', 'pos', 's1', '#64748b', 'Kassza', false, 427],
    ['safe', 'pos', 's1', '#64748b', 'Széf', false, 427],
  ])(
    'a %s link: colour, label, dash and label height',
    (type, from, to, color, label, dashed, y) => {
      const [drawn] = layoutNetwork(devices, [link(from, to, type)], t).links
      expect(drawn).toMatchObject({ color, label, dashed, labelY: y })
      expect(drawn!.labelX).toBe((drawn!.from.x + drawn!.to.x) / 2)
    },
  )

  it('ends the drawn line at the nodes’ borders so the arrow head shows', () => {
    const [drawn] = layoutNetwork(devices, [link('s1', 'pos', 'terminal')], t).links
    expect(drawn!.start).toEqual({ x: 550, y: 320 + 44 })
    expect(drawn!.end).toEqual({ x: 550, y: 550 - 44 })
    expect(borderPoint({ x: 0, y: 0 }, { width: 100, height: 50 }, { x: 100, y: 100 })).toEqual({
      x: 25,
      y: 25,
    })
  })
})
