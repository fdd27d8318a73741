import { afterEach, describe, expect, it, vi } from 'vitest'
import {
  DesktopCommandError,
  DesktopUnavailableError,
  invoke,
  isDesktop,
  listen,
  listenText,
  NOT_IN_DESKTOP,
  windowLabel,
} from './desktop'
import { installDesktopBridgeFake, removeDesktopBridgeFake } from '@/testing/desktop-bridge-fake'

afterEach(() => removeDesktopBridgeFake())

describe('desktop facade in a plain browser', () => {
  it('reports that it is not in the desktop program', async () => {
    expect(isDesktop()).toBe(false)
    expect(windowLabel()).toBe('')
    await expect(invoke('get_platform')).rejects.toBeInstanceOf(DesktopUnavailableError)
    await expect(invoke('get_platform')).rejects.toThrow(NOT_IN_DESKTOP)
    const off = listen('stdin-barcode', () => {})
    expect(() => off()).not.toThrow()
  })
})

describe('desktop facade over the bridge', () => {
  it('passes arguments and answers through, and records the call', async () => {
    const fake = installDesktopBridgeFake({ answers: { get_platform: { result: 'linux' } } })
    expect(isDesktop()).toBe(true)
    expect(windowLabel()).toBe('main')
    await expect(invoke('get_platform', { x: 1 })).resolves.toBe('linux')
    expect(fake.calls).toEqual([{ cmd: 'get_platform', args: { x: 1 } }])
  })

  it('turns a rejection text into a DesktopCommandError with the same message', async () => {
    installDesktopBridgeFake({ answers: { open_url: { error: 'invalid args `url`' } } })
    const failure = await invoke('open_url').catch((e: unknown) => e)
    expect(failure).toBeInstanceOf(DesktopCommandError)
    expect((failure as Error).message).toBe('invalid args `url`')
    await expect(invoke('nope')).rejects.toThrow('Command nope not found')
  })

  it('answers scripted sequences in order, the last one repeating', async () => {
    installDesktopBridgeFake({
      answers: { check: [{ result: 1 }, { error: 'busy' }, { result: 3 }] },
    })
    const seen = []
    for (let i = 0; i < 4; i++) seen.push(await invoke('check').catch((e: Error) => e.message))
    expect(seen).toEqual([1, 'busy', 3, 3])
  })

  it('delays an answer by fake time', async () => {
    vi.useFakeTimers()
    installDesktopBridgeFake({ answers: { slow: { result: 'done', delayMs: 5000 } } })
    let answer: unknown
    void invoke('slow').then((a) => (answer = a))
    await vi.advanceTimersByTimeAsync(4999)
    expect(answer).toBeUndefined()
    await vi.advanceTimersByTimeAsync(1)
    expect(answer).toBe('done')
    vi.useRealTimers()
  })

  it('delivers stdin-barcode and command-output events until unsubscribed', () => {
    const fake = installDesktopBridgeFake()
    const barcodes: string[] = []
    const lines: string[] = []
    const off = listenText('stdin-barcode', (t) => barcodes.push(t))
    listenText('command-output', (t) => lines.push(t))
    fake.emit('stdin-barcode', '5990000000011')
    fake.emit('command-output', 'stderr: boom')
    fake.emit('stdin-barcode', { not: 'a string' })
    off()
    off()
    fake.emit('stdin-barcode', 'late')
    expect(barcodes).toEqual(['5990000000011'])
    expect(lines).toEqual(['stderr: boom'])
    expect(fake.listenerCount('stdin-barcode')).toBe(0)
  })

  it('refuses listening in a window without the permission', () => {
    installDesktopBridgeFake({ label: 'tv-screen' })
    expect(windowLabel()).toBe('tv-screen')
    expect(() => listen('command-output', () => {})).toThrow(DesktopCommandError)
  })
})
