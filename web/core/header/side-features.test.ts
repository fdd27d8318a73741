import { describe, expect, it } from 'vitest'
import {
  addEntry,
  badgeText,
  clampOverlay,
  clampSupport,
  cssLengthPx,
  debugEntry,
  defaultSupportPosition,
  entryOfStreamEvent,
  maskSecrets,
  shortTrackText,
  storedSupportPosition,
  supportBounds,
  takeLiveMessage,
} from './side-features'

const NOW = new Date('2026-03-01T10:00:00.000Z')
const take = (name: string, detail: unknown, counted = new Set<string>(), own: unknown = 7) =>
  takeLiveMessage(name, detail, own, counted, () => NOW)

describe('live message intake', () => {
  it('counts an object payload and a JSON text inside data alike', () => {
    const payload = { messageId: 5, text: 'Szia', important: true, userId: 3, userName: 'Ede' }
    const a = take('frontend', { data: payload })
    const b = take('frontend', { data: JSON.stringify(payload) })
    for (const m of [a, b]) {
      expect(m).toEqual({
        id: '5',
        text: 'Szia',
        important: true,
        createdAt: NOW.toISOString(),
        user: { id: 3, firstName: 'Ede', lastName: '' },
      })
    }
  })

  it('takes the inner payload of a board event and of a typed frontend event', () => {
    const inner = { messageId: 'x1', text: 'a', user: { firstName: 'A', lastName: 'B' } }
    expect(take('message_board_message', { payload: inner })?.id).toBe('x1')
    expect(take('frontend', { type: 'Message-Board-Message', payload: inner })?.user).toEqual({
      firstName: 'A',
      lastName: 'B',
    })
    expect(take('frontend', { type: 'other', payload: inner })).toBeNull()
  })

  it('ignores own messages and ones counted before', () => {
    const counted = new Set<string>()
    expect(take('message_board_message', { messageId: 1, userId: '7' }, counted)).toBeNull()
    expect(take('message_board_message', { messageId: 2, userId: 8 }, counted)).not.toBeNull()
    expect(take('message_board_message', { messageId: 2, userId: 8 }, counted)).toBeNull()
  })

  it('names a message without id after the time', () => {
    expect(take('message_board_message', 'not json')?.id).toBe(`sse-${NOW.getTime()}`)
  })
})

describe('board badge and music text', () => {
  it.each([
    [0, false, ''],
    [0, true, ''],
    [3, false, '3'],
    [99, false, '99'],
    [150, false, '99+'],
    [150, true, '!'],
  ])('%i unread, important %s: "%s"', (n, important, text) => {
    expect(badgeText(n, important)).toBe(text)
  })

  it('cuts track texts beyond 20 characters', () => {
    expect(shortTrackText('a'.repeat(20))).toBe('a'.repeat(20))
    expect(shortTrackText('a'.repeat(21))).toBe(`${'a'.repeat(19)}...`)
    expect(shortTrackText(undefined)).toBe('')
  })
})

describe('live stream entries', () => {
  it.each([
    ['socket_message', 'socket_message:outgoing:PING', 'outgoing', 'PING'],
    ['socket_message', 'socket_message:incoming:hello', 'incoming', 'hello'],
    ['socket_message', 'socket_message:incoming:{"a":1}', 'incoming', '{"a":1}'],
    ['socket_message', 'socket_message:incoming:', 'socket_message', 'socket_message:incoming:'],
    ['socket_message', 'hello', 'socket_message', 'hello'],
    // Data that reads as JSON is listed as its JSON text; a JSON text as the text itself.
    [
      'device_status',
      '{ "deviceId": 7,\n "status": "ready" }',
      'device_status',
      '{"deviceId":7,"status":"ready"}',
    ],
    ['message', '"socket_message:outgoing:PING"', 'outgoing', 'PING'],
    ['message', 'not json {', 'message', 'not json {'],
  ])('%s "%s" is listed as %s', (name, data, direction, content) => {
    const entry = entryOfStreamEvent(name, data, NOW)
    expect(entry.direction).toBe(direction)
    expect(entry.content).toBe(content)
    expect(entry.timestamp).toMatch(/^\d{2}:\d{2}:\d{2}\.000$/)
    expect(entry.id).toMatch(/^\d+-[0-9a-z]{8}$/)
  })

  it.each([
    ['{"token":"abc","user":{"password":"p1","name":"Ann"}}', ['abc', 'p1'], 'Ann'],
    ['socket_message:incoming:{"accessToken":"s3cr"}', ['s3cr'], 'accessToken'],
    ['Authorization: Bearer abc.def-ghi', ['abc.def-ghi'], 'Authorization'],
    ['jwt eyJhbGciOi.eyJzdWIiOiIx.c2lnbmF0dXJl seen', ['eyJzdWIiOiIx'], 'seen'],
    ['login token=12345&user=bob', ['12345'], 'user=bob'],
  ])('masks secrets in %s', (data, hidden, kept) => {
    const content = entryOfStreamEvent('socket_message', data, NOW).content
    for (const h of hidden) expect(content).not.toContain(h)
    expect(content).toContain('[REDACTED]')
    expect(content).toContain(kept)
  })

  it('leaves plain text alone', () => {
    expect(maskSecrets('device 4 started')).toBe('device 4 started')
  })

  it.each([
    ['appended', 500, 'oldest-first', '1', '500'],
    ['put first', 300, 'newest-first', '300', '1'],
  ] as const)('keeps the newest entries %s, %s of them', (_name, limit, order, first, last) => {
    const list: ReturnType<typeof debugEntry>[] = []
    for (let i = 0; i < limit + 1; i++)
      addEntry(list, debugEntry('system', String(i), NOW), limit, order)
    expect(list).toHaveLength(limit)
    expect(list[0]!.content).toBe(first)
    expect(list.at(-1)!.content).toBe(last)
  })

  it('keeps the overlay inside the window', () => {
    const vp = { width: 1000, height: 800 }
    expect(clampOverlay(-50, -50, 560, vp)).toEqual({ x: 12, y: 12 })
    expect(clampOverlay(5000, 5000, 560, vp)).toEqual({ x: 428, y: 428 })
    expect(clampOverlay(100, 100, 560, { width: 300, height: 200 })).toEqual({ x: 12, y: 12 })
  })
})

describe('support widget position', () => {
  const viewport = { left: 0, top: 0, width: 1200, height: 900 }
  const button = { width: 120, height: 48 }

  it('stops 80 px above the lower edge and follows the header and the banner', () => {
    const open = supportBounds(viewport, button, 64, 0)
    expect(clampSupport({ x: 0, y: 5000 }, open).y + button.height).toBe(900 - 80)
    expect(open.minY).toBe(80)
    expect(supportBounds(viewport, button, 0, 0).minY).toBe(16)
    expect(supportBounds(viewport, button, 64, 40).minY).toBe(120)
  })

  it('starts at the default and takes each valid stored coordinate', () => {
    const b = supportBounds(viewport, button, 64, 0)
    const d = defaultSupportPosition(b)
    expect(d).toEqual({ x: 16, y: 772 - 104 + 16 })
    expect(storedSupportPosition(null, d)).toEqual(d)
    expect(storedSupportPosition('{broken', d)).toEqual(d)
    expect(storedSupportPosition('{"x":300,"y":"a"}', d)).toEqual({ x: 300, y: d.y })
  })

  it('clamps to the smallest value when the bounds cross', () => {
    expect(clampSupport({ x: 50, y: 50 }, { minX: 100, minY: 100, maxX: 20, maxY: 20 })).toEqual({
      x: 100,
      y: 100,
    })
  })

  it.each([
    ['4rem', 64],
    ['40px', 40],
    ['0px', 0],
    ['', 0],
    ['calc(1px)', 0],
  ])('reads %s as %i px', (value, px) => {
    expect(cssLengthPx(value)).toBe(px)
  })
})
