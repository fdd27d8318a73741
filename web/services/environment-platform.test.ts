import { afterEach, describe, expect, it, vi } from 'vitest'
import { installDesktopBridgeFake, removeDesktopBridgeFake } from '@/testing/desktop-bridge-fake'

// The platform answer is kept for the page's life, so every case loads a fresh module.
async function fresh() {
  vi.resetModules()
  return (await import('./environment')).Environment
}

afterEach(() => removeDesktopBridgeFake())

describe('Environment.getPlatform and getTempPath', () => {
  it.each([
    ['windows', '..\\..\\git-tmp\\'],
    ['macos', '/var/tmp/git-tmp/'],
    ['linux', '/var/tmp/git-tmp/'],
  ])('%s gives the scratch folder %s', async (platform, path) => {
    installDesktopBridgeFake({ answers: { get_platform: { result: platform } } })
    const env = await fresh()
    await expect(env.getPlatform()).resolves.toBe(platform)
    await expect(env.getTempPath()).resolves.toBe(path)
  })

  it('keeps the first successful answer, and nothing from a failed one', async () => {
    const fake = installDesktopBridgeFake({
      answers: {
        get_platform: [
          { error: 'busy' },
          { result: 'solaris' },
          { result: 'windows' },
          { result: 'macos' },
        ],
      },
    })
    const env = await fresh()
    await expect(env.getPlatform()).rejects.toThrow('busy')
    await expect(env.getPlatform()).rejects.toThrow('Invalid platform')
    await expect(env.getPlatform()).resolves.toBe('windows')
    await expect(env.getPlatform()).resolves.toBe('windows')
    expect(fake.calls).toHaveLength(3)
  })

  it('fails outside the desktop program', async () => {
    const env = await fresh()
    await expect(env.getPlatform()).rejects.toThrow('not in the desktop program')
  })
})
