// @vitest-environment node
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { startPlatform, type Platform } from '../src/server.ts'
import { demoSeed, sendJson } from './demo-platform.ts'

let platform: Platform
let api = ''
const tokens: Record<string, string> = {}

const call = (user: string, method: string, path: string, body?: unknown, extra = {}) =>
  sendJson(api + path, method, body, {
    'X-Studio-Id': 's-1',
    Authorization: `Bearer ${tokens[user]}`,
    ...extra,
  })

beforeAll(async () => {
  platform = await startPlatform({ ports: { api: 0, lds: 0, stats: 0 }, seed: demoSeed })
  api = platform.url('api')
})
afterAll(() => platform.stop())
beforeEach(async () => {
  platform.reset()
  for (const username of ['recepcio', 'admin', 'menedzser']) {
    const res = await fetch(`${api}/__control/token`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ username }),
    })
    tokens[username] = ((await res.json()) as { access_token: string }).access_token
  }
})

describe('help-request threads', () => {
  it('lets staff start a thread under /my/ only, with its first message and studio', async () => {
    const made = await call('recepcio', 'POST', '/my/support/threads', {
      type: 'pass_problem',
      text: 'Nem olvas a kártyaolvasó',
    })
    expect(made.status).toBe(201)
    expect(made.body).toMatchObject({
      type: 'pass_problem',
      status: 'open',
      studio: { id: 's-1', name: 'Napfény Belváros' },
      user: { id: 'a-1', fullName: 'Balogh Réka' },
      admin: null,
      messages: [{ text: 'Nem olvas a kártyaolvasó', fromAdmin: false }],
    })
    const list = await call('recepcio', 'GET', '/my/support/threads?page=1&limit=10')
    expect(list.body.items[0]).not.toHaveProperty('messages')
    expect(list.body.meta).toMatchObject({ currentPage: 1, itemsPerPage: 10 })
    expect(
      (await call('admin', 'POST', '/support/threads', { type: 'pass_problem', text: 'x' })).status,
    ).toBe(404)
  })

  it.each([
    [{ type: 'nincs', text: 'Segítség' }, 'type'],
    [{ type: 'pass_problem', text: '   ' }, 'text'],
    [['pass_problem'], 'törzse'],
  ])('refuses a new thread of %j', async (body, word) => {
    const res = await call('recepcio', 'POST', '/my/support/threads', body)
    expect(res.status).toBe(400)
    expect(JSON.stringify(res.body.message)).toContain(word)
  })

  it('keeps each employee to their own threads; the back office sees every one', async () => {
    expect((await call('menedzser', 'GET', '/my/support/threads')).body.items).toEqual([])
    expect((await call('menedzser', 'GET', '/my/support/threads/st-1')).status).toBe(404)
    expect(
      (await call('admin', 'GET', '/support/threads')).body.items.map((t: any) => t.id),
    ).toEqual(['st-1', 'st-2', 'st-3'])
  })

  it('gives a free thread to the administrator who answers it first, and closes it', async () => {
    const answered = await call('admin', 'POST', '/support/threads/st-1/messages', {
      text: 'Jövök',
    })
    expect(answered.status).toBe(201)
    expect(answered.body.admin).toMatchObject({ id: 'a-3', fullName: 'Papp Zsófia' })
    expect(answered.body.messages.at(-1)).toMatchObject({ text: 'Jövök', fromAdmin: true })
    const again = await call('menedzser', 'POST', '/support/threads/st-1/messages', {
      text: 'Én is',
    })
    expect(again.body.admin.id).toBe('a-3')
    expect((await call('admin', 'POST', '/support/threads/st-1/resolve', { x: 1 })).status).toBe(
      400,
    )
    const closed = await call('recepcio', 'POST', '/my/support/threads/st-1/resolve')
    expect(closed.body.status).toBe('resolved')
  })
})

describe('kiosk incidents', () => {
  const kiosk = { 'X-Device-Id': 'd-kiosk-1', 'X-Device-Type': 'kiosk' }
  it('records a kiosk report as an open incident of its studio, and refuses an empty one', async () => {
    const device = platform.store.all('devices').find((d) => d.type === 'kiosk')!
    const headers = { ...kiosk, 'X-Device-Id': String(device.id) }
    const made = await call(
      'recepcio',
      'POST',
      '/kiosk/incidents',
      { message: 'Hideg a víz', severity: 'low' },
      headers,
    )
    expect(made.status).toBe(201)
    expect(made.body).toMatchObject({
      type: 'kiosk',
      status: 'open',
      severity: 'low',
      createdBy: null,
    })
    expect(made.body.studio.id).toBe(device.studioId)
    for (const body of [
      { message: '', severity: 'low' },
      { message: 'x', severity: 'nagyon' },
    ])
      expect((await call('recepcio', 'POST', '/kiosk/incidents', body, headers)).status).toBe(400)
  })
})
