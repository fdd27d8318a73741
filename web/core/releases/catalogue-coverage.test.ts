// @vitest-environment node
import { describe, expect, it } from 'vitest'
import type { Catalogue } from '@/core/i18n'
import desktopHu from '@/core/i18n/locales/later/desktop/hu.json'
import desktopEn from '@/core/i18n/locales/later/desktop/en.json'
import releasesHu from '@/core/i18n/locales/later/releases/hu.json'
import releasesEn from '@/core/i18n/locales/later/releases/en.json'
import { RELEASES } from './release-notes'

function flatten(tree: Catalogue, prefix = '', out = new Map<string, string>()) {
  for (const [k, v] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${k}` : k
    if (typeof v === 'string') out.set(key, v)
    else flatten(v, key, out)
  }
  return out
}

const placeholders = (text: string) => [...text.matchAll(/\{([^{}]*)\}/g)].map((m) => m[1]).sort()

describe.each([
  ['desktop', desktopHu, desktopEn],
  ['releases', releasesHu, releasesEn],
])('the %s group in English', (_group, hu, en) => {
  const huTexts = flatten(hu as Catalogue)
  const enTexts = flatten(en as Catalogue)

  it('has exactly the Hungarian keys, each with a text of its own', () => {
    expect([...enTexts.keys()].sort()).toEqual([...huTexts.keys()].sort())
    for (const [key, text] of enTexts) expect(text.trim(), key).not.toBe('')
  })

  it('keeps every placeholder of the Hungarian text', () => {
    for (const [key, text] of huTexts) {
      expect(placeholders(enTexts.get(key) ?? ''), key).toEqual(placeholders(text))
    }
  })
})

describe('release summaries', () => {
  it('are the release group catalogue, no text more and none missing', () => {
    const used = RELEASES.flatMap((r) => r.changes.map((c) => c.summary)).sort()
    expect([...flatten(releasesHu as Catalogue).keys()].sort()).toEqual(used)
  })
})
