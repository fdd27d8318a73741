import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { installDesktopBridgeFake, removeDesktopBridgeFake } from '@/testing/desktop-bridge-fake'
import { stubFetch } from '@/services/testing/fetch-stub'
import '@/services/api-client'
import { DownloadHelper, extensionOf } from './download-helper'

beforeEach(() => {
  vi.unstubAllGlobals()
  localStorage.clear()
  setActivePinia(createPinia())
})
afterEach(() => removeDesktopBridgeFake())

const bytes = new Uint8Array([0x25, 0x50, 0x44, 0x46])

describe('downloadFile in the desktop program', () => {
  it.each([
    ['report.pdf', 'C:\\Users\\a\\Documents\\report', 'C:\\Users\\a\\Documents\\report.pdf'],
    ['report.pdf', '/home/a/Documents/report.pdf', '/home/a/Documents/report.pdf'],
    ['export.tar.gz', '/home/a/Documents/x', '/home/a/Documents/x.gz'],
    ['README', '/home/a/Documents/notes', '/home/a/Documents/notes'],
  ])('%s saved as %s writes %s', async (name, chosen, written) => {
    const fake = installDesktopBridgeFake({
      answers: {
        'plugin:dialog|save': { result: chosen },
        'plugin:fs|write_file': { result: null },
      },
    })
    await DownloadHelper.downloadFile(name, bytes)
    expect(fake.calls).toEqual([
      { cmd: 'plugin:dialog|save', args: { defaultPath: name } },
      { cmd: 'plugin:fs|write_file', args: { path: written, data: 'JVBERg==' } },
    ])
  })

  it('a cancelled dialog writes nothing; a refused write fails', async () => {
    const fake = installDesktopBridgeFake({
      answers: {
        'plugin:dialog|save': { result: null },
        'plugin:fs|write_file': { error: 'forbidden path: /etc/x' },
      },
    })
    await DownloadHelper.downloadFile('a.pdf', bytes)
    expect(fake.calls).toHaveLength(1)
    fake.setAnswer('plugin:dialog|save', { result: '/etc/x' })
    await expect(DownloadHelper.downloadFile('a.pdf', bytes)).rejects.toThrow('forbidden path')
  })
})

describe('downloadFile in a browser', () => {
  it('hands the bytes over as a download of the given type', async () => {
    const created: Blob[] = []
    vi.spyOn(URL, 'createObjectURL').mockImplementation((b) => {
      created.push(b as Blob)
      return 'blob:x'
    })
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {})
    const clicks: string[] = []
    vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (
      this: HTMLAnchorElement,
    ) {
      clicks.push(`${this.download} ${this.href}`)
    })
    await DownloadHelper.downloadFile('riport.csv', 'a;b', 'text/csv')
    expect(clicks).toEqual(['riport.csv blob:x'])
    expect(created[0]!.type).toBe('text/csv')
    expect(await created[0]!.text()).toBe('a;b')
  })
})

describe('download', () => {
  it('fetches the media bytes and saves them under the original name', async () => {
    const f = stubFetch({ body: bytes })
    const fake = installDesktopBridgeFake({
      answers: {
        'plugin:dialog|save': { result: '/d/szamla' },
        'plugin:fs|write_file': { result: null },
      },
    })
    await DownloadHelper.download({ id: 'm-1', originalFilename: 'szamla.pdf' })
    expect(f.calls[0]!.path).toBe('/media/m-1/download')
    expect(fake.calls[1]).toEqual({
      cmd: 'plugin:fs|write_file',
      args: { path: '/d/szamla.pdf', data: 'JVBERg==' },
    })
  })

  it('a failed request shows nothing and saves nothing', async () => {
    stubFetch({ status: 404, body: { message: 'nincs' } })
    const fake = installDesktopBridgeFake({ answers: {} })
    await expect(DownloadHelper.download({ id: 'm-1' })).resolves.toBeUndefined()
    expect(fake.calls).toEqual([])
  })

  it.each([
    ['report.pdf', '.pdf'],
    ['a.b.c', '.c'],
    ['noext', ''],
  ])('extensionOf(%s)', (name, ext) => {
    expect(extensionOf(name)).toBe(ext)
  })
})
