import { afterEach, describe, expect, it } from 'vitest'
import { installDesktopBridgeFake, removeDesktopBridgeFake } from '@/testing/desktop-bridge-fake'
import { DesktopUnavailableError } from './desktop'
import { ask, checkForUpdate, saveDialog, writeFile, writeTextFile } from './desktop-framework'

afterEach(() => removeDesktopBridgeFake())

describe('desktop framework façade', () => {
  it('maps the calls onto the framework operations', async () => {
    const fake = installDesktopBridgeFake({
      answers: {
        'plugin:updater|check': { result: null },
        'plugin:dialog|ask': { result: true },
        'plugin:dialog|save': { result: null },
        'plugin:fs|write_file': { result: null },
        'plugin:fs|write_text_file': { result: null },
      },
    })
    await expect(checkForUpdate()).resolves.toBeNull()
    await expect(ask('Frissítés?', { title: 'Frissítés' })).resolves.toBe(true)
    await expect(saveDialog({ defaultPath: 'riport.pdf' })).resolves.toBeNull()
    await writeFile('/home/u/Documents/a.bin', new Uint8Array([0, 255, 16]))
    await writeTextFile('/home/u/Documents/a.csv', 'név;összeg')
    expect(fake.calls).toEqual([
      { cmd: 'plugin:updater|check', args: {} },
      { cmd: 'plugin:dialog|ask', args: { message: 'Frissítés?', title: 'Frissítés' } },
      { cmd: 'plugin:dialog|save', args: { defaultPath: 'riport.pdf' } },
      { cmd: 'plugin:fs|write_file', args: { path: '/home/u/Documents/a.bin', data: 'AP8Q' } },
      {
        cmd: 'plugin:fs|write_text_file',
        args: { path: '/home/u/Documents/a.csv', data: 'név;összeg' },
      },
    ])
  })

  it('says so outside the desktop program', async () => {
    await expect(checkForUpdate()).rejects.toBeInstanceOf(DesktopUnavailableError)
  })
})
