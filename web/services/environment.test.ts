import { beforeEach, describe, expect, it } from 'vitest'
import { Environment, LOCAL_INSTANCE_DEFAULT, LOCAL_INSTANCE_KEY } from './environment'
import { buildSettings } from '@/lib/settings'

beforeEach(() => localStorage.clear())

describe('Environment', () => {
  it.each([
    ['st1', buildSettings.cloudApiUrl],
    ['production', buildSettings.cloudApiUrl],
    ['unknown', buildSettings.cloudApiUrl],
    ['dev', buildSettings.devApiUrl],
    ['local', 'http://127.0.0.1:3000'],
    ['local-data-service', LOCAL_INSTANCE_DEFAULT],
  ])('base URL of %s', (env, url) => {
    expect(Environment.getBaseUrl(env)).toBe(url)
  })

  it('local instance endpoints and replication statistics', () => {
    Environment.setLocalInstanceUrl('  http://127.0.0.1:24015/  ')
    expect(localStorage.getItem(LOCAL_INSTANCE_KEY)).toBe('http://127.0.0.1:24015/')
    expect(Environment.getLocalInstanceEndpoint('hc')).toBe('http://127.0.0.1:24015/hc')
    Environment.setLocalInstanceUrl('   ')
    expect(Environment.getLocalInstanceUrl()).toBe('http://127.0.0.1:24015/')
    Environment.setLocalInstanceUrl('http://127.0.0.1:24015/x?y=1')
    expect(Environment.getReplicationStatsEndpoint()).toBe('http://127.0.0.1:24016/api/stats')
    Environment.resetLocalInstanceUrl()
    expect(Environment.getLocalInstanceUrl()).toBe(LOCAL_INSTANCE_DEFAULT)
  })
})
