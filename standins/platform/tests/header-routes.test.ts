// @vitest-environment node
import { describe, expect, it } from 'vitest'
import { useDemoPlatform } from './demo-platform.ts'

const { call } = useDemoPlatform({ 'X-Studio-Id': 's-1' }, 'a-1')

describe('the message board', () => {
  it('sends a message, lists it for the studio, takes off its mark, deletes it', async () => {
    expect((await call('POST', '/message-board')).body).toEqual([])
    const sent = await call('POST', '/message-board/send', {
      text: 'Új krém jött',
      important: true,
    })
    expect(sent.status).toBe(201)
    expect(sent.body).toMatchObject({
      text: 'Új krém jött',
      important: true,
      read: true,
      user: { firstName: expect.any(String) },
    })
    expect(sent.body).not.toHaveProperty('readBy')
    const listed = await call('POST', '/message-board')
    expect(listed.body.map((m: { id: string }) => m.id)).toEqual([sent.body.id])
    // Another studio's board is its own.
    expect(
      (await call('POST', '/message-board', undefined, { 'X-Studio-Id': 's-2' })).body,
    ).toEqual([])
    expect((await call('POST', `/message-board/${sent.body.id}/untag`)).status).toBe(201)
    expect((await call('POST', '/message-board')).body[0].important).toBe(false)
    const left = await call('DELETE', `/message-board/${sent.body.id}`)
    expect(left).toEqual({ status: 200, body: [] })
  })

  it.each([
    ['no text', { important: false }, 400],
    ['a blank text', { text: '   ' }, 400],
    ['an importance that is no yes or no', { text: 'Szia mindenki', important: 'igen' }, 400],
  ])('refuses %s', async (_case, body, status) => {
    expect((await call('POST', '/message-board/send', body)).status).toBe(status)
    expect((await call('POST', '/message-board')).body).toEqual([])
  })

  it.each([
    ['POST', '/message-board/nope/untag'],
    ['DELETE', '/message-board/nope'],
  ])('answers 404 for %s %s of no message', async (method, path) => {
    expect((await call(method, path)).status).toBe(404)
  })
})

describe('the music player', () => {
  it('plays nothing and is connected to no account', async () => {
    expect((await call('GET', '/spotify/state')).body).toMatchObject({ status: 'inactive' })
    expect((await call('GET', '/spotify/connected')).body).toEqual({ connected: false })
    expect((await call('POST', '/spotify/next')).status).toBe(201)
  })
})

describe('a station switched to another mode', () => {
  const report = (headers: Record<string, string>) =>
    call('POST', '/kiosk/devices/current/type', undefined, { Authorization: '', ...headers })

  // Each case: the headers sent, the answer, and the device record afterwards (null: none).
  const cases: Array<[string, Record<string, string>, number, string, string | null]> = [
    [
      'a known station becomes a kiosk',
      { 'X-Device-Id': 'd-app-1', 'X-Mode': 'kiosk' },
      201,
      'd-app-1',
      'kiosk',
    ],
    [
      'a station not known yet',
      { 'X-Device-Id': 'new-1', 'X-Mode': 'fitness' },
      201,
      'new-1',
      null,
    ],
    ['no device id', { 'X-Mode': 'kiosk' }, 400, 'd-app-1', 'kestrow'],
    ['an unknown mode', { 'X-Device-Id': 'd-app-1', 'X-Mode': 'tv' }, 400, 'd-app-1', 'kestrow'],
    [
      'a device that is no station',
      { 'X-Device-Id': 'd-1', 'X-Mode': 'kiosk' },
      400,
      'd-1',
      'lay_down_tanning_bed',
    ],
  ]
  it.each(cases)('%s', async (_case, headers, status, id, type) => {
    const res = await report({ 'X-Device-Type': headers['X-Mode'] ?? '', ...headers })
    expect(res.status).toBe(status)
    const device = await call('GET', `/devices/${id}`)
    if (type === null) expect(device.status).toBe(404)
    else expect(device.body.type).toBe(type)
  })
})
